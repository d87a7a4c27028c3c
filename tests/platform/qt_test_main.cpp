// The main of the Qt test programs: one application object (the program's own, so that its
// error reporting is under test too) for every test, on the offscreen platform.
#include <gtest/gtest.h>

#include "platform/Application.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
  kova::platform::Application app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
