// Start-up to the switchboard on screen: each run is a fresh child process that makes the
// application object, runs the program's start-up, and stops once the event loop is running with
// the switchboard shown (the first moment the user could act).  Offscreen by default; run under
// Xvfb (QT_QPA_PLATFORM=xcb) to include a real display.  Settings go to a scratch folder.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/Startup.h"
#include "platform/Application.h"

namespace {

double startOnce() {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const auto t0 = std::chrono::steady_clock::now();
    int argc = 1;
    char name[] = "kova";
    char* argv[] = {name, nullptr};
    kova::platform::Application app(argc, argv);
    QTimer::singleShot(0, [&] {
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (write(fds[1], &s, sizeof s) != sizeof s) _exit(2);
      _exit(0);  // the measurement is taken; nothing to tidy in a scratch process
    });
    RunKova();
    _exit(3);
  }
  close(fds[1]);
  double s = -1;
  if (read(fds[0], &s, sizeof s) != sizeof s) s = -1;
  close(fds[0]);
  int status;
  waitpid(pid, &status, 0);
  return s;
}

void BM_StartupToSwitchboard(benchmark::State& state) {
  for (auto _ : state) {
    const double s = startOnce();
    if (s < 0) {
      state.SkipWithError("start-up failed");
      return;
    }
    state.SetIterationTime(s);
  }
}

}  // namespace

BENCHMARK(BM_StartupToSwitchboard)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const auto scratch = std::filesystem::temp_directory_path() / ("kova-startup-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
  std::filesystem::current_path(scratch);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  return 0;
}
