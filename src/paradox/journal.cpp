#include "paradox/journal.h"

#include <cstring>

#include "paradox/crc32c.h"
#include "paradox/error.h"

namespace px {
namespace {

constexpr char kMagic[8] = {'K', 'O', 'V', 'A', 'J', 'N', 'L', '1'};
constexpr size_t kHeaderSize = 28;
constexpr size_t kEntryHead = 13;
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
  if (!file_.isOpen()) {
    file_ = File(path_, File::Mode::Create);
    std::vector<uint8_t> head(kMagic, kMagic + 8);
    put(head, tableSize_);
    put(head, memoSize_);
    put(head, crc32c(0, head.data(), head.size()));
    buffer_.insert(buffer_.begin(), head.begin(), head.end());
  }
  size_t start = buffer_.size();
  buffer_.push_back(which);
  put(buffer_, n);
  put(buffer_, offset);
  auto* bytes = static_cast<const uint8_t*>(data);
  buffer_.insert(buffer_.end(), bytes, bytes + n);
  put(buffer_, crc32c(0, buffer_.data() + start, buffer_.size() - start));
  if (buffer_.size() >= kBufferLimit) flushBuffer();
}

void Journal::flushBuffer() {
  if (buffer_.empty()) return;
  file_.writeAt(written_, buffer_.data(), buffer_.size());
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
    uint64_t pos = kHeaderSize;
    std::vector<uint8_t> entry;
    while (pos + kEntryHead + 4 <= size) {
      uint8_t eh[kEntryHead];
      journal.readAt(pos, eh, kEntryHead);
      uint32_t n = get<uint32_t>(eh + 1);
      uint64_t offset = get<uint64_t>(eh + 5);
      if (n > size - pos - kEntryHead - 4) break;
      entry.resize(kEntryHead + n + 4);
      journal.readAt(pos, entry.data(), entry.size());
      if (get<uint32_t>(entry.data() + kEntryHead + n) != crc32c(0, entry.data(), kEntryHead + n)) break;
      File* target = eh[0] == kTableFile ? &table : (eh[0] == kMemoFile && memo.isOpen() ? &memo : nullptr);
      uint64_t limit = eh[0] == kTableFile ? tableSize : memoSize;
      if (target && offset + n <= limit) target->writeAt(offset, entry.data() + kEntryHead, n);
      pos += entry.size();
    }
    table.sync();
    if (memo.isOpen()) memo.sync();
  }
  journal.close();
  File::remove(journalPath);
  File::syncDirectoryOf(journalPath);
}

}  // namespace px
