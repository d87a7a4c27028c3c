#include "paradox/journal.h"

#include <algorithm>
#include <cstring>

#include "paradox/crc32c.h"
#include "paradox/error.h"

namespace px {
namespace {

constexpr char kMagic[8] = {'K', 'O', 'V', 'A', 'J', 'N', 'L', '2'};
constexpr size_t kHeaderSize = 28;
constexpr size_t kEntryHead = 15;  // file, offset, range count, payload length
constexpr size_t kBufferLimit = 1 << 20;

template <class T>
void put(std::vector<uint8_t>& out, T v) {
  uint8_t b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  out.insert(out.end(), b, b + sizeof v);
}

template <class T>
T get(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

void Journal::begin(uint64_t tableSize, uint64_t memoSize) {
  active_ = true;
  dirSynced_ = false;
  written_ = 0;
  tableSize_ = tableSize;
  memoSize_ = memoSize;
  buffer_.clear();
}

void Journal::save(uint8_t which, uint64_t offset, const void* data, uint32_t n) {
  auto* bytes = static_cast<const uint8_t*>(data);
  for (uint32_t at = 0; at < n; at += 0x8000) {
    const auto length = static_cast<uint16_t>(std::min<uint32_t>(0x8000, n - at));
    saveRanges(which, offset + at, bytes + at, {Range{0, length}});
  }
}

void Journal::saveRanges(uint8_t which, uint64_t offset, const uint8_t* data, const std::vector<Range>& ranges) {
  if (ranges.empty()) return;
  if (!file_.isOpen()) {
    file_ = File(path_, File::Mode::Create);
    std::vector<uint8_t> head(kMagic, kMagic + 8);
    put(head, tableSize_);
    put(head, memoSize_);
    put(head, crc32c(0, head.data(), head.size()));
    buffer_.insert(buffer_.begin(), head.begin(), head.end());
  }
  uint32_t payload = 0;
  for (const Range& r : ranges) payload += r.length;
  const size_t start = buffer_.size();
  buffer_.push_back(which);
  put(buffer_, offset);
  put(buffer_, static_cast<uint16_t>(ranges.size()));
  put(buffer_, payload);
  for (const Range& r : ranges) {
    put(buffer_, r.start);
    put(buffer_, r.length);
  }
  for (const Range& r : ranges) buffer_.insert(buffer_.end(), data + r.start, data + r.start + r.length);
  put(buffer_, crc32c(0, buffer_.data() + start, buffer_.size() - start));
  if (buffer_.size() >= kBufferLimit) flushBuffer();
}

void Journal::flushBuffer() {
  if (buffer_.empty()) return;
  file_.writeAt(written_, buffer_.data(), buffer_.size());
  file_.startWriteback(written_, buffer_.size());  // the sync that follows then has less to wait for
  written_ += buffer_.size();
  buffer_.clear();
}

void Journal::sync() {
  if (!file_.isOpen()) return;
  flushBuffer();
  file_.sync();
  if (!dirSynced_) {
    File::syncDirectoryOf(path_);
    dirSynced_ = true;
  }
}

void Journal::finish() {
  active_ = false;
  buffer_.clear();
  if (!file_.isOpen()) return;
  file_.close();
  File::remove(path_);
  File::syncDirectoryOf(path_);
}

void Journal::abandon() {
  active_ = false;
  buffer_.clear();
  file_.close();
}

void Journal::recover(const std::string& journalPath, File& table, const std::string& memoPath) {
  if (!File::exists(journalPath)) return;
  File journal(journalPath, File::Mode::Read);
  uint64_t size = journal.size();
  uint8_t head[kHeaderSize];
  bool valid = size >= kHeaderSize;
  if (valid) {
    journal.readAt(0, head, kHeaderSize);
    valid = std::memcmp(head, kMagic, 8) == 0 && get<uint32_t>(head + 24) == crc32c(0, head, 24);
  }
  if (valid) {
    // The journal reached the disk before any write to the table, so a torn header means the
    // table was never touched and there is nothing to undo.
    uint64_t tableSize = get<uint64_t>(head + 8);
    uint64_t memoSize = get<uint64_t>(head + 16);
    File memo;
    if (!memoPath.empty() && memoSize != kNoMemo) {
      if (memoSize == kNoFile) {
        File::remove(memoPath);
      } else if (File::exists(memoPath)) {
        memo = File(memoPath, File::Mode::ReadWrite);
      } else {
        memo = File(memoPath, File::Mode::Create);
      }
      if (memo.isOpen()) memo.truncate(memoSize);
    }
    table.truncate(tableSize);
    // Read every intact entry, then put the saved bytes back from the last entry to the first.
    struct Entry {
      uint8_t file;
      uint64_t offset;
      std::vector<Range> ranges;
      std::vector<uint8_t> bytes;
    };
    std::vector<Entry> entries;
    uint64_t pos = kHeaderSize;
    std::vector<uint8_t> raw;
    while (pos + kEntryHead + 4 <= size) {
      uint8_t eh[kEntryHead];
      journal.readAt(pos, eh, kEntryHead);
      const uint16_t count = get<uint16_t>(eh + 9);
      const uint32_t payload = get<uint32_t>(eh + 11);
      const uint64_t length = kEntryHead + 4ull * count + payload + 4;
      if (length > size - pos) break;
      raw.resize(length);
      journal.readAt(pos, raw.data(), length);
      if (get<uint32_t>(raw.data() + length - 4) != crc32c(0, raw.data(), length - 4)) break;
      Entry e{eh[0], get<uint64_t>(eh + 1), {}, {}};
      uint64_t total = 0;
      for (uint16_t i = 0; i < count; ++i) {
        Range r{get<uint16_t>(raw.data() + kEntryHead + 4 * i), get<uint16_t>(raw.data() + kEntryHead + 4 * i + 2)};
        total += r.length;
        e.ranges.push_back(r);
      }
      if (total != payload) break;
      e.bytes.assign(raw.begin() + kEntryHead + 4 * count, raw.end() - 4);
      entries.push_back(std::move(e));
      pos += length;
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      File* target = it->file == kTableFile ? &table : (it->file == kMemoFile && memo.isOpen() ? &memo : nullptr);
      const uint64_t limit = it->file == kTableFile ? tableSize : memoSize;
      if (!target) continue;
      size_t at = 0;
      for (const Range& r : it->ranges) {
        if (it->offset + r.start + r.length <= limit) target->writeAt(it->offset + r.start, it->bytes.data() + at, r.length);
        at += r.length;
      }
    }
    table.sync();
    if (memo.isOpen()) memo.sync();
  }
  journal.close();
  File::remove(journalPath);
  File::syncDirectoryOf(journalPath);
}

}  // namespace px
