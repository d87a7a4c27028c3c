/*
 * Runs the whole program through RunKova inside one test, with a polling timer standing in for the
 * user. Once the switchboard is visible, the timer checks the start-up state, puts a path on the
 * recent list and presses Exit. After RunKova returns, the test checks that each global window
 * pointer is cleared and that the settings file holds the updated list.
 */
#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include "app/Appunit1.h"
#include "app/Startup.h"
#include "app/fixture.h"
#include "dataset/format.h"
#include "util/Docform.h"

namespace {

// The whole program: start, show the switchboard with its splash gone, exit with the button,
// and find the recent list written.
TEST_F(SwitchboardTest, TheProgramStartsShowsTheSwitchboardAndWritesTheListAtExit) {
  writeIni("[MRU]\n0=/f/b.fnd\n");
  // The regional settings come from the locale at start-up.
  QLocale::setDefault(QLocale(QStringLiteral("de_CH")));
  // United States settings are set first, so the Swiss currency format seen later can come only
  // from start-up reading the de_CH locale.
  kova::setRegionalSettings(kova::RegionalSettings::unitedStates());
  bool checked = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The timer fires every 5 ms, and checked makes the checks run only once.
    if (!AppForm1 || !AppForm1->isVisible() || checked) return;
    EXPECT_EQ(AppForm1->MRUList.first(), "/f/b.fnd");
    EXPECT_EQ(kova::platform::ApplicationTitle(), "KOVA");
    EXPECT_EQ(kova::formatCurrency(-1234.5, kova::regionalSettings()), "-1\u2019234.50 CHF");
    for (QWidget* w : {static_cast<QWidget*>(DllForm1), static_cast<QWidget*>(FormView),
                       static_cast<QWidget*>(AboutBox), static_cast<QWidget*>(CalendarForm),
                       static_cast<QWidget*>(FloatErrorForm), static_cast<QWidget*>(DocumentForm),
                       static_cast<QWidget*>(ReportStatus)}) {
      ASSERT_NE(w, nullptr);
      EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
    int visible = 0;
    // Exactly one visible top-level widget, the switchboard, means the splash screen has closed.
    for (QWidget* w : QApplication::topLevelWidgets()) visible += w->isVisible();
    EXPECT_EQ(visible, 1) << "the splash screen is still up";
    AppForm1->MRUUpdate("/f/a.fnd");
    checked = true;
    AppForm1->ExitButton->click();
  });
  poll.start(5);
  // Ends a run that never reaches the switchboard instead of hanging.
  QTimer::singleShot(20000, qApp, &QCoreApplication::quit);
  EXPECT_EQ(RunKova(), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(AppForm1, nullptr);
  EXPECT_EQ(DllForm1, nullptr);
  EXPECT_EQ(FormView, nullptr);
  EXPECT_EQ(AboutBox, nullptr);
  EXPECT_EQ(CalendarForm, nullptr);
  EXPECT_EQ(DocumentForm, nullptr);
  EXPECT_EQ(ReportStatus, nullptr);
  // The path added during the run heads the list, followed by the file's old entry.
  EXPECT_EQ(readIni(), "[MRU]\n0=/f/a.fnd\n1=/f/b.fnd\n2=\n3=\n4=\n5=\n");
  EXPECT_TRUE(script.events().empty());
  // Restores the C locale and the United States settings so that later tests in the same process
  // are not affected.
  QLocale::setDefault(QLocale::c());
  kova::setRegionalSettings(kova::RegionalSettings::unitedStates());
}

}  // namespace
