#include "paradox/journal.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "paradox/crc32c.h"
#include "paradox/endian.h"
#include "paradox/error.h"

namespace px {
namespace {

constexpr char kMagic[8] = {'K', 'O', 'V', 'A', 'J', 'N', 'L', '4'};
constexpr char kFamily[7] = {'K', 'O', 'V', 'A', 'J', 'N', 'L'};  // any version of the format
constexpr size_t kHeaderSize = 56;
constexpr size_t kEntryHead = 20;  // file, kind, offset, extent, payload, writes
constexpr uint32_t kMaxExtent = 1u << 20;
constexpr size_t kBufferLimit = 1 << 20;
constexpr uint64_t kSector = 512;
constexpr uint32_t kUnfinished = 1;

// Header bytes that a commit rewrites: record count, block counts and links, maximum blocks.
bool isCounterByte(uint64_t at) { return (at >= 0x06 && at < 0x12) || (at >= 0x3A && at < 0x3C); }

uint32_t sectorsOf(uint64_t offset, uint32_t extent) {
  return static_cast<uint32_t>((offset + extent + kSector - 1) / kSector - offset / kSector);
}

// The CRC-32C of each sector of a region into out[0..sectorsOf()).
void sectorCrcs(uint64_t offset, const uint8_t* data, uint32_t extent, uint32_t* out) {
  uint32_t at = 0;
  if (offset % kSector != 0) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(extent, kSector - offset % kSector));
    *out++ = crc32c(0, data, n);
    at = n;
  }
  const uint32_t whole = (extent - at) / kSector;
  crc32cPieces(data + at, kSector, whole, out);
  out += whole;
  at += whole * static_cast<uint32_t>(kSector);
  if (at < extent) *out = crc32c(0, data + at, extent - at);
}

uint32_t seedOf(uint64_t salt) { return static_cast<uint32_t>(salt) ^ static_cast<uint32_t>(salt >> 32); }

uint64_t newSalt() {
  std::random_device device;
  return (uint64_t{device()} << 32 | device()) ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace

Journal::Journal(std::string path) : path_(std::move(path)), salt_(newSalt()) {}

void Journal::begin(uint64_t tableSize, uint64_t memoSize) {
  active_ = true;
  started_ = false;
  written_ = 0;
  tableSize_ = tableSize;
  memoSize_ = memoSize;
  ++salt_;
  buffer_.clear();
}

void Journal::putHeader(uint8_t* head, uint32_t state) const {
  std::memcpy(head, kMagic, 8);
  put64(head + 8, tableSize_);
  put64(head + 16, memoSize_);
  put64(head + 24, identity_.device);
  put64(head + 32, identity_.inode);
  put64(head + 40, salt_);
  put32(head + 48, state);
  put32(head + 52, crc32c(0, head, 52));
}

// The first record of a transaction writes its header at the start of the file (made if missing;
// an earlier transaction's entries after it no longer count).
void Journal::startFile() {
  if (started_) return;
  if (!file_.isOpen()) {
    dirSynced_ = false;
    try {
      file_ = File(path_, File::Mode::Update);
    } catch (const IoError&) {
      // A finished journal this user may not write (another user's changes left it): the table
      // is locked and was recovered at open, so nothing in it is needed; a new one replaces it.
      if (!File::exists(path_) || pending(path_)) throw;
      File::remove(path_);
      file_ = File(path_, File::Mode::Update);
    }
  }
  buffer_.resize(kHeaderSize);
  putHeader(buffer_.data(), kUnfinished);
  started_ = true;
}

// Appends an entry: with the region's bytes as its payload, or with the checksums of the bytes
// `written` over it, or (both null) as a bare mark.
void Journal::putEntry(uint8_t which, Kind kind, uint64_t offset, uint32_t extent, const void* payload,
                       const void* written) {
  startFile();
  const uint32_t sectors = sectorsOf(offset, extent);
  const uint32_t payloadSize = payload ? extent : 0;
  const uint16_t writes = written ? 1 : 0;
  const size_t start = buffer_.size();
  const size_t lists = size_t{4} * sectors * ((payload ? 1 : 0) + writes);
  if (buffer_.capacity() < start + kEntryHead + lists + 4 + payloadSize)
    buffer_.reserve(std::max(kBufferLimit + kMaxExtent, 2 * buffer_.capacity()));
  buffer_.resize(start + kEntryHead + lists + 4);  // the payload is appended below, not zeroed first
  uint8_t* p = buffer_.data() + start;
  p[0] = which;
  p[1] = kind;
  put64(p + 2, offset);
  put32(p + 10, extent);
  put32(p + 14, payloadSize);
  put16(p + 18, writes);
  uint8_t* list = p + kEntryHead;
  // The sector checksums: of the payload, then of the bytes the write puts there.
  const void* summed = payload ? payload : written;
  if (summed) {
    crcs_.resize(sectors);
    sectorCrcs(offset, static_cast<const uint8_t*>(summed), extent, crcs_.data());
    for (uint32_t c : crcs_) {
      put32(list, c);
      list += 4;
    }
  }
  put32(list, crc32c(seedOf(salt_), p, static_cast<size_t>(list - p)));
  if (payload) {
    auto* bytes = static_cast<const uint8_t*>(payload);
    buffer_.insert(buffer_.end(), bytes, bytes + payloadSize);
  }
  if (buffer_.size() >= kBufferLimit) flushBuffer();
}

void Journal::save(uint8_t which, uint64_t offset, const void* data, uint32_t n, Kind kind) {
  putEntry(which, kind, offset, n, data, nullptr);
}

void Journal::noteWrite(uint8_t which, uint64_t offset, const void* data, uint32_t n) {
  putEntry(which, kWritten, offset, n, nullptr, data);
}

void Journal::flushBuffer() {
  if (buffer_.empty()) return;
  file_.writeAt(written_, buffer_.data(), buffer_.size());
  file_.startWriteback(written_, buffer_.size());  // the sync that follows then has less to wait for
  written_ += buffer_.size();
  buffer_.clear();
}

void Journal::sync() {
  if (!started_) return;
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
  if (!started_) return;
  started_ = false;
  // The finished header is what commits: until it is on disk, recovery undoes the transaction.
  uint8_t head[kHeaderSize];
  putHeader(head, 0);
  file_.writeAt(0, head, kHeaderSize);
  file_.sync();
}

void Journal::abandon() {
  active_ = false;
  started_ = false;
  buffer_.clear();
  file_.close();
}

// ---- recovery -----------------------------------------------------------------------------------

namespace {

struct Entry {
  uint8_t file;
  uint8_t kind;
  uint64_t offset;
  uint32_t extent;
  const uint8_t* crcs;   // of the payload's sectors, or of the written bytes' sectors
  const uint8_t* bytes;  // the payload, or nullptr
};

// The length of the entry at p (kEntryHead bytes of it at least); 0 when its head is no entry's.
uint64_t entryLength(const uint8_t* p) {
  const uint8_t file = p[0], kind = p[1];
  const uint64_t offset = get64(p + 2);
  const uint32_t extent = get32(p + 10), payload = get32(p + 14);
  const uint16_t writes = get16(p + 18);
  if (file > Journal::kMemoFile || kind > Journal::kWritten || extent == 0 || extent > kMaxExtent || writes > 1 ||
      (payload != 0 && payload != extent) || offset > (uint64_t{1} << 48))
    return 0;
  const bool wellFormed = kind == Journal::kWritten ? payload == 0 && writes == 1
                          : kind == Journal::kCut   ? writes == 0
                                                    : payload == extent && writes == 0;
  if (!wellFormed) return 0;
  return kEntryHead + uint64_t{4} * sectorsOf(offset, extent) * ((payload ? 1 : 0) + writes) + 4 + payload;
}

// Where the entries of a journal body that `raw` holds end: at the first torn entry, the first of
// another transaction, or the first that `raw` does not hold whole (then `cut` is set).
size_t scanEntries(const std::vector<uint8_t>& raw, size_t pos, uint64_t salt, bool& cut) {
  cut = false;
  const size_t size = raw.size();
  const uint32_t seed = seedOf(salt);
  std::vector<uint32_t> crcs;
  for (;;) {
    if (size - pos < kEntryHead + 4) {
      cut = true;
      return pos;
    }
    const uint8_t* p = raw.data() + pos;
    const uint64_t length = entryLength(p);
    if (length == 0) return pos;
    if (length > size - pos) {
      cut = true;
      return pos;
    }
    const uint64_t offset = get64(p + 2);
    const uint32_t extent = get32(p + 10), payload = get32(p + 14);
    const uint32_t sectors = sectorsOf(offset, extent);
    const size_t lists = static_cast<size_t>(length) - kEntryHead - 4 - payload;
    if (get32(p + kEntryHead + lists) != crc32c(seed, p, kEntryHead + lists)) return pos;
    if (payload) {
      crcs.resize(sectors);
      sectorCrcs(offset, p + kEntryHead + lists + 4, extent, crcs.data());
      for (uint32_t i = 0; i < sectors; ++i)
        if (crcs[i] != get32(p + kEntryHead + 4 * i)) return pos;
    }
    pos += length;
  }
}

// The entries of a journal body that holds whole, checked entries only (as readTransaction
// leaves it).
std::vector<Entry> entriesOf(const std::vector<uint8_t>& raw) {
  std::vector<Entry> entries;
  for (size_t pos = kHeaderSize; pos < raw.size();) {
    const uint8_t* p = raw.data() + pos;
    const uint64_t length = entryLength(p);
    const uint32_t payload = get32(p + 14);
    const size_t lists = static_cast<size_t>(length) - kEntryHead - 4 - payload;
    entries.push_back({p[0], p[1], get64(p + 2), get32(p + 10), p + kEntryHead,
                       payload ? p + kEntryHead + lists + 4 : nullptr});
    pos += length;
  }
  return entries;
}

// The journal's header and the entries of its transaction, read as far as they go: the file may
// go on with what earlier, larger transactions left, which is not read.
std::vector<uint8_t> readTransaction(const File& journal, std::vector<uint8_t> raw, uint64_t salt) {
  constexpr size_t kChunk = 1 << 20;
  size_t pos = raw.size();
  for (;;) {
    const size_t have = raw.size();
    raw.resize(have + kChunk);
    const size_t got = journal.readSomeAt(have, raw.data() + have, kChunk);
    raw.resize(have + got);
    bool cut;
    pos = scanEntries(raw, pos, salt, cut);
    if (!cut || got == 0) break;
  }
  raw.resize(pos);
  return raw;
}

struct Header {
  uint64_t tableSize, memoSize, device, inode, salt;
  uint32_t state;
};

Header readHeader(const uint8_t* raw) {
  return {get64(raw + 8), get64(raw + 16), get64(raw + 24), get64(raw + 32), get64(raw + 40), get32(raw + 48)};
}

bool headerIntact(const uint8_t* raw) {
  return std::memcmp(raw, kMagic, 8) == 0 && get32(raw + 52) == crc32c(0, raw, 52);
}

}  // namespace

bool Journal::pending(const std::string& journalPath) {
  if (!File::existsAny(journalPath)) return false;
  try {
    File journal(journalPath, File::Mode::Read);
    uint8_t head[kHeaderSize];
    if (journal.readSomeAt(0, head, kHeaderSize) == kHeaderSize && headerIntact(head) && readHeader(head).state == 0)
      return false;
  } catch (const IoError&) {
    // Whatever cannot be read is for the full check to describe.
  }
  return true;
}

Journal::Plan Journal::plan(const std::string& journalPath, const File& table, const std::string& memoPath,
                            bool patches) {
  Plan plan;
  if (!File::existsAny(journalPath)) return plan;
  File journal(journalPath, File::Mode::Read);
  std::vector<uint8_t> raw(kHeaderSize);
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
  if (!headerIntact(raw.data())) {
    plan.kind = Plan::kEmpty;  // torn while its header was written
    return plan;
  }
  const Header h = readHeader(raw.data());
  if (h.state == 0) return plan;  // the last transaction finished
  plan.tableSize = h.tableSize;
  plan.memoSize = h.memoSize;
  const File::Identity id = table.identity();
  if (h.device != id.device || h.inode != id.inode)
    return unmatched("it was made for another file (the table was replaced or copied since)");
  raw = readTransaction(journal, std::move(raw), h.salt);

  File memo;
  const bool memoJournaled = !memoPath.empty() && plan.memoSize != kNoMemo && plan.memoSize != kNoFile;
  if (memoJournaled) {
    if (!File::exists(memoPath)) return unmatched("the memo file " + memoPath + " it covers is missing");
    memo = File(memoPath, File::Mode::Read);
  }
  const std::vector<Entry> entries = entriesOf(raw);

  // Check the entries region by region (regions saved at different offsets never overlap): undo
  // the saved bytes newest first over the current bytes, and at each step require every sector to
  // hold either the saved bytes or bytes the transaction wrote there.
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
      extent = std::max(extent, e.extent);
      ++end;
    }
    const bool isTable = first.file == kTableFile;
    if (!isTable && !memoJournaled) {  // nothing of the memo file to restore
      g = end;
      continue;
    }
    // Sector i of the region may hold any bytes written there whose checksum was noted.
    const uint32_t sectors = sectorsOf(first.offset, extent);
    std::vector<std::vector<uint32_t>> written(sectors);
    for (size_t k = g; k < end; ++k) {
      const Entry& e = entries[order[k]];
      if (e.kind != kWritten) continue;
      for (uint32_t i = 0; i < sectorsOf(e.offset, e.extent); ++i) written[i].push_back(get32(e.crcs + 4 * i));
    }
    const File& target = isTable ? table : memo;
    buf.assign(extent, 0);
    const size_t got = target.readSomeAt(first.offset, buf.data(), extent);
    present.assign(extent, 0);
    std::fill(present.begin(), present.begin() + got, 1);
    covered.assign(extent, 0);
    for (size_t k = end; k-- > g;) {
      const Entry& e = entries[order[k]];
      if (!e.bytes) continue;
      const uint8_t* saved = e.bytes;
      for (uint32_t i = 0, start = 0; start < e.extent; ++i) {
        const uint32_t length = static_cast<uint32_t>(
            std::min<uint64_t>(e.extent - start, kSector - (e.offset + start) % kSector));
        uint8_t* cur = buf.data() + start;
        const bool whole = std::all_of(present.begin() + start, present.begin() + start + length, [](uint8_t b) { return b != 0; });
        // A region cut off the end of the file may hold anything while the cut is undone: its
        // bytes are not part of the table either way.
        bool ok = cut;
        if (!ok && whole && e.kind == kBlock) {
          ok = std::memcmp(cur, saved + start, length) == 0;
          if (!ok && !written[i].empty()) {
            const uint32_t now = crc32c(0, cur, length);
            ok = std::find(written[i].begin(), written[i].end(), now) != written[i].end();
          }
        }
        if (!ok && whole && e.kind == kHeader) {
          ok = true;
          for (uint32_t j = 0; j < length && ok; ++j)
            ok = cur[j] == saved[start + j] || (isTable && isCounterByte(e.offset + start + j));
        }
        if (!ok)
          return unmatched(std::string(isTable ? "the table" : "the memo file") +
                           " no longer holds what the interrupted change left there (from byte " +
                           std::to_string(e.offset + start) + "): it was replaced or restored since");
        std::memcpy(cur, saved + start, length);
        std::fill(present.begin() + start, present.begin() + start + length, 1);
        std::fill(covered.begin() + start, covered.begin() + start + length, 1);
        start += length;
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
  const std::vector<Entry> entries = entriesOf(plan.undo);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!it->bytes) continue;
    File* target = it->file == kTableFile ? &table : (memo.isOpen() ? &memo : nullptr);
    if (!target) continue;
    const uint64_t limit = it->file == kTableFile ? plan.tableSize : plan.memoSize;
    if (it->offset < limit)
      target->writeAt(it->offset, it->bytes, static_cast<size_t>(std::min<uint64_t>(it->extent, limit - it->offset)));
  }
  table.sync();
  if (memo.isOpen()) memo.sync();
}

void Journal::markFinished(const std::string& journalPath) {
  try {
    File journal(journalPath, File::Mode::ReadWrite);
    uint8_t head[kHeaderSize] = {};
    std::memcpy(head, kMagic, 8);
    put32(head + 52, crc32c(0, head, 52));  // no table, no transaction
    journal.writeAt(0, head, kHeaderSize);
    journal.sync();
    return;
  } catch (const IoError&) {
  }
  File::remove(journalPath);
  File::syncDirectoryOf(journalPath);
}

std::string Journal::setAside(const std::string& journalPath) {
  std::string target = journalPath + "-unmatched";
  for (int n = 2; File::existsAny(target); ++n) target = journalPath + "-unmatched-" + std::to_string(n);
  File::rename(journalPath, target);
  File::syncDirectoryOf(journalPath);
  return target;
}

}  // namespace px
