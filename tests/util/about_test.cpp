/*
 * Checks the parsers that turn memory, CPU and load-average text into the About box's figures,
 * then the About box and the splash window. The parsers get literal text, so their cases hold on
 * any machine. ReadSystemInfo and the About box read the live system, so those checks test only
 * the shape of each row. The About box fills its system rows when it is shown, not when it is
 * built, which the test sees by reading a label before and after show().
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "platform/qt_printers.h"
#include "util/Aboutbx.h"
#include "util/Fsplash.h"
#include "util/SystemInfo.h"

namespace {

TEST(SystemInfoTest, ReadsTheSystemsOwnFiles) {
  const QByteArray meminfo = "MemTotal:       32795396 kB\nMemFree:         1000 kB\nMemAvailable:   24250364 kB\n";
  EXPECT_EQ(AvailableMemoryKb(meminfo), 24250364);
  // With no MemAvailable line the parser falls back to MemFree, so 700 is returned.
  EXPECT_EQ(AvailableMemoryKb("MemTotal: 10 kB\nMemFree:  700 kB\n"), 700) << "an older kernel";
  EXPECT_EQ(AvailableMemoryKb("garbage"), std::nullopt);

  // Matching is by whole word: the "fpu" flag or the "fp" feature counts, but "fpux" does not.
  EXPECT_TRUE(HasFloatingPointUnit("processor\t: 0\nflags\t\t: fpu vme de pse\n"));
  EXPECT_TRUE(HasFloatingPointUnit("processor\t: 0\nFeatures\t: fp asimd evtstrm\n"));
  EXPECT_FALSE(HasFloatingPointUnit("processor\t: 0\nflags\t\t: vme fpux de\n"));
  EXPECT_FALSE(HasFloatingPointUnit(""));

  struct Case {
    QByteArray loadavg;
    int processors;
    std::optional<int> free;
  } cases[] = {
      {"0.00 0.01 0.05 1/123 456\n", 4, 100},
      {"1.00 0.50 0.20 2/100 9", 4, 75},
      {"3.00 2 1 1/1 1", 2, 0},  // more load than processors
      {"", 2, std::nullopt},
      {"0.5 0 0 1/1 1", 0, std::nullopt},
  };
  // The first load figure over the processor count is the busy share. 1.00 on 4 processors is 25%
  // busy, so 75 is free. 3.00 on 2 would give -50 and is held at 0. Empty text or zero processors
  // gives no value.
  for (const Case& c : cases) EXPECT_EQ(FreeCapacityPercent(c.loadavg, c.processors), c.free) << c.loadavg.constData();

  // On this machine every row has a value of the system's own.
  const SystemInfo info = ReadSystemInfo();
  EXPECT_FALSE(info.system.isEmpty());
  EXPECT_TRUE(info.kernel.startsWith("Linux ")) << info.kernel;
  EXPECT_TRUE(info.memory.endsWith(" KB Free")) << info.memory;
  EXPECT_TRUE(info.resources.endsWith("% Free")) << info.resources;
  EXPECT_TRUE(info.coprocessor == "Present" || info.coprocessor == "Not Present");
}

TEST(AboutBoxTest, ShowsTheSystemWhenShownCentredOnTheScreen) {
  QPixmap icon(32, 32);
  icon.fill(Qt::yellow);
  TAboutBox box(icon);
  EXPECT_EQ(box.windowTitle(), "About");
  EXPECT_EQ(box.size(), QSize(298, 369));
  EXPECT_EQ(box.Label12->text(), "") << "read at start-up";
  box.show();
  // The system rows are read on showing, so the labels are checked only once the window is
  // exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  EXPECT_TRUE(box.Label12->text().endsWith(" KB Free"));
  EXPECT_EQ(box.Label6->text(), ReadSystemInfo().kernel);
  EXPECT_EQ(box.Label8->text(), "Math Co-processor:");
  EXPECT_EQ(box.Label10->text(), "System Resources:");
  EXPECT_EQ(box.ProgramIcon->pixmap().toImage().pixelColor(5, 5), QColor(Qt::yellow));
  EXPECT_EQ(QApplication::focusWidget(), box.OKButton);
  // Centring is allowed one pixel of rounding when an odd difference is halved.
  const QPoint offCentre = box.frameGeometry().center() - box.screen()->availableGeometry().center();
  EXPECT_LE(offCentre.manhattanLength(), 1);
  box.OKButton->click();
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

// The splash has no frame, so its plain geometry() is the one centred on the screen.
TEST(SplashFormTest, IsABorderlessWindowInTheMiddleOfTheScreen) {
  TSplashForm splash{QPixmap()};
  splash.show();
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(splash.size(), QSize(313, 158));
  EXPECT_EQ(splash.ProductName->text(), "KOVA:  Velmora");
  const QPoint offCentre = splash.geometry().center() - splash.screen()->availableGeometry().center();
  EXPECT_LE(offCentre.manhattanLength(), 1);
}

}  // namespace
