// libFuzzer target: the input is a table file and its memo file, framed as
//   u32 (little-endian) length of the table file, the table file, the memo file (the rest).
// Without a whole frame the whole input is the table and there is no memo file.  The target writes
// both files, opens the table read-only and reads every record.  Any outcome but a clean read or a
// px::Error is a fault.  fuzz/build.sh makes seeds in this framing from the shipped tables.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "paradox/table.h"

namespace {
const std::string& dir() {
  static const std::string d = [] {
    char tmpl[] = "/tmp/kova-fuzz-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return d;
}

void put(const std::string& path, const uint8_t* data, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(data, 1, n, f);
  std::fclose(f);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string table = dir() + "/t.db", memo = dir() + "/t.MB";
  uint32_t tableSize = 0;
  if (size >= 4) std::memcpy(&tableSize, data, 4);
  if (size >= 4 && tableSize <= size - 4) {
    put(table, data + 4, tableSize);
    put(memo, data + 4 + tableSize, size - 4 - tableSize);
  } else {
    put(table, data, size);
    unlink(memo.c_str());
  }
  try {
    auto t = px::Table::open(table, px::OpenMode::ReadOnly);
    const uint32_t n = t->recordCount() < 100000 ? t->recordCount() : 100000;
    for (uint32_t i = 1; i <= n; ++i) t->read(i);
  } catch (const px::Error&) {
  }
  return 0;
}
