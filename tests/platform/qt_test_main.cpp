// The main of the Qt test programs: one application object (the program's own, so that its
// error reporting is under test too) for every test, on the offscreen platform, and no real
// dialog reachable through the seam.
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/ScriptedUi.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
  kova::platform::Application app(argc, argv);
  // A dialog that a test forgot to script is cancelled instead of waiting for a user.
  kova::platform::ScriptedUi fallback;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
