// kova-ledger-report: the report command of kova-ledger, a program of its own so that the other
// commands start without loading the GUI and printing libraries.  kova-ledger hands `report` over
// to it.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/report.h"
#include "dataset/notices.h"

int main(int argc, char** argv) {
  std::signal(SIGXFSZ, SIG_IGN);  // a size limit fails the write instead of ending the program
  kova::setStorageNoticeHandler([](const std::string& text) { std::cerr << "kova-ledger: " << text << "\n"; });
  try {
    return kova::ledger_cli::report(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "kova-ledger: " << e.what() << "\n";
    return 1;
  }
}
