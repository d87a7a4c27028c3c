// kova-ledger report: the table report of a fund table, as the printer receives its lines or as
// printed pages in a PDF file.
#pragma once

#include <string>
#include <vector>

namespace kova::ledger_cli {

// `args` are the words after "report": TABLE --text, or TABLE --pdf FILE.  Returns the exit code.
int report(const std::vector<std::string>& args);

}  // namespace kova::ledger_cli
