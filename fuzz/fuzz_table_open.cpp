// libFuzzer target: writes the input as a table file (the first half) and its memo file (the
// rest), then opens it read-only and reads every record.  Any outcome but a clean read or a
// px::Error is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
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
  size_t split = size / 2;
  put(table, data, split);
  put(memo, data + split, size - split);
  try {
    auto t = px::Table::open(table, px::OpenMode::ReadOnly);
    const uint32_t n = t->recordCount() < 100000 ? t->recordCount() : 100000;
    for (uint32_t i = 1; i <= n; ++i) t->read(i);
  } catch (const px::Error&) {
  }
  return 0;
}
