// libFuzzer target over recovering a table from its journal.  The input is the body of a journal
// (its entries); the target lays it behind a header made for a small table with a memo file, so
// that the body is checked against that table rather than refused as another file's journal.  When
// the input's first byte is even, the checksums of the entries are put right first, so that the
// fuzzer reaches the checks of what the entries say and the undoing itself; otherwise the body
// goes as it is.  The table is then read as rolled back without writing, and opened for writing
// (which undoes the change or sets the journal aside), and every record is read.  Any outcome but
// a clean read or a px::Error is a fault.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "paradox/crc32c.h"
#include "paradox/endian.h"
#include "paradox/notice.h"
#include "paradox/table.h"

namespace {

constexpr uint64_t kSalt = 0x1234567890ABCDEFull;
constexpr size_t kEntryHead = 20;

const std::string& dir() {
  static const std::string d = [] {
    char tmpl[] = "/tmp/kova-fuzz-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return d;
}

std::vector<uint8_t> slurp(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

void put(const std::string& path, const std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

// A table of 1 KB blocks with a memo file, made once; its bytes are put back before each input.
struct Base {
  std::vector<uint8_t> table, memo;
};

const Base& base() {
  static const Base b = [] {
    const std::string path = dir() + "/base.db";
    {
      auto t = px::Table::create(path, {{"Name", px::FieldType::Alpha, 10}, {"Amount", px::FieldType::Number, 8},
                                        {"Text", px::FieldType::Memo, 20}},
                                 {.blockSizeKB = 1});
      t->beginBatch();
      for (int i = 0; i < 120; ++i)
        t->append({px::Value::text("n" + std::to_string(i)), px::Value::number(i * 1.5),
                   px::Value::text(std::string(static_cast<size_t>(i % 7) * 40, 'm'))});
      t->commit();
    }
    return Base{slurp(path), slurp(dir() + "/base.MB")};
  }();
  return b;
}

uint32_t sectorsOf(uint64_t offset, uint32_t extent) {
  return static_cast<uint32_t>((offset + extent + 511) / 512 - offset / 512);
}

// Puts the checksums of each whole entry of the body right.
void sealEntries(std::vector<uint8_t>& body) {
  const uint32_t seed = static_cast<uint32_t>(kSalt) ^ static_cast<uint32_t>(kSalt >> 32);
  size_t pos = 0;
  while (body.size() - pos >= kEntryHead + 4) {
    uint8_t* p = body.data() + pos;
    const uint64_t offset = px::get64(p + 2) % (1u << 20);  // keep regions near the files
    px::put64(p + 2, offset);
    uint32_t extent = px::get32(p + 10) % 4096 + 1;
    const bool payload = (p[1] % 4) != 3;  // every kind but "written" may carry bytes
    px::put32(p + 10, extent);
    px::put32(p + 14, payload ? extent : 0);
    px::put16(p + 18, payload ? 0 : 1);
    const uint32_t sectors = sectorsOf(offset, extent);
    const size_t lists = size_t{4} * sectors;
    const size_t length = kEntryHead + lists + 4 + (payload ? extent : 0);
    if (length > body.size() - pos) break;
    if (payload) {
      const uint8_t* bytes = p + kEntryHead + lists + 4;
      for (uint32_t i = 0, at = 0; i < sectors; ++i) {
        const uint32_t n = std::min<uint32_t>(extent - at, static_cast<uint32_t>(512 - (offset + at) % 512));
        px::put32(p + kEntryHead + 4 * i, px::crc32c(0, bytes + at, n));
        at += n;
      }
    }
    px::put32(p + kEntryHead + lists, px::crc32c(seed, p, kEntryHead + lists));
    pos += length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (px::setNoticeHandler([](const std::string&) {}), true);  // notices are expected
  (void)quiet;
  const std::string table = dir() + "/t.db", memo = dir() + "/t.MB", journal = table + "-journal";
  put(table, base().table);
  put(memo, base().memo);
  unlink((journal + "-unmatched").c_str());
  struct stat st{};
  if (::stat(table.c_str(), &st) != 0) return 0;

  std::vector<uint8_t> body(data + (size > 0 ? 1 : 0), data + size);
  if (size > 0 && data[0] % 2 == 0) sealEntries(body);
  std::vector<uint8_t> file(56);
  std::memcpy(file.data(), "KOVAJNL4", 8);
  px::put64(file.data() + 8, base().table.size() - (size > 1 ? data[1] % 3 : 0) * 1024);
  px::put64(file.data() + 16, base().memo.size());
  px::put64(file.data() + 24, static_cast<uint64_t>(st.st_dev));
  px::put64(file.data() + 32, static_cast<uint64_t>(st.st_ino));
  px::put64(file.data() + 40, kSalt);
  px::put32(file.data() + 48, 1);
  px::put32(file.data() + 52, px::crc32c(0, file.data(), 52));
  file.insert(file.end(), body.begin(), body.end());
  put(journal, file);

  for (px::OpenMode mode : {px::OpenMode::ReadOnly, px::OpenMode::ReadWrite}) {
    try {
      auto t = px::Table::open(table, mode);
      for (uint32_t i = 1; i <= t->recordCount() && i <= 1000; ++i) t->read(i);
    } catch (const px::Error&) {
    }
  }
  return 0;
}
