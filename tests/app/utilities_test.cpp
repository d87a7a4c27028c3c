// The switchboard reaches the utilities: the calendar and the About box that start-up makes, and
// the calculator.
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/fixture.h"
#include "util/Aboutbx.h"
#include "util/Calform.h"

namespace {

class UtilitiesTest : public SwitchboardTest {
 protected:
  UtilitiesTest() : about(QPixmap()) {
    AboutBox = &about;
    CalendarForm = &calendar;
  }
  ~UtilitiesTest() override {
    AboutBox = nullptr;
    CalendarForm = nullptr;
  }

  TAboutBox about;
  TCalendarForm calendar;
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
