// The switchboard reaches the utilities: the calendar, the About box and the documentation viewer
// that start-up makes, and the calculator.  The views reach the documentation through it.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/fixture.h"
#include "util/Aboutbx.h"
#include "util/Calform.h"
#include "util/Docform.h"
#include "dbwidgets/DBMemo.h"
#include "ledger/templates.h"

namespace {

class UtilitiesTest : public SwitchboardTest {
 protected:
  UtilitiesTest() : about(QPixmap()) {
    AboutBox = &about;
    CalendarForm = &calendar;
    kova::writeDocumentationTable(work_.path().toStdString(), {"PART I: usage", "PART II: more"});
    docs = std::make_unique<TDocumentForm>();  // made in the working folder, as at start-up
    DocumentForm = docs.get();
  }
  ~UtilitiesTest() override {
    AboutBox = nullptr;
    CalendarForm = nullptr;
    DocumentForm = nullptr;
  }

  // Clicks `button` of the viewer as the window system delivers a click, so that a window that
  // a modal one blocks does not get it.
  void clickInViewer(QPushButton* button) {
    QTest::mouseClick(docs->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
  }

  // Waits until `w` holds the focus itself: the Qt test helper also counts a window whose
  // transient parent is active, which the viewer opened from a view is.
  static bool waitForFocus(QWidget* w) {
    return QTest::qWaitFor([w] { return QGuiApplication::focusWindow() == w->windowHandle() &&
                                        QApplication::activeWindow() == w; });
  }

  TAboutBox about;
  TCalendarForm calendar;
  std::unique_ptr<TDocumentForm> docs;
};

// Each command shows its window modally; closing it returns to the switchboard.
TEST_F(UtilitiesTest, TheToolBarAndTheMenusShowTheUtilityWindowsModally) {
  TAppForm1& f = create();
  f.show();
  struct Case {
    const char* name;
    std::function<void()> command;
    QDialog* window;
  } cases[] = {
      {"Calendar tool button", [&] { f.CalenSpeedButton->click(); }, &calendar},
      {"Utilities > Calendar", [&] { f.Calendar1->trigger(); }, &calendar},
      {"File > About KOVA", [&] { f.About1->trigger(); }, &about},
  };
  for (const Case& c : cases) {
    QWidget* shown = nullptr;
    QTimer::singleShot(0, [&] {
      shown = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<QDialog*>(shown)) dialog->accept();
    });
    c.command();
    EXPECT_EQ(shown, c.window) << c.name;
    EXPECT_FALSE(c.window->isVisible()) << c.name;
  }
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(script.events().empty());
}

// The tool button, Documentation > Read and F1 show the viewer on Part I, not modally: the
// switchboard goes on taking input.
TEST_F(UtilitiesTest, TheDocumentationCommandsShowTheViewerBesideTheSwitchboard) {
  TAppForm1& f = create();
  f.show();
  struct Case {
    const char* name;
    std::function<void()> command;
  } cases[] = {
      {"Documentation tool button", [&] { f.DocSpeedButton->click(); }},
      {"Documentation > Read", [&] { f.Read1->trigger(); }},
      {"F1", [&] { QTest::keyClick(f.windowHandle(), Qt::Key_F1); }},
  };
  for (const Case& c : cases) {
    f.activateWindow();
    ASSERT_TRUE(waitForFocus(&f)) << c.name;
    c.command();
    ASSERT_TRUE(waitForFocus(docs.get())) << c.name;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
    EXPECT_EQ(docs->DBMemo1->toPlainText(), "PART I: usage") << c.name;
    clickInViewer(docs->AdditionalBtn);
    EXPECT_EQ(docs->DBMemo1->toPlainText(), "PART II: more") << c.name;
    // The switchboard takes typing while the viewer is up.
    f.activateWindow();
    ASSERT_TRUE(waitForFocus(&f));
    f.TableNameEdit1->clear();
    f.TableNameEdit1->setFocus();
    QTest::keyClick(f.windowHandle(), 'x');
    EXPECT_EQ(f.TableNameEdit1->text(), "x") << c.name;
    docs->OKBtn1->click();
    EXPECT_FALSE(docs->isVisible()) << c.name;
  }
  EXPECT_TRUE(script.events().empty()) << script.trace().join(" | ").toStdString();
}

// A view is modal over the switchboard.  Its F1 and its tool button show the viewer so that the
// viewer takes input while the view stays open, whether or not the viewer was already on screen
// (blocked by the view) when the view opened; the view stays modal and the viewer stays usable
// once the view is closed.
TEST_F(UtilitiesTest, TheViewerOpenedFromAModalViewTakesInput) {
  TAppForm1& f = create();
  f.show();
  ASSERT_TRUE(QFile::copy(KOVA_BUILD_DATA "/MASTER.RO", workPath("FUND.fnd")));
  f.TableNameEdit1->setText(workPath("FUND.fnd"));
  struct Case {
    const char* name;
    bool viewerUpBefore;
    std::function<void(TDllForm1&)> command;
  } cases[] = {
      {"F1", false, [](TDllForm1& v) { QTest::keyClick(v.windowHandle(), Qt::Key_F1); }},
      {"tool button", false, [](TDllForm1& v) { v.DocSpeedButton->click(); }},
      {"F1, viewer already up", true, [](TDllForm1& v) { QTest::keyClick(v.windowHandle(), Qt::Key_F1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.viewerUpBefore) f.DocSpeedButton->click();
    bool ran = false;
    whileTableViewShown([&](TDllForm1& view) {
      ASSERT_TRUE(waitForFocus(&view));
      if (c.viewerUpBefore) {
        clickInViewer(docs->AdditionalBtn);
        EXPECT_EQ(docs->DBMemo1->toPlainText(), "PART I: usage") << "blocked until asked for again";
      }
      c.command(view);
      ASSERT_TRUE(waitForFocus(docs.get()));
      EXPECT_EQ(QApplication::activeModalWidget(), &view);
      EXPECT_EQ(docs->DBMemo1->toPlainText(), "PART I: usage");
      clickInViewer(docs->AdditionalBtn);
      EXPECT_EQ(docs->DBMemo1->toPlainText(), "PART II: more");
      clickInViewer(docs->UsageBtn);
      EXPECT_EQ(docs->DBMemo1->toPlainText(), "PART I: usage");
      // The view still takes input beside it.
      view.activateWindow();
      ASSERT_TRUE(waitForFocus(&view));
      QTest::keyClick(view.windowHandle(), Qt::Key_F1);
      EXPECT_TRUE(waitForFocus(docs.get())) << "F1 reached the view again";
      ran = true;
    });
    f.ViewBtn1->click();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(DllForm1->isVisible());
    EXPECT_TRUE(docs->isVisible()) << "the viewer stays up when the view closes";
    EXPECT_EQ(docs->windowHandle()->transientParent(), nullptr) << "but no longer above the switchboard";
    EXPECT_EQ(docs->windowType(), Qt::Window);
    clickInViewer(docs->AdditionalBtn);
    EXPECT_EQ(docs->DBMemo1->toPlainText(), "PART II: more");
    docs->OKBtn1->click();
  }
  EXPECT_TRUE(script.events().empty()) << script.trace().join(" | ").toStdString();
}

// Both calculator commands start the desktop's calculator and come back at once.
TEST_F(UtilitiesTest, TheCalculatorCommandsStartTheCalculator) {
  QTemporaryDir bin;
  EnvGuard path("PATH", bin.path().toUtf8());
  const QString marker = bin.filePath("started");
  writeBytes(bin.filePath("gnome-calculator"),
             "#!/bin/sh\necho started >> '" + QFile::encodeName(marker) + "'\n");
  QFile::setPermissions(bin.filePath("gnome-calculator"), QFile::ReadOwner | QFile::ExeOwner);
  TAppForm1& f = create();
  f.CalcSpeedButton->click();
  f.Calculator1->trigger();
  for (int i = 0; i < 200 && readBytes(marker) != "started\nstarted\n"; ++i) QTest::qWait(50);
  EXPECT_EQ(readBytes(marker), "started\nstarted\n");
  EXPECT_TRUE(script.events().empty());
}

}  // namespace
