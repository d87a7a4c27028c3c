#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include "app/Appunit1.h"
#include "app/Startup.h"
#include "app/fixture.h"

namespace {

// The whole program: start, show the switchboard with its splash gone, exit with the button,
// and find the recent list written.
TEST_F(SwitchboardTest, TheProgramStartsShowsTheSwitchboardAndWritesTheListAtExit) {
  writeIni("[MRU]\n0=/f/b.fnd\n");
  bool checked = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!AppForm1 || !AppForm1->isVisible() || checked) return;
    EXPECT_EQ(AppForm1->MRUList.first(), "/f/b.fnd");
    EXPECT_EQ(kova::platform::ApplicationTitle(), "KOVA");
    ASSERT_NE(FloatErrorForm, nullptr);
    EXPECT_FALSE(FloatErrorForm->isVisible());
    int visible = 0;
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
  EXPECT_EQ(readIni(), "[MRU]\n0=/f/a.fnd\n1=/f/b.fnd\n2=\n3=\n4=\n5=\n");
  EXPECT_TRUE(script.events().empty());
}

}  // namespace
