#include "app/Startup.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  kova::platform::Application app(argc, argv);
  return RunKova();
}
