#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "qt_printers.h"
#include "platform/OpenDialog.h"
#include "platform/ScriptedUi.h"

using namespace kova::platform;

namespace {

TEST(DialogsTest, TheErrorBoxAddsAFullStopAndTakesTheApplicationTitle) {
  ScriptedUi script;
  SetApplicationTitle("KOVA");
  ShowErrorBox("Cannot open file MASTER.RO");
  SetApplicationTitle(QString(70, 'T'));
  ShowErrorBox("x");
  SetApplicationTitle("KOVA");
  ASSERT_EQ(script.events().size(), 2u);
  EXPECT_EQ(script.events()[0].kind, ScriptedUi::Kind::Error);
  EXPECT_EQ(script.events()[0].caption, "KOVA");
  EXPECT_EQ(script.events()[0].text, "Cannot open file MASTER.RO.");
  EXPECT_EQ(script.events()[1].caption, QString(63, 'T'));
}

TEST(DialogsTest, TheMessageBoxIsCaptionedWithTheProgramFileName) {
  ScriptedUi script;
  MessageBeep();
  ShowMessage("Done.");
  EXPECT_EQ(script.trace(), (QStringList{"beep", "message:Done."}));
  EXPECT_EQ(script.events()[1].caption, "KOVA.EXE");
}

TEST(DialogsTest, TheInputBoxGivesTheDefaultOnCancelAndAtMost255Characters) {
  ScriptedUi script;
  script.cancelInput();
  script.answerInput("");
  script.answerInput(QString(300, 'n'));
  EXPECT_EQ(InputBox("Cap", "Prompt", "dflt"), "dflt");
  EXPECT_EQ(InputBox("Cap", "Prompt", "dflt"), "");
  EXPECT_EQ(InputBox("Cap", "Prompt", ""), QString(255, 'n'));
  EXPECT_EQ(script.lastInputMaxLength(), 255);
  EXPECT_EQ(script.unanswered(), 0);
}

// An exception thrown by an event handler reaches the error box and the program goes on.
class Thrower : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("Boom");
    if (e->type() == QEvent::User + 1) throw 42;
    return QObject::event(e);
  }
};

TEST(ApplicationTest, ExceptionsLeavingEventHandlersEndInTheErrorBox) {
  ScriptedUi script;
  SetApplicationTitle("KOVA");
  Thrower target;
  QEvent user(QEvent::User);
  QCoreApplication::sendEvent(&target, &user);
  QCoreApplication::postEvent(&target, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
  QCoreApplication::processEvents();
  EXPECT_EQ(script.trace(), (QStringList{"error:Boom.", "error:Unknown error."}));
  EXPECT_EQ(script.events()[0].caption, "KOVA");
}

TEST(ApplicationTest, GuardedSlotsReportTheirErrors) {
  ScriptedUi script;
  QPushButton button;
  QObject::connect(&button, &QPushButton::clicked,
                   Guarded([] { throw std::runtime_error("Cannot create file x/y.fnd"); }));
  button.click();
  button.click();
  EXPECT_EQ(script.shownTexts(),
            (QStringList{"Cannot create file x/y.fnd.", "Cannot create file x/y.fnd."}));
}

TEST(DialogsTest, FiltersBecomeNameFilters) {
  EXPECT_EQ(FilterToNameFilters("Fund Tables (*.fnd)|*.fnd"), QStringList{"Fund Tables (*.fnd)"});
  EXPECT_EQ(FilterToNameFilters("Tables|*.fnd;*.db|All|*"),
            (QStringList{"Tables (*.fnd *.db)", "All (*)"}));
}

TEST(OpenDialogTest, ConfirmingMovesTheCurrentDirectoryAndKeepsTheNameForNextTime) {
  ScriptedUi script;
  QTemporaryDir dir;
  const QString oldCwd = QDir::currentPath();
  const QString file = dir.filePath("GROWTH.fnd");
  OpenDialog dialog;
  dialog.options.title = "Open Fund Table";
  dialog.options.initialFileName = "*.fnd";

  script.cancelFile();
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "");
  EXPECT_EQ(script.lastFileDialog().initialFileName, "*.fnd");

  script.answerFile(file);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), file);
  EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());

  script.cancelFile();
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), file);
  EXPECT_EQ(script.lastFileDialog().initialFileName, "GROWTH.fnd");

  // A long path comes back whole.
  const QString deep = dir.path() + "/" + QString(100, 'd') + "/x.fnd";
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/" + QString(100, 'd')));
  script.answerFile(deep);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), QFileInfo(deep).absoluteFilePath());
  QDir::setCurrent(oldCwd);
}

// The real boxes, closed by a timer: what the user sees, with nothing left open.
template <typename Inspect>
void inspectNextModal(Inspect inspect) {
  QTimer::singleShot(0, [inspect] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    inspect(modal);
    if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
  });
}

TEST(QtUiTest, TheMessageBoxHasNoIconAndOneOkButton) {
  QtUi real;
  // An active window in the corner: the box still goes to the middle of the screen.
  QWidget corner;
  corner.setGeometry(0, 0, 200, 100);
  corner.show();
  corner.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&corner));
  inspectNextModal([](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "KOVA.EXE");
    EXPECT_EQ(box->text(), "Please select a fund table first...");
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons()[0]->text(), "&OK");
    const QPoint offCentre =
        box->frameGeometry().center() - box->screen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 1) << "not centred on the screen";
  });
  real.messageBox("KOVA.EXE", "Please select a fund table first...");
}

TEST(QtUiTest, TheErrorBoxHasAStopIcon) {
  QtUi real;
  inspectNextModal([](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "KOVA");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
  });
  real.errorBox("KOVA", "Boom.");
}

TEST(QtUiTest, TheInputBoxTakes255CharactersAndCancelGivesNothing) {
  QtUi real;
  inspectNextModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Create Fund Table");
    auto* edit = w->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 255);
    EXPECT_EQ(edit->text(), "dflt");
    bool promptShown = false;
    for (QLabel* l : w->findChildren<QLabel*>())
      promptShown |= l->text() == "New fund name (up to 8 chars, no ext.)";
    EXPECT_TRUE(promptShown);
  });
  EXPECT_EQ(real.inputBox("Create Fund Table", "New fund name (up to 8 chars, no ext.)", "dflt", 255),
            std::nullopt);
}

TEST(QtUiTest, ThePrintDialogOffersNoRangeSelectionOrFileAndCancelLeavesThePrinter) {
  QtUi real;
  QPrinter printer;
  printer.setPageOrientation(QPageLayout::Landscape);
  const QString name = printer.printerName();
  inspectNextModal([](QWidget* w) {
    auto* dialog = qobject_cast<QPrintDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintSelection));
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintToFile));
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintCurrentPage));
    // What a user changes in the dialog before cancelling stays there.
    dialog->printer()->setPageOrientation(QPageLayout::Portrait);
  });
  EXPECT_FALSE(real.printDialog(printer, nullptr));
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(printer.printerName(), name);
}

TEST(ScriptedUiTest, APrintDialogNobodyAnsweredIsCancelled) {
  ScriptedUi script;
  QPrinter printer;
  script.answerPrint([](QPrinter& p) { p.setCopyCount(3); });
  EXPECT_TRUE(ShowPrintDialog(printer, nullptr));
  EXPECT_EQ(printer.copyCount(), 3);
  EXPECT_FALSE(ShowPrintDialog(printer, nullptr));
  EXPECT_EQ(script.unanswered(), 1);
  EXPECT_EQ(script.trace(), (QStringList{"print", "print"}));
}

}  // namespace
