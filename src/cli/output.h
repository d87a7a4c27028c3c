// The file `kova-ledger export` writes.  It never destroys: a file of the table being exported is
// refused, and an existing file is replaced only once the whole CSV is written and on disk, so a
// failure at any point leaves it as it was.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace kova::ledger_cli {

class CsvOutput {
 public:
  // Checks `path` against the files of the table at `tablePath` (the table, its memo file, its
  // journal, its validity file; compared by device and inode, or by name when absent) and opens
  // the output.  A regular file (or a new one) is written under a temporary name beside it;
  // anything else that exists (a terminal, a pipe, /dev/null) is written directly.  Throws
  // std::runtime_error with a message that names the file and calls the output `kind`.
  CsvOutput(const std::string& path, const std::string& tablePath, const std::string& kind = "CSV");
  ~CsvOutput();

  std::ostream& stream();
  // Flushes everything to disk and puts the file in place.  Throws std::runtime_error.  Without
  // it, the destructor leaves the old file untouched and removes the temporary one.
  void finish();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kova::ledger_cli
