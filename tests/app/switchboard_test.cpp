/*
 * Exercises the switchboard window: its open commands given empty, missing, hand-typed and
 * over-long paths, the file chooser, layout, menus and tab order, focus on first activation, the
 * ways of closing it, utility commands whose windows are missing, and its look and fixed size.
 * Each test creates the form through the fixture, clicks buttons and triggers actions directly,
 * then reads back the edit box, MRUList and the script's recorded dialogs. Views open modally, so
 * their checks are queued beforehand with whileTableViewShown.
 */
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "app/fixture.h"

namespace {

const QString kSelectFirst = "Please select a fund table first...";

struct Command {
  const char* name;
  std::function<void(TAppForm1&)> run;
  // Whether this way of opening moves the path to the head of MRUList.
  bool updatesRecent;
};

const std::vector<Command>& openCommands() {
  // Built once on first use and returned by reference to every test.
  static const std::vector<Command> commands = {
      {"Table View button", [](TAppForm1& f) { f.ViewBtn1->click(); }, true},
      {"Form View button", [](TAppForm1& f) { f.FormViewButton->click(); }, true},
      {"Views > Table View", [](TAppForm1& f) { f.TableView1->trigger(); }, false},
      {"Views > Form View", [](TAppForm1& f) { f.FormView1->trigger(); }, false},
  };
  return commands;
}

TEST_F(SwitchboardTest, AnEmptySelectionBeepsAndAsksForATable) {
  TAppForm1& f = create();
  for (const Command& c : openCommands()) {
    script.clear();
    c.run(f);
    EXPECT_EQ(script.trace(), (QStringList{"beep", "message:" + kSelectFirst})) << c.name;
    EXPECT_EQ(script.events().back().caption, "KOVA.EXE");
    // An empty selection never reaches the list, even through the buttons.
    EXPECT_EQ(f.MRUList, QStringList(6, QString())) << c.name;
  }
}

// Buttons move the path to the head of the list even when the open fails; the Views menu never
// touches the list.  A failed open ends in the error box with the opening routine's message.
TEST_F(SwitchboardTest, ButtonsUpdateTheRecentListAndMenuItemsDoNot) {
  TAppForm1& f = create();
  const QString missing = workPath("GONE.fnd");
  for (const Command& c : openCommands()) {
    // The list is reset for each command, so the head reflects only this command.
    f.MRUList = QStringList(6, QString());
    script.clear();
    f.TableNameEdit1->setText(missing);
    c.run(f);
    EXPECT_EQ(f.MRUList.first(), c.updatesRecent ? missing : QString()) << c.name;
    ASSERT_EQ(script.events().size(), 1u) << c.name;
    EXPECT_EQ(script.events()[0].kind, kova::platform::ScriptedUi::Kind::Error);
    EXPECT_TRUE(script.events()[0].text.startsWith("The table could not be viewed:  ")) << c.name;
    EXPECT_TRUE(script.events()[0].text.endsWith(".")) << c.name;
    // The menu is redrawn only when a view closes.
    EXPECT_FALSE(f.MRU[0]->isVisible()) << c.name;
  }
}

TEST_F(SwitchboardTest, APathTypedByHandIsUsedExactlyAsTyped) {
  TAppForm1& f = create();
  // An empty fund table, made from the template.
  ASSERT_TRUE(QFile::copy(KOVA_BUILD_DATA "/MASTER.RO", workPath("My Fund.fnd")));
  const QString typed = workPath("My Fund.fnd");
  // keyClicks types character by character, as a user would, so any limits of the edit box apply.
  QTest::keyClicks(f.TableNameEdit1, typed);
  QString opened;
  // The check is queued before the click because the modal view does not return until it closes;
  // the zero-delay timer fires inside its event loop.
  whileTableViewShown([&](TDllForm1& view) { opened = QString::fromStdString(view.Table1.tableName()); });
  f.ViewBtn1->click();
  EXPECT_EQ(opened, typed);
  EXPECT_EQ(script.trace(), QStringList{});
  EXPECT_EQ(f.MRUList.first(), typed);

  // Blanks count as a selection: the open is tried and fails through the error box.
  f.TableNameEdit1->clear();
  QTest::keyClicks(f.TableNameEdit1, "   ");
  script.clear();
  f.FormViewButton->click();
  ASSERT_EQ(script.events().size(), 1u);
  EXPECT_EQ(script.events()[0].kind, kova::platform::ScriptedUi::Kind::Error);
  // The blanks become the head, and the earlier path moves to second place.
  EXPECT_EQ(f.MRUList.mid(0, 2), (QStringList{"   ", typed}));
}

TEST_F(SwitchboardTest, PathsAreKeptWholeAndOnlyAPathBeyondTheSystemsLimitIsRefused) {
  TAppForm1& f = create();
  const QString folder = workPath("Documents/Personal Finance/Mutual Funds/Retirement accounts/" + QString(200, 'r'));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::copy(KOVA_BUILD_DATA "/MASTER.RO", folder + "/FUND.fnd"));
  f.TableNameEdit1->clear();
  QTest::keyClicks(f.TableNameEdit1, folder + "/FUND.fnd");
  // The edit box keeps the whole path of more than 280 characters.
  EXPECT_EQ(f.TableNameEdit1->text(), folder + "/FUND.fnd");
  whileTableViewShown([](TDllForm1& view) { EXPECT_TRUE(view.Table1.active()); });
  f.ViewBtn1->click();
  EXPECT_EQ(script.trace(), QStringList{}) << "the table opens";

  // One slash, 5000 x's and ".fnd" make the 5005 bytes named in the message.
  const QString tooLong = "/" + QString(5000, 'x') + ".fnd";
  f.TableNameEdit1->setText(tooLong);
  EXPECT_EQ(f.TableNameEdit1->text(), tooLong);
  f.ViewBtn1->click();
  ASSERT_EQ(script.events().size(), 1u);
  EXPECT_TRUE(script.events()[0].text.startsWith("The table could not be viewed:  The path is too long (5005 bytes"))
      << script.events()[0].text.toStdString();
}

TEST_F(SwitchboardTest, SelectingPutsTheChosenPathInTheEditBoxAndCancelKeepsIt) {
  TAppForm1& f = create();
  const QString chosen = workPath("GROWTH.fnd");
  f.TableNameEdit1->setText("before");
  // Cancelling the file dialog leaves "before" in the edit box.
  script.cancelFile();
  f.SelectBtn1->click();
  EXPECT_EQ(f.TableNameEdit1->text(), "before");
  const auto& options = script.lastFileDialog();
  EXPECT_EQ(options.title, "Open Fund Table");
  EXPECT_EQ(options.filter, "Fund Tables (*.fnd)|*.fnd");
  EXPECT_EQ(options.initialFileName, "*.fnd");
  EXPECT_TRUE(options.fileMustExist && options.pathMustExist && options.hideReadOnly);

  // Moving to "/" first shows that choosing a file is what moves the current folder; canonicalPath
  // resolves links in the temporary path.
  QDir::setCurrent("/");
  script.answerFile(chosen);
  f.SelectFund1->trigger();
  EXPECT_EQ(f.TableNameEdit1->text(), chosen);
  // New fund tables are created beside the one picked last.
  EXPECT_EQ(QDir::currentPath(), QDir(workPath("")).canonicalPath());
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(SwitchboardTest, LayoutMenusAndTabOrderAreTheSwitchboards) {
  TAppForm1& f = create();
  EXPECT_EQ(f.windowTitle(), "KOVA:  Main Switchboard");
  EXPECT_EQ(f.centralWidget()->size(), QSize(619, 415));
  EXPECT_EQ(f.TableNameEdit1->geometry(), QRect(170, 166, 259, 21));
  EXPECT_EQ(f.SelectBtn1->geometry(), QRect(442, 164, 89, 25));
  EXPECT_EQ(f.ExitButton->geometry(), QRect(272, 358, 67, 25));
  // The bevel frames SelectBtn1 by 2 px on each side: 442 − 2 = 440, 164 − 2 = 162, 89 + 4 = 93
  // and 25 + 4 = 29.
  EXPECT_EQ(f.Bevels[0]->geometry(), QRect(440, 162, 93, 29));
  EXPECT_EQ(f.CalcSpeedButton->toolTip(), "Windows Calculator");
  EXPECT_EQ(f.CalenSpeedButton->toolTip(), "Calendar");
  EXPECT_EQ(f.DocSpeedButton->toolTip(), "Online Documentation");

  QStringList file;
  for (QAction* a : f.File1->actions()) file << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(file, (QStringList{"&Select Fund", "&Create Fund", "-", "&About KOVA", "-", "&1 ", "&2 ",
                               "&3 ", "&4 ", "&5 ", "&6 ", "-", "E&xit"}));
  EXPECT_EQ(f.Read1->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(f.findChild<QLineEdit*>("TableNameEdit1"), f.TableNameEdit1);
  EXPECT_EQ(f.findChild<QAction*>("MRU6"), f.MRU[5]);
  QStringList menus;
  for (QAction* a : f.menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&Views", "&Utilities", "&Documentation"}));

  std::vector<QWidget*> order;
  QWidget* w = f.TableNameEdit1;
  // One lap of the focus chain from the edit box, keeping only widgets that take Tab focus, gives
  // the tab order.
  do {
    if (w->focusPolicy() & Qt::TabFocus) order.push_back(w);
    w = w->nextInFocusChain();
  } while (w != f.TableNameEdit1);
  EXPECT_EQ(order, (std::vector<QWidget*>{f.TableNameEdit1, f.SelectBtn1, f.ViewBtn1,
                                          f.FormViewButton, f.NewTableButton, f.ExitButton}));
}

TEST_F(SwitchboardTest, TheFirstActivationAloneFocusesSelect) {
  TAppForm1& f = create();
  f.show();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  EXPECT_TRUE(AppFormActivated);
  EXPECT_EQ(QApplication::focusWidget(), f.SelectBtn1);

  f.ExitButton->setFocus();
  // A later activation leaves focus where it was.
  f.FormActivate();  // returning from a view or another program
  EXPECT_EQ(QApplication::focusWidget(), f.ExitButton);
}

TEST_F(SwitchboardTest, ExitMenuAndCloseAllCloseTheSwitchboard) {
  const std::vector<std::pair<const char*, std::function<void(TAppForm1&)>>> ways = {
      {"Exit button", [](TAppForm1& f) { f.ExitButton->click(); }},
      {"File > Exit", [](TAppForm1& f) { f.Exit1->trigger(); }},
      {"close command", [](TAppForm1& f) { f.close(); }},
  };
  for (const auto& [name, way] : ways) {
    // create() replaces the previous form through the unique_ptr on each pass.
    TAppForm1& f = create();
    f.show();
    QSignalSpy closed(&f, &TAppForm1::closed);
    way(f);
    EXPECT_EQ(closed.count(), 1) << name;
    EXPECT_FALSE(f.isVisible()) << name;
  }
}

// No calculator on PATH either: the command does nothing visible.
TEST_F(SwitchboardTest, UtilityCommandsShowNothingWhileTheirWindowsAreMissing) {
  QTemporaryDir nothing;
  // With PATH set to an empty folder, no calculator program can be found.
  EnvGuard noPrograms("PATH", nothing.path().toUtf8());
  TAppForm1& f = create();
  f.CalcSpeedButton->click();
  f.CalenSpeedButton->click();
  f.DocSpeedButton->click();
  f.About1->trigger();
  f.Calculator1->trigger();
  f.Calendar1->trigger();
  f.Read1->trigger();
  // No command shows a message while its window or program is missing.
  EXPECT_TRUE(script.events().empty());
}

// What the user sees: navy client area, the aqua title on the grey banner, the grey backdrop.
TEST_F(SwitchboardTest, TheWindowLooksLikeTheSwitchboard) {
  TAppForm1& f = create();
  f.MRUList[0] = "/home/pat/KOVA/SAMPLE.fnd";
  f.MRUDisplay(&f);
  f.TableNameEdit1->setText("/home/pat/KOVA/SAMPLE.fnd");
  f.show();
  const QImage shot = f.centralWidget()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(5, 405), QColor(0, 0, 128));        // navy margin
  EXPECT_EQ(shot.pixelColor(100, 112), QColor(130, 130, 130));   // banner
  EXPECT_EQ(shot.pixelColor(200, 170).rgb(), QColor(Qt::white).rgb());  // edit box
  bool aqua = false;
  // The title is searched for over an area, because its exact pixels depend on font rendering.
  for (int x = 68; x < 300 && !aqua; ++x)
    for (int y = 74; y < 110 && !aqua; ++y) aqua = shot.pixelColor(x, y) == QColor(0, 255, 255);
  EXPECT_TRUE(aqua) << "no title on the banner";
  // A screenshot of the window is saved only when KOVA_SCREENSHOT names a file.
  if (qEnvironmentVariableIsSet("KOVA_SCREENSHOT"))
    f.grab().save(qEnvironmentVariable("KOVA_SCREENSHOT"));
}

// The layout is fixed: enlarging the window would only show plain grey beyond it.
TEST_F(SwitchboardTest, TheWindowKeepsTheSizeOfItsLayout) {
  TAppForm1& f = create();
  f.show();
  EXPECT_EQ(f.minimumSize(), f.maximumSize());
  EXPECT_EQ(f.centralWidget()->size(), QSize(619, 415));
  EXPECT_EQ(f.height(), f.menuBar()->height() + 415);
  // With the minimum size equal to the maximum, the resize is ignored and the width stays 619.
  f.resize(900, 700);
  EXPECT_EQ(f.width(), 619);
  EXPECT_EQ(f.centralWidget()->size(), QSize(619, 415));
}

}  // namespace
