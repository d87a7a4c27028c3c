#include <csignal>

#include "app/Startup.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  // Past a file-size limit a write then fails with EFBIG, which the engine reports and undoes,
  // instead of the signal ending the program part-way.
  std::signal(SIGXFSZ, SIG_IGN);
  kova::platform::Application app(argc, argv);
  return RunKova();
}
