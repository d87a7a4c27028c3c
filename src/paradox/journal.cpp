#include "paradox/journal.h"

#include <algorithm>
#include <cstring>

#include "paradox/crc32c.h"
#include "paradox/endian.h"
#include "paradox/error.h"

namespace px {
namespace {

constexpr char kMagic[8] = {'K', 'O', 'V', 'A', 'J', 'N', 'L', '3'};
constexpr char kFamily[7] = {'K', 'O', 'V', 'A', 'J', 'N', 'L'};  // any version of the format
constexpr size_t kHeaderSize = 44;
constexpr size_t kEntryHead = 16;  // file, kind, offset, range count, payload length
constexpr size_t kRangeHead = 8;   // start, length, CRC of the new bytes
constexpr size_t kBufferLimit = 1 << 20;
constexpr uint64_t kSector = 512;

// Header bytes that a commit rewrites: record count, block counts and links, maximum blocks.
bool isCounterByte(uint64_t at) { return (at >= 0x06 && at < 0x12) || (at >= 0x3A && at < 0x3C); }

}  // namespace

void Journal::begin(uint64_t tableSize, uint64_t memoSize) {
  active_ = true;
  dirSynced_ = false;
  written_ = 0;
  tableSize_ = tableSize;
  memoSize_ = memoSize;
  buffer_.clear();
}

void Journal::startFile() {
  if (file_.isOpen()) return;
  file_ = File(path_, File::Mode::Create);
  uint8_t head[kHeaderSize];
  std::memcpy(head, kMagic, 8);
  put64(head + 8, tableSize_);
  put64(head + 16, memoSize_);
  put64(head + 24, identity_.device);
  put64(head + 32, identity_.inode);
  put32(head + 40, crc32c(0, head, 40));
  buffer_.insert(buffer_.begin(), head, head + kHeaderSize);
}

void Journal::putEntryHead(uint8_t which, Kind kind, uint64_t offset, size_t ranges, uint32_t payload) {
  uint8_t head[kEntryHead];
  head[0] = which;
  head[1] = kind;
  put64(head + 2, offset);
  put16(head + 10, static_cast<uint16_t>(ranges));
  put32(head + 12, payload);
  buffer_.insert(buffer_.end(), head, head + kEntryHead);
}

void Journal::save(uint8_t which, uint64_t offset, const void* data, uint32_t n, Kind kind) {
  auto* bytes = static_cast<const uint8_t*>(data);
  for (uint32_t at = 0; at < n; at += 0x8000) {
    startFile();
    const auto length = static_cast<uint16_t>(std::min<uint32_t>(0x8000, n - at));
    const size_t start = buffer_.size();
    putEntryHead(which, kind, offset + at, 1, length);
    uint8_t range[kRangeHead] = {};
    put16(range + 2, length);
    buffer_.insert(buffer_.end(), range, range + kRangeHead);
    buffer_.insert(buffer_.end(), bytes + at, bytes + at + length);
    uint8_t crc[4];
    put32(crc, crc32c(0, buffer_.data() + start, buffer_.size() - start));
    buffer_.insert(buffer_.end(), crc, crc + 4);
  }
  if (buffer_.size() >= kBufferLimit) flushBuffer();
}

void Journal::saveRanges(uint8_t which, uint64_t offset, const uint8_t* old, const uint8_t* now,
                         const std::vector<Range>& ranges) {
  if (ranges.empty()) return;
  startFile();
  // Split the ranges where they cross a sector boundary of the file.
  std::vector<Range> pieces;
  pieces.reserve(ranges.size());
  for (const Range& r : ranges) {
    uint32_t at = r.start;
    const uint32_t end = uint32_t{r.start} + r.length;
    while (at < end) {
      const uint64_t next = ((offset + at) / kSector + 1) * kSector - offset;
      const uint32_t stop = static_cast<uint32_t>(std::min<uint64_t>(end, next));
      pieces.push_back({static_cast<uint16_t>(at), static_cast<uint16_t>(stop - at)});
      at = stop;
    }
  }
  uint32_t payload = 0;
  for (const Range& r : pieces) payload += r.length;
  const size_t start = buffer_.size();
  putEntryHead(which, kWrite, offset, pieces.size(), payload);
  buffer_.resize(start + kEntryHead + kRangeHead * pieces.size() + payload + 4);
  uint8_t* heads = buffer_.data() + start + kEntryHead;
  uint8_t* saved = heads + kRangeHead * pieces.size();
  for (const Range& r : pieces) {
    put16(heads, r.start);
    put16(heads + 2, r.length);
    put32(heads + 4, crc32c(0, now + r.start, r.length));
    heads += kRangeHead;
    std::memcpy(saved, old + r.start, r.length);
    saved += r.length;
  }
  put32(saved, crc32c(0, buffer_.data() + start, static_cast<size_t>(saved - (buffer_.data() + start))));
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

// ---- recovery -----------------------------------------------------------------------------------

namespace {

struct Entry {
  uint8_t file;
  uint8_t kind;
  uint64_t offset;
  const uint8_t* ranges;  // count range heads
  uint16_t count;
  const uint8_t* bytes;  // the saved bytes, range after range
};

// The entries of a journal body, up to the first torn one.
std::vector<Entry> parseEntries(const std::vector<uint8_t>& raw) {
  std::vector<Entry> entries;
  size_t pos = kHeaderSize;
  const size_t size = raw.size();
  while (size - pos >= kEntryHead + 4) {
    const uint8_t* p = raw.data() + pos;
    const uint16_t count = get16(p + 10);
    const uint32_t payload = get32(p + 12);
    const uint64_t length = kEntryHead + uint64_t{kRangeHead} * count + payload + 4;
    if (length > size - pos) break;
    if (get32(p + length - 4) != crc32c(0, p, length - 4)) break;
    uint64_t total = 0;
    for (uint16_t i = 0; i < count; ++i) total += get16(p + kEntryHead + kRangeHead * i + 2);
    if (total != payload || p[0] > Journal::kMemoFile || p[1] > Journal::kCut) break;
    entries.push_back({p[0], p[1], get64(p + 2), p + kEntryHead, count, p + kEntryHead + kRangeHead * count});
    pos += length;
  }
  return entries;
}

}  // namespace

bool Journal::present(const std::string& journalPath) { return File::existsAny(journalPath); }

Journal::Plan Journal::plan(const std::string& journalPath, const File& table, const std::string& memoPath,
                            bool patches) {
  Plan plan;
  if (!present(journalPath)) return plan;
  File journal(journalPath, File::Mode::Read);
  std::vector<uint8_t> raw(journal.size());
  raw.resize(journal.readSomeAt(0, raw.data(), raw.size()));
  auto unmatched = [&](const std::string& why) {
    plan.kind = Plan::kUnmatched;
    plan.why = why;
    plan.table.clear();
    plan.memo.clear();
    return plan;
  };
  if (raw.size() >= kHeaderSize && std::memcmp(raw.data(), kFamily, 7) == 0 && raw[7] != kMagic[7])
    return unmatched("it was written by another version of the program and cannot be checked against the table");
  if (raw.size() < kHeaderSize) {
    // A kill right after the journal was made leaves it shorter than its header; the table was not
    // touched before the whole header reached the disk.
    plan.kind = Plan::kEmpty;
    return plan;
  }
  if (std::memcmp(raw.data(), kMagic, 8) != 0) return unmatched("it is not a journal of this program");
  if (get32(raw.data() + 40) != crc32c(0, raw.data(), 40)) {
    plan.kind = Plan::kEmpty;  // torn while its header was written
    return plan;
  }
  plan.tableSize = get64(raw.data() + 8);
  plan.memoSize = get64(raw.data() + 16);
  const File::Identity id = table.identity();
  if (get64(raw.data() + 24) != id.device || get64(raw.data() + 32) != id.inode)
    return unmatched("it was made for another file (the table was replaced or copied since)");

  File memo;
  const bool memoJournaled = !memoPath.empty() && plan.memoSize != kNoMemo && plan.memoSize != kNoFile;
  if (memoJournaled) {
    if (!File::exists(memoPath)) return unmatched("the memo file " + memoPath + " it covers is missing");
    memo = File(memoPath, File::Mode::Read);
  }
  std::vector<Entry> entries = parseEntries(raw);

  // Check the entries region by region (regions saved at different offsets never overlap): undo
  // them newest first over the current bytes, and at each step require every range to hold either
  // its saved bytes or the bytes its write put there.
  std::vector<size_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (entries[a].file != entries[b].file) return entries[a].file < entries[b].file;
    return entries[a].offset < entries[b].offset;
  });
  std::vector<uint8_t> buf, present, covered;
  for (size_t g = 0; g < order.size();) {
    size_t end = g;
    uint32_t extent = 0;
    bool cut = false;
    const Entry& first = entries[order[g]];
    while (end < order.size() && entries[order[end]].file == first.file && entries[order[end]].offset == first.offset) {
      const Entry& e = entries[order[end]];
      cut = cut || e.kind == kCut;
      for (uint16_t i = 0; i < e.count; ++i)
        extent = std::max<uint32_t>(extent, uint32_t{get16(e.ranges + kRangeHead * i)} + get16(e.ranges + kRangeHead * i + 2));
      ++end;
    }
    const bool isTable = first.file == kTableFile;
    if (!isTable && !memoJournaled) {  // nothing of the memo file to restore
      g = end;
      continue;
    }
    const File& target = isTable ? table : memo;
    buf.assign(extent, 0);
    const size_t got = target.readSomeAt(first.offset, buf.data(), extent);
    present.assign(extent, 0);
    std::fill(present.begin(), present.begin() + got, 1);
    covered.assign(extent, 0);
    for (size_t k = end; k-- > g;) {
      const Entry& e = entries[order[k]];
      const uint8_t* saved = e.bytes;
      for (uint16_t i = 0; i < e.count; ++i) {
        const uint16_t start = get16(e.ranges + kRangeHead * i);
        const uint16_t length = get16(e.ranges + kRangeHead * i + 2);
        uint8_t* cur = buf.data() + start;
        const bool whole = std::all_of(present.begin() + start, present.begin() + start + length, [](uint8_t b) { return b != 0; });
        // A region cut off the end of the file may hold anything while the cut is undone: its
        // bytes are not part of the table either way.
        bool ok = cut;
        if (!ok && whole && e.kind == kWrite)
          ok = std::memcmp(cur, saved, length) == 0 || crc32c(0, cur, length) == get32(e.ranges + kRangeHead * i + 4);
        if (!ok && whole && e.kind == kHeader) {
          ok = true;
          for (uint16_t j = 0; j < length && ok; ++j)
            ok = cur[j] == saved[j] || (isTable && isCounterByte(e.offset + start + j));
        }
        if (!ok)
          return unmatched(std::string(isTable ? "the table" : "the memo file") +
                           " no longer holds what the interrupted change left there (from byte " +
                           std::to_string(e.offset + start) + "): it was replaced or restored since");
        std::memcpy(cur, saved, length);
        std::fill(present.begin() + start, present.begin() + start + length, 1);
        std::fill(covered.begin() + start, covered.begin() + start + length, 1);
        saved += length;
      }
    }
    if (!patches) {
      g = end;
      continue;
    }
    // The restored bytes, as runs.
    const uint64_t limit = isTable ? plan.tableSize : plan.memoSize;
    auto& into = isTable ? plan.table : plan.memo;
    for (uint32_t at = 0; at < extent;) {
      if (!covered[at]) {
        ++at;
        continue;
      }
      uint32_t stop = at;
      while (stop < extent && covered[stop]) ++stop;
      const uint64_t from = first.offset + at;
      if (from < limit) {
        const uint64_t n = std::min<uint64_t>(stop - at, limit - from);
        into.push_back({from, std::vector<uint8_t>(buf.begin() + at, buf.begin() + at + n)});
      }
      at = stop;
    }
    g = end;
  }
  plan.kind = Plan::kUndo;
  plan.undo = std::move(raw);
  return plan;
}

void Journal::apply(const Plan& plan, File& table, const std::string& memoPath) {
  if (plan.kind != Plan::kUndo) return;
  File memo;
  if (!memoPath.empty() && plan.memoSize != kNoMemo) {
    if (plan.memoSize == kNoFile) {
      File::remove(memoPath);
    } else {
      memo = File(memoPath, File::Mode::ReadWrite);
      memo.truncate(plan.memoSize);
    }
  }
  table.truncate(plan.tableSize);
  // Undo entry by entry from the last to the first, as the check did: a crash in the middle leaves
  // the files in a state that the journal still matches, so that recovery can simply run again.
  const std::vector<Entry> entries = parseEntries(plan.undo);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    File* target = it->file == kTableFile ? &table : (memo.isOpen() ? &memo : nullptr);
    if (!target) continue;
    const uint64_t limit = it->file == kTableFile ? plan.tableSize : plan.memoSize;
    const uint8_t* saved = it->bytes;
    for (uint16_t i = 0; i < it->count; ++i) {
      const uint64_t at = it->offset + get16(it->ranges + kRangeHead * i);
      const uint16_t length = get16(it->ranges + kRangeHead * i + 2);
      if (at < limit) target->writeAt(at, saved, static_cast<size_t>(std::min<uint64_t>(length, limit - at)));
      saved += length;
    }
  }
  table.sync();
  if (memo.isOpen()) memo.sync();
}

std::string Journal::setAside(const std::string& journalPath) {
  std::string target = journalPath + "-unmatched";
  for (int n = 2; File::existsAny(target); ++n) target = journalPath + "-unmatched-" + std::to_string(n);
  File::rename(journalPath, target);
  File::syncDirectoryOf(journalPath);
  return target;
}

}  // namespace px
