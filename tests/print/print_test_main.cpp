// The main of the printing tests: the program's application object on the offscreen platform, no
// real dialog reachable through the seam, and the application's current printer pointed at a PDF
// file in a temporary folder before any test runs, so that no test can reach a real printer.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>

#include "platform/Application.h"
#include "platform/Printer.h"
#include "platform/ScriptedUi.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  kova::platform::Application app(argc, argv);
  kova::platform::ScriptedUi fallback;
  QTemporaryDir spool;
  QPrinter& printer = kova::platform::CurrentPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(spool.filePath(QStringLiteral("current-printer.pdf")));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
