#include "paradox/table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "paradox/block_store.h"
#include "paradox/endian.h"
#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/journal.h"
#include "paradox/memo_file.h"
#include "paradox/notice.h"
#include "paradox/record_codec.h"

namespace px {
namespace {

bool isBlobType(FieldType t) {
  return t == FieldType::Memo || t == FieldType::Blob || t == FieldType::FormattedMemo || t == FieldType::Ole ||
         t == FieldType::Graphic;
}

bool isWritableType(FieldType t) {
  switch (t) {
    case FieldType::Alpha:
    case FieldType::Date:
    case FieldType::Logical:
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::Memo: return true;
    default: return false;
  }
}

std::string memoPathFor(const std::string& path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? path.substr(0, dot) : path;
  if (!File::exists(base + ".MB") && File::exists(base + ".mb")) return base + ".mb";
  return base + ".MB";
}

std::string baseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr size_t kBlockHead = 6;
constexpr uint32_t kEagerIndexBlocks = 1024;

}  // namespace

class Table::Impl {
 public:
  // The journal and the memo file are found through the table's real path, so that every name of
  // a table (a symbolic link, a relative path) reaches the same journal.
  Impl(std::string path, bool writeMode)
      : path_(std::move(path)),
        realPath_(File::realPath(path_)),
        journal_(realPath_ + "-journal"),
        writeMode_(writeMode) {}

  // ---- opening --------------------------------------------------------------------------------

  void open() {
    file_ = File(path_, writeMode_ ? File::Mode::ReadWrite : File::Mode::Read);
    memoPath_ = memoPathFor(realPath_);
    if (writeMode_) {
      if (!file_.tryLock(true)) throw LockedError("Table " + path_ + " is in use by another program");
      recover(file_);
    } else {
      openForReading();
    }
    journal_.bind(file_.identity());
    load();
  }

  // A reader that finds an unfinished change rolls it back when no one else has the table open
  // and it may write the table and its folder; otherwise it reads the table as the rollback would
  // leave it, writing nothing.
  void openForReading() {
    if (!Journal::pending(journal_.path())) {
      if (!file_.tryLock(false)) throw LockedError("Table " + path_ + " is in use by another program");
      return;
    }
    if (file_.tryLock(true)) {
      bool recovered = false;
      if (File::canWrite(realPath_)) {
        try {
          File writable(path_, File::Mode::ReadWrite);
          recover(writable);
          recovered = true;
        } catch (const IoError&) {
          // Read-only media and the like: fall back to reading without writing.
        }
      }
      if (!recovered) readAsRolledBack();
      file_.tryLock(false);  // keep a shared lock, as every reader does
      return;
    }
    if (!file_.tryLock(false)) throw LockedError("Table " + path_ + " is in use by another program");
    readAsRolledBack();  // another reader has it open and did not (or could not) roll it back
  }

  // Undoes an unfinished change found in the journal, through `target` (the table open for
  // writing).  A journal that does not fit the table is set aside, never applied.
  void recover(File& target) {
    Journal::Plan plan = Journal::plan(journal_.path(), target, memoPath_);
    switch (plan.kind) {
      case Journal::Plan::kNone: return;
      case Journal::Plan::kUndo:
        Journal::apply(plan, target, memoPath_);
        [[fallthrough]];
      case Journal::Plan::kEmpty:
        Journal::markFinished(journal_.path());
        return;
      case Journal::Plan::kUnmatched: {
        const std::string kept = Journal::setAside(journal_.path());
        notice("The journal " + journal_.path() + " was not applied to table " + path_ + ": " + plan.why +
               ". It was kept as " + kept + " and the table was opened as it is.");
        return;
      }
    }
  }

  void readAsRolledBack() {
    Journal::Plan plan = Journal::plan(journal_.path(), file_, memoPath_, true);
    if (plan.kind == Journal::Plan::kUnmatched) {
      notice("The journal " + journal_.path() + " does not fit table " + path_ + " (" + plan.why +
             "); it was left in place and the table is read as it is.");
      return;
    }
    if (plan.kind != Journal::Plan::kUndo) return;
    auto table = std::make_shared<Overlay>();
    table->size = plan.tableSize;
    table->patches = std::move(plan.table);
    file_.setOverlay(table);
    if (plan.memoSize != Journal::kNoMemo) {
      auto memo = std::make_shared<Overlay>();
      memo->absent = plan.memoSize == Journal::kNoFile;
      memo->size = memo->absent ? 0 : plan.memoSize;
      memo->patches = std::move(plan.memo);
      memoOverlay_ = memo;
    }
    notice("Table " + path_ + " has an unfinished change that could not be undone, because the table or its folder " +
           "cannot be written; it is read as it was before that change. Open it once with write access to repair it.");
  }

  void createFile(const std::vector<FieldDef>& fields, const CreateOptions& options) {
    h_ = TableHeader::build(baseName(path_), fields, options.formatVersion, options.codePage, options.blockSizeKB);
    memoPath_ = memoPathFor(realPath_);
    if (File::existsAny(realPath_) && !File::exists(realPath_))
      throw IoError("Cannot create " + path_ + ": the name is taken by something that is not a file");
    if (File::exists(path_)) {
      // Never replace a table that another program has open.
      File current(path_, File::Mode::Read);
      if (!current.tryLock(true)) throw LockedError("Table " + path_ + " is in use by another program");
    }
    // The new file is written under a temporary name and renamed into place once complete.  The
    // real path is replaced, so that a symbolic link keeps pointing at the table.
    File::removeStaleTemporaries(realPath_);
    const std::string temp = File::temporaryNameFor(realPath_);
    try {
      File out(temp, File::Mode::Create);
      out.writeAt(0, h_.raw.data(), h_.raw.size());
      out.sync();
      out.close();
      File::rename(temp, realPath_);
    } catch (const IoError& e) {
      try {
        File::remove(temp);
      } catch (const IoError&) {
      }
      throw IoError("Cannot create " + path_ + ": " + e.what());
    }
    // A memo file of that base name belongs to the replaced table only if this one has memos.
    bool blobs = false;
    for (auto& f : fields) blobs = blobs || isBlobType(f.type);
    if (blobs) File::remove(memoPath_);
    File::remove(journal_.path());
    File::syncDirectoryOf(path_);
    open();
  }

  void load() {
    const uint64_t size = file_.size();
    h_ = TableHeader::read(file_, size);
    buildIndex();
    blocks_ = std::make_unique<BlockStore>(file_, journal_, Journal::kTableFile, h_.headerSize, h_.blockSize);
    hasBlobs_ = false;
    for (auto& f : h_.fields) hasBlobs_ = hasBlobs_ || isBlobType(f.type);
    memo_ = hasBlobs_ ? std::make_unique<MemoFile>(memoPath_, journal_) : nullptr;
    if (memo_ && memoOverlay_) memo_->setOverlay(memoOverlay_);
    readOnlyReason_.clear();
    const uint64_t links = writeMode_ ? file_.identity().links : 1;
    if (!writeMode_) {
      readOnlyReason_ = "it was opened read-only";
    } else if (h_.raw[0x38] != 0) {
      readOnlyReason_ = "its header marks it write-protected";
    } else if (links > 1) {
      readOnlyReason_ = "the file has " + std::to_string(links) +
                        " names (hard links), and a change to it that a crash interrupted could only be undone "
                        "under one of them; copy it to a file of its own to change it";
    } else if (h_.encrypted()) {
      readOnlyReason_ = "it is encrypted";
    } else if (h_.fileType == 0) {
      readOnlyReason_ = "it is a keyed table";
    } else if (!h_.codePageKnown) {
      readOnlyReason_ = "its code page " + std::to_string(h_.codePageNumber) + " is not supported";
    } else {
      for (auto& f : h_.fields)
        if (!isWritableType(f.type)) {
          readOnlyReason_ = "its field '" + f.name + "' is of type " + fieldTypeLetter(f.type) +
                            ", which this program cannot write";
          break;
        }
    }
    broken_.clear();
  }

  void corrupt(const std::string& what) const {
    throw CorruptError(path_ + " is not a readable Paradox table: " + what);
  }

  // The index of the block list is built lazily from its two ends: chain_/counts_ hold the blocks
  // found walking forwards from the first block, back_/backCounts_ those found walking backwards
  // from the last.  Reading the first or the last records of a large table thus reads a few block
  // headers, not all of them; a position in between extends the nearer walk, and a change first
  // completes the list (and with it every check of the list).  Rejects cycles, dangling links and
  // counts that disagree as it meets them.
  void buildIndex() {
    chain_.clear();
    counts_.clear();
    back_.clear();
    backCounts_.clear();
    backPrefix_.assign(1, 0);
    free_.clear();
    seen_.assign(size_t{h_.fileBlocks} + 1, false);
    frontRecords_ = backRecords_ = 0;
    prefix_.assign(1, 0);
    prefixValid_ = 0;
    lastCi_ = 0;
    advised_ = false;
    complete_ = false;
    nextFront_ = h_.firstBlock;
    nextBack_ = h_.lastBlock;
    if (h_.firstBlock == 0 || h_.lastBlock == 0) {
      if (h_.firstBlock != h_.lastBlock) corrupt("the block list does not end at the last block");
      finishIndex();
      return;
    }
    stepFront();
    if (!complete_) stepBack();
    // A table of modest size is indexed whole at once, so that damage anywhere in its list is
    // found at open; only large tables wait for the records asked for.
    if (h_.fileBlocks <= kEagerIndexBlocks) completeIndex();
  }

  struct BlockHead {
    uint16_t next, back;
    uint32_t count;
  };

  BlockHead readBlockHead(uint16_t n) {
    if (n > h_.fileBlocks) corrupt("a block link points past the end of the file");
    if (seen_[n]) corrupt("the block list runs in a circle");
    uint8_t copy[kBlockHead];
    const uint8_t* head = copy;
    if (headsFromCache_) head = blocks_->read(n - 1u);  // the walk reads the whole block next
    else file_.readAt(h_.headerSize + uint64_t{n - 1u} * h_.blockSize, copy, kBlockHead);
    BlockHead b{get16(head), get16(head + 2), 0};
    const int16_t addSize = static_cast<int16_t>(get16(head + 4));
    if (addSize >= 0) {
      if (addSize % h_.recordSize != 0) corrupt("block " + std::to_string(n) + " has an invalid record count");
      b.count = addSize / h_.recordSize + 1u;
      if (b.count > h_.recordsPerBlock()) corrupt("block " + std::to_string(n) + " holds more records than fit");
    }
    seen_[n] = true;
    return b;
  }

  // Visits the next block of the forward walk (or meets the backward walk there).
  void stepFront() {
    const uint16_t n = nextFront_;
    const uint16_t prev = chain_.empty() ? 0 : chain_.back();
    if (n == 0) {
      if (!back_.empty() || prev != h_.lastBlock) corrupt("the block list does not end at the last block");
      return finishIndex();
    }
    if (!back_.empty() && n == back_.back()) {
      if (nextBack_ != prev) corrupt("block " + std::to_string(n) + " does not link back to block " + std::to_string(prev));
      return finishIndex();
    }
    const BlockHead b = readBlockHead(n);
    if (b.back != prev) corrupt("block " + std::to_string(n) + " does not link back to block " + std::to_string(prev));
    chain_.push_back(n);
    counts_.push_back(static_cast<uint16_t>(b.count));
    frontRecords_ += b.count;
    nextFront_ = b.next;
    if (nextFront_ == 0) stepFront();  // the end: check it now
  }

  // Visits the next block of the backward walk (or meets the forward walk there).
  void stepBack() {
    const uint16_t n = nextBack_;
    const uint16_t succ = back_.empty() ? 0 : back_.back();
    if (n == 0 || (!chain_.empty() && n == chain_.back())) {
      if (n == 0 || nextFront_ != succ)
        corrupt("block " + std::to_string(succ) + " does not link back to block " + std::to_string(n));
      return finishIndex();
    }
    const BlockHead b = readBlockHead(n);
    if (b.next != succ) corrupt("the block list does not end at the last block");
    back_.push_back(n);
    backCounts_.push_back(static_cast<uint16_t>(b.count));
    backRecords_ += b.count;
    backPrefix_.push_back(static_cast<uint32_t>(backRecords_));
    nextBack_ = b.back;
  }

  // Both walks met: the list is whole.
  void finishIndex() {
    for (size_t i = back_.size(); i-- > 0;) {
      chain_.push_back(back_[i]);
      counts_.push_back(backCounts_[i]);
    }
    const uint64_t total = frontRecords_ + backRecords_;
    back_.clear();
    backCounts_.clear();
    backPrefix_.assign(1, 0);
    frontRecords_ = total;
    backRecords_ = 0;
    complete_ = true;
    if (total != h_.recordCount)
      corrupt("the header counts " + std::to_string(h_.recordCount) + " records but the blocks hold " + std::to_string(total));
    for (uint32_t b = 1; b <= h_.fileBlocks; ++b)
      if (!seen_[b]) free_.insert(static_cast<uint16_t>(b));
    prefix_.assign(chain_.size() + 1, 0);
    prefixValid_ = 0;
  }

  void completeIndex() {
    while (!complete_) stepFront();
  }

  // The block and slot of record `seq`, extending the lazy index as far as it needs.
  void locateBlock(uint32_t seq, uint16_t& block, uint32_t& slot) {
    const uint64_t total = h_.recordCount;
    for (int steps = 0; !complete_ && seq > frontRecords_ && total - seq >= backRecords_; ++steps) {
      if (steps == 16 && !advised_) {
        file_.adviseWillNeed();  // a long walk: let the system read the file ahead of it
        advised_ = true;
      }
      if (seq - frontRecords_ <= total - backRecords_ - seq + 1) stepFront(); else stepBack();
    }
    if (complete_ || seq <= frontRecords_) {
      size_t ci;
      locate(seq, ci, slot);
      block = chain_[ci];
      return;
    }
    const uint32_t fromEnd = static_cast<uint32_t>(total - seq);  // 0 for the last record
    const size_t i = static_cast<size_t>(std::upper_bound(backPrefix_.begin(), backPrefix_.end(), fromEnd) - backPrefix_.begin()) - 1;
    block = back_[i];
    slot = backCounts_[i] - 1 - (fromEnd - backPrefix_[i]);
  }

  // ---- positions ------------------------------------------------------------------------------

  void invalidateFrom(size_t ci) { prefixValid_ = std::min(prefixValid_, ci); }

  void locate(uint32_t seq, size_t& ci, uint32_t& slot) const {
    if (prefix_.size() != chain_.size() + 1) {
      prefix_.resize(chain_.size() + 1);
      prefixValid_ = std::min(prefixValid_, chain_.size());
    }
    for (size_t i = prefixValid_; i < chain_.size(); ++i) prefix_[i + 1] = prefix_[i] + counts_[i];
    prefixValid_ = chain_.size();
    // Table order mostly stays in the block found last time, or moves to the next one.
    for (size_t guess : {lastCi_, lastCi_ + 1}) {
      if (guess < chain_.size() && prefix_[guess] < seq && seq <= prefix_[guess + 1]) {
        ci = lastCi_ = guess;
        slot = seq - 1 - prefix_[ci];
        return;
      }
    }
    auto it = std::upper_bound(prefix_.begin(), prefix_.end(), seq - 1);
    ci = lastCi_ = static_cast<size_t>(it - prefix_.begin()) - 1;
    slot = seq - 1 - prefix_[ci];
  }

  void checkUsable() const {
    if (!broken_.empty()) throw Error("Table " + path_ + " must be reopened: " + broken_);
  }

  void checkSeq(uint32_t seq, uint32_t limit) const {
    if (seq < 1 || seq > limit)
      throw Error("Record " + std::to_string(seq) + " does not exist in " + path_ + " (it holds " +
                  std::to_string(h_.recordCount) + " records)");
  }

  // ---- reading --------------------------------------------------------------------------------

  void read(uint32_t seq, Record& out) {
    checkUsable();
    checkSeq(seq, h_.recordCount);
    if (h_.encrypted()) throw Error("Table " + path_ + " is encrypted and cannot be read");
    blocks_->trim();
    if (memo_) memo_->trim();
    uint16_t block;
    uint32_t slot;
    locateBlock(seq, block, slot);
    const uint8_t* rec = blocks_->read(block - 1u) + kBlockHead + size_t{slot} * h_.recordSize;
    std::vector<uint8_t> copy;
    if (memo_) {
      // Reading a memo may load other blocks; keep the record itself apart from the cache.
      copy.assign(rec, rec + h_.recordSize);
      rec = copy.data();
    }
    out.resize(h_.fields.size());
    for (size_t i = 0; i < h_.fields.size(); ++i) {
      const FieldDef& f = h_.fields[i];
      const uint8_t* p = rec + h_.offsets[i];
      if (isBlobType(f.type))
        out[i] = readBlob(f, p, h_.widths[i]);
      else
        decodeFieldInto(f.type, f.size, p, h_.widths[i], *h_.codePage, out[i]);
    }
  }

  Value readBlob(const FieldDef& f, const uint8_t* p, uint32_t width) {
    if (allZero(p, width)) return Value();
    const uint8_t* tail = p + width - 10;
    const uint32_t offset = get32(tail);
    const uint32_t length = get32(tail + 4);
    std::string bytes;
    if (offset == 0) {
      if (length > width - 10) corrupt("a memo in field '" + f.name + "' is longer than its record space");
      bytes.assign(reinterpret_cast<const char*>(p), length);
    } else {
      bytes = memo_->read(offset, length);
    }
    if (f.type == FieldType::Memo) {
      std::string text;
      h_.codePage->decode(bytes.data(), bytes.size(), text);
      return Value::text(std::move(text));
    }
    return Value::bytes(std::move(bytes));
  }

  // ---- preparing records ----------------------------------------------------------------------

  struct Prepared {
    std::vector<uint8_t> bytes;
    std::vector<std::pair<size_t, std::string>> memos;  // field index, text in the code page
  };

  // Encodes `record` (only the fields flagged in `which`, when given, over the bytes in `base`).
  Prepared& prepare(const Record& record, const std::vector<bool>* which = nullptr, const uint8_t* base = nullptr) const {
    if (record.size() != h_.fields.size() || (which && which->size() != h_.fields.size()))
      throw ValueError("A record of " + path_ + " needs " + std::to_string(h_.fields.size()) + " values, not " +
                       std::to_string(record.size()));
    Prepared& p = scratch_;
    p.memos.clear();
    if (base)
      p.bytes.assign(base, base + h_.recordSize);
    else
      p.bytes.assign(h_.recordSize, 0);
    for (size_t i = 0; i < h_.fields.size(); ++i) {
      if (which && !(*which)[i]) continue;
      const FieldDef& f = h_.fields[i];
      if (isBlobType(f.type)) {
        std::memset(p.bytes.data() + h_.offsets[i], 0, h_.widths[i]);
        if (!record[i].isNull()) p.memos.emplace_back(i, encodeMemoText(f, record[i], *h_.codePage));
      } else {
        encodeField(f, record[i], p.bytes.data() + h_.offsets[i], h_.widths[i], *h_.codePage);
      }
    }
    return p;
  }

  // Stores the memo texts (leader in the record, the rest in the memo file).
  void storeMemos(Prepared& p) {
    for (auto& [i, text] : p.memos) {
      uint8_t* field = p.bytes.data() + h_.offsets[i];
      const uint32_t leader = h_.widths[i] - 10;
      std::memcpy(field, text.data(), std::min<size_t>(leader, text.size()));
      uint32_t offset = 0;
      if (text.size() > leader) offset = memo_->write(text, 1);
      put32(field + leader, offset);
      put32(field + leader + 4, static_cast<uint32_t>(text.size()));
      put16(field + leader + 8, 1);  // an empty text thus differs from an empty field
    }
  }

  // Releases the memo blocks of the record in block chain_[ci] at slot.
  void releaseMemosOf(size_t ci, uint32_t slot, const std::vector<bool>* which = nullptr) {
    // Releasing may load other blocks; keep the record apart from the cache.
    std::vector<uint8_t> old(h_.recordSize);
    std::memcpy(old.data(), blocks_->read(chain_[ci] - 1u) + kBlockHead + size_t{slot} * h_.recordSize, old.size());
    releaseMemos(old.data(), which);
  }

  void releaseMemos(const uint8_t* rec, const std::vector<bool>* which = nullptr) {
    if (!memo_) return;
    for (size_t i = 0; i < h_.fields.size(); ++i) {
      if (!isBlobType(h_.fields[i].type) || (which && !(*which)[i])) continue;
      const uint8_t* tail = rec + h_.offsets[i] + h_.widths[i] - 10;
      if (get32(tail) != 0) memo_->release(get32(tail), get32(tail + 4));
    }
  }

  // ---- transactions ---------------------------------------------------------------------------

  void requireWritable(bool wholeIndex = true) {
    checkUsable();
    if (!readOnlyReason_.empty()) throw ReadOnlyError("Table " + path_ + " cannot be changed: " + readOnlyReason_);
    if (wholeIndex) completeIndex();
  }

  void beginTxn() {
    journal_.begin(file_.size(), memo_ ? memo_->sizeForJournal() : Journal::kNoMemo);
    blocks_->beginTransaction(h_.fileBlocks);
    if (memo_) memo_->beginTransaction();
    headerSaved_ = false;
    changed_ = false;
    txnFileBlocks_ = h_.fileBlocks;
  }

  void touchHeader() {
    changed_ = true;
    if (headerSaved_) return;
    journal_.save(Journal::kTableFile, 0, h_.raw.data(), static_cast<uint32_t>(h_.raw.size()), Journal::kHeader);
    headerSaved_ = true;
  }

  void commitTxn() {
    if (!changed_ && !blocks_->hasChanges()) {
      journal_.finish();
      return;
    }
    blocks_->flush();
    if (memo_) memo_->flush();
    journal_.sync();
    if (headerSaved_) {
      h_.storeCounters();
      file_.writeAt(0, h_.raw.data(), h_.raw.size());
    }
    const uint64_t used = h_.headerSize + uint64_t{h_.fileBlocks} * h_.blockSize;
    if (h_.fileBlocks < txnFileBlocks_ && file_.size() > used) file_.truncate(used);
    file_.sync();
    if (memo_) memo_->sync();
    journal_.finish();
  }

  // Undoes the transaction on disk from the journal and reloads the table's state.
  void rollbackTxn() {
    blocks_->discard();
    if (memo_) memo_->discard();
    journal_.abandon();
    try {
      recover(file_);
      load();
    } catch (const std::exception& e) {
      broken_ = e.what();
    }
  }

  // Runs one change: on its own as a transaction, or as part of the open batch.  Everything that
  // can refuse the change (values, space) is checked before the first byte is changed, so a
  // failure inside `change` is an I/O failure, after which the change (or the batch) is undone.
  template <class F>
  void run(F&& change) {
    if (!batch_) beginTxn();
    try {
      change();
      if (!batch_) commitTxn();
    } catch (...) {
      rollbackTxn();
      batch_ = false;
      throw;
    }
  }

  // ---- block helpers --------------------------------------------------------------------------

  uint8_t* blockForWrite(uint16_t n, bool fresh = false) { return blocks_->modify(n - 1u, fresh); }

  void setCount(uint8_t* block, uint32_t count) {
    int16_t addSize = count ? static_cast<int16_t>((count - 1) * h_.recordSize) : static_cast<int16_t>(-h_.recordSize);
    put16(block + 4, static_cast<uint16_t>(addSize));
  }

  void requireRoomForBlock() const {
    if (free_.empty() && h_.fileBlocks >= 0xFFFF)
      throw Error("Table " + path_ + " is full: it holds the largest number of blocks a table can have");
  }

  uint16_t allocateBlock() {
    uint16_t n;
    if (!free_.empty()) {
      n = *free_.begin();
      free_.erase(free_.begin());
    } else {
      n = ++h_.fileBlocks;
    }
    blockForWrite(n, true);
    return n;
  }

  // Links a new block n into the list after position ci (ci = -1: at the front).
  void linkAfter(std::ptrdiff_t ci, uint16_t n) {
    const uint16_t prev = ci >= 0 ? chain_[ci] : 0;
    const uint16_t next = static_cast<size_t>(ci + 1) < chain_.size() ? chain_[ci + 1] : 0;
    uint8_t* nb = blockForWrite(n);
    put16(nb, next);
    put16(nb + 2, prev);
    if (prev) put16(blockForWrite(prev), n); else h_.firstBlock = n;
    if (next) put16(blockForWrite(next) + 2, n); else h_.lastBlock = n;
    chain_.insert(chain_.begin() + (ci + 1), n);
    counts_.insert(counts_.begin() + (ci + 1), 0);
    invalidateFrom(static_cast<size_t>(ci + 1));
  }

  void unlink(size_t ci) {
    const uint16_t n = chain_[ci];
    const uint16_t prev = ci > 0 ? chain_[ci - 1] : 0;
    const uint16_t next = ci + 1 < chain_.size() ? chain_[ci + 1] : 0;
    if (prev) put16(blockForWrite(prev), next); else h_.firstBlock = next;
    if (next) put16(blockForWrite(next) + 2, prev); else h_.lastBlock = prev;
    chain_.erase(chain_.begin() + ci);
    counts_.erase(counts_.begin() + ci);
    invalidateFrom(ci);
    free_.insert(n);
    compact();
  }

  // Keeps the file free of unused blocks: the last block of the file moves into a free place and
  // the file shrinks, so that every block in the file is in the list.
  void compact() {
    while (!free_.empty()) {
      const uint16_t last = h_.fileBlocks;
      if (free_.count(last)) {
        blocks_->preserve(last - 1u);
        free_.erase(last);
        --h_.fileBlocks;
        continue;
      }
      const uint16_t to = *free_.begin();
      std::vector<uint8_t> content(blocks_->read(last - 1u), blocks_->read(last - 1u) + h_.blockSize);
      std::memcpy(blockForWrite(to, true), content.data(), h_.blockSize);
      const uint16_t next = get16(content.data());
      const uint16_t prev = get16(content.data() + 2);
      if (prev) put16(blockForWrite(prev), to); else h_.firstBlock = to;
      if (next) put16(blockForWrite(next) + 2, to); else h_.lastBlock = to;
      *std::find(chain_.begin(), chain_.end(), last) = to;
      blocks_->preserve(last - 1u);
      free_.erase(to);
      --h_.fileBlocks;
    }
  }

  // ---- changes --------------------------------------------------------------------------------

  // Checks that stored record `seq` may be changed and finds it, with the caches trimmed first
  // (trimming invalidates block pointers, so it never happens inside a change).
  void locateForChange(uint32_t seq, size_t& ci, uint32_t& slot) {
    requireWritable();
    checkSeq(seq, h_.recordCount);
    blocks_->trim();
    if (memo_) memo_->trim();
    locate(seq, ci, slot);
  }

  void append(const Record& record) {
    requireWritable();
    Prepared& p = prepare(record);
    const bool needBlock = chain_.empty() || counts_.back() == h_.recordsPerBlock();
    if (needBlock) requireRoomForBlock();
    blocks_->trim();
    if (memo_) memo_->trim();
    run([&] {
      touchHeader();
      storeMemos(p);
      if (needBlock) linkAfter(static_cast<std::ptrdiff_t>(chain_.size()) - 1, allocateBlock());
      const size_t ci = chain_.size() - 1;
      uint8_t* b = blockForWrite(chain_[ci]);
      std::memcpy(b + kBlockHead + size_t{counts_[ci]} * h_.recordSize, p.bytes.data(), h_.recordSize);
      setCount(b, ++counts_[ci]);
      invalidateFrom(ci);
      ++h_.recordCount;
    });
  }

  void insert(uint32_t seq, const Record& record) {
    requireWritable();
    checkSeq(seq, h_.recordCount + 1);
    if (seq == h_.recordCount + 1) return append(record);
    Prepared& p = prepare(record);
    size_t ci;
    uint32_t slot;
    locate(seq, ci, slot);
    const uint32_t perBlock = h_.recordsPerBlock();
    const bool split = counts_[ci] == perBlock;
    if (split) requireRoomForBlock();
    blocks_->trim();
    if (memo_) memo_->trim();
    run([&] {
      touchHeader();
      storeMemos(p);
      if (split) {
        // Move the upper half of the full block into a new block after it.
        const uint16_t n = allocateBlock();
        linkAfter(static_cast<std::ptrdiff_t>(ci), n);
        const uint32_t keep = perBlock / 2, moved = perBlock - keep;
        std::vector<uint8_t> upper(moved * size_t{h_.recordSize});
        std::memcpy(upper.data(), blockForWrite(chain_[ci]) + kBlockHead + size_t{keep} * h_.recordSize, upper.size());
        uint8_t* nb = blockForWrite(n);
        std::memcpy(nb + kBlockHead, upper.data(), upper.size());
        setCount(nb, moved);
        counts_[ci + 1] = static_cast<uint16_t>(moved);
        setCount(blockForWrite(chain_[ci]), keep);
        counts_[ci] = static_cast<uint16_t>(keep);
        invalidateFrom(ci);
        if (slot > keep) {
          ++ci;
          slot -= keep;
        }
      }
      uint8_t* b = blockForWrite(chain_[ci]);
      uint8_t* at = b + kBlockHead + size_t{slot} * h_.recordSize;
      std::memmove(at + h_.recordSize, at, static_cast<size_t>(counts_[ci] - slot) * h_.recordSize);
      std::memcpy(at, p.bytes.data(), h_.recordSize);
      setCount(b, ++counts_[ci]);
      invalidateFrom(ci);
      ++h_.recordCount;
    });
  }

  void update(uint32_t seq, const Record& record, const std::vector<bool>* which = nullptr) {
    size_t ci;
    uint32_t slot;
    locateForChange(seq, ci, slot);
    const uint8_t* stored = blocks_->read(chain_[ci] - 1u) + kBlockHead + size_t{slot} * h_.recordSize;
    Prepared& p = prepare(record, which, which ? stored : nullptr);
    // Memo texts live outside the record, so only memo-free records can be seen to be unchanged.
    if (!memo_ && std::memcmp(stored, p.bytes.data(), h_.recordSize) == 0) return;
    run([&] {
      if (memo_) {
        releaseMemosOf(ci, slot, which);
        storeMemos(p);
      }
      uint8_t* b = blockForWrite(chain_[ci]);
      std::memcpy(b + kBlockHead + size_t{slot} * h_.recordSize, p.bytes.data(), h_.recordSize);
    });
  }

  void remove(uint32_t seq) {
    size_t ci;
    uint32_t slot;
    locateForChange(seq, ci, slot);
    run([&] {
      touchHeader();
      if (memo_) releaseMemosOf(ci, slot);
      uint8_t* b = blockForWrite(chain_[ci]);
      uint8_t* at = b + kBlockHead + size_t{slot} * h_.recordSize;
      std::memmove(at, at + h_.recordSize, static_cast<size_t>(counts_[ci] - slot - 1) * h_.recordSize);
      std::memset(b + kBlockHead + static_cast<size_t>(counts_[ci] - 1) * h_.recordSize, 0, h_.recordSize);
      --h_.recordCount;
      if (--counts_[ci] == 0) {
        unlink(ci);
      } else {
        setCount(b, counts_[ci]);
        invalidateFrom(ci);
      }
    });
  }

  // A field a walk reads or writes.  Number and Money fields, all a recalculation touches but one,
  // are converted in place rather than through the per-type codec.
  struct WalkField {
    size_t index;
    uint32_t offset, width;
    bool number;
  };

  void rewrite(uint32_t from, const std::vector<bool>& read, const std::vector<bool>& write,
               const std::function<void(uint32_t, Record&)>& visit) {
    // The walk changes records in place only, so it needs the block list only as far as it has
    // come; it extends the list from the blocks it reads anyway (a failing check of the list
    // undoes the batch, as any failure to read does).
    requireWritable(false);
    if (!batch_) throw Error("Rewriting the records of " + path_ + " needs an open batch");
    const size_t n = h_.fields.size();
    if (read.size() != n || write.size() != n)
      throw ValueError("A record of " + path_ + " needs " + std::to_string(n) + " values");
    std::vector<WalkField> reads, writes;
    for (size_t i = 0; i < n; ++i) {
      const WalkField f{i, h_.offsets[i], h_.widths[i],
                        (h_.fields[i].type == FieldType::Number || h_.fields[i].type == FieldType::Money) && h_.widths[i] == 8};
      if (read[i]) reads.push_back(f);
      if (!write[i]) continue;
      if (isBlobType(h_.fields[i].type)) throw Error("Memo fields of " + path_ + " cannot be rewritten in a walk");
      writes.push_back(f);
    }
    const CodePage& cp = *h_.codePage;
    Record values(n);
    // The written fields' new bytes, at their places in the record; the rest is never looked at.
    std::vector<uint8_t> bytes(h_.recordSize);
    uint32_t seq = from;
    while (seq >= 1 && seq <= h_.recordCount) {
      size_t ci;
      uint32_t slot;
      const uint8_t* block;
      try {
        blocks_->trim();  // may write changed blocks out; a failure undoes the batch
        headsFromCache_ = true;
        while (!complete_ && seq > frontRecords_) stepFront();
        headsFromCache_ = false;
        locate(seq, ci, slot);
        block = blocks_->read(chain_[ci] - 1u) + kBlockHead;
      } catch (...) {
        headsFromCache_ = false;
        rollbackTxn();
        batch_ = false;
        throw;
      }
      // The rest of the block: nothing below loads another block, so `block` stays valid (and
      // changing the block changes it in place).
      for (; slot < counts_[ci]; ++slot, ++seq) {
        const uint8_t* stored = block + size_t{slot} * h_.recordSize;
        for (const WalkField& f : reads) {
          Value& v = values[f.index];
          if (!f.number) {
            decodeFieldInto(h_.fields[f.index].type, h_.fields[f.index].size, stored + f.offset, f.width, cp, v);
          } else if (const uint64_t word = loadWord(stored + f.offset)) {
            v.setNumber(doubleOfWord(word));
          } else if (!v.isNull()) {
            v = Value();
          }
        }
        visit(seq, values);  // reads nothing of the engine
        bool changed = false;
        for (const WalkField& f : writes) {
          const Value& v = values[f.index];
          uint8_t* out = bytes.data() + f.offset;
          if (f.number && v.kind() == Value::Kind::Number) {
            const double d = v.asNumber();
            if (!std::isnan(d)) {  // a NaN is refused with encodeField's message
              const uint64_t word = doubleWord(d);
              std::memcpy(out, &word, 8);
              changed = changed || word != loadWord(stored + f.offset);
              continue;
            }
          }
          encodeField(h_.fields[f.index], v, out, f.width, cp);
          changed = changed || std::memcmp(out, stored + f.offset, f.width) != 0;
        }
        if (!changed) continue;
        uint8_t* target;
        try {
          target = blockForWrite(chain_[ci]) + kBlockHead + size_t{slot} * h_.recordSize;
        } catch (...) {
          rollbackTxn();
          batch_ = false;
          throw;
        }
        for (const WalkField& f : writes) std::memcpy(target + f.offset, bytes.data() + f.offset, f.width);
      }
    }
  }

  void beginBatch() {
    requireWritable(false);  // each change completes the block list before it changes anything
    if (batch_) throw Error("A batch of changes to " + path_ + " is already open");
    beginTxn();
    batch_ = true;
  }

  void commit() {
    checkUsable();
    if (!batch_) throw Error("No batch of changes to " + path_ + " is open");
    batch_ = false;
    try {
      commitTxn();
    } catch (...) {
      rollbackTxn();
      throw;
    }
  }

  void rollback() {
    checkUsable();
    if (!batch_) throw Error("No batch of changes to " + path_ + " is open");
    batch_ = false;
    rollbackTxn();
    checkUsable();
  }

  void close() noexcept {
    if (batch_) {
      batch_ = false;
      try {
        rollbackTxn();
      } catch (...) {
      }
    }
  }

  std::string path_;
  std::string realPath_;
  std::string memoPath_;
  File file_;
  Journal journal_;
  std::shared_ptr<const Overlay> memoOverlay_;
  bool writeMode_;
  std::string readOnlyReason_;
  std::string broken_;
  TableHeader h_;
  std::unique_ptr<BlockStore> blocks_;
  std::unique_ptr<MemoFile> memo_;
  bool hasBlobs_ = false;
  std::vector<uint16_t> chain_;
  std::vector<uint16_t> counts_;
  bool complete_ = false;
  bool headsFromCache_ = false;  // block headers are read through the block cache
  std::vector<uint16_t> back_, backCounts_;
  std::vector<uint32_t> backPrefix_;  // records in back_[0..i), counted from the end
  uint64_t frontRecords_ = 0, backRecords_ = 0;
  uint16_t nextFront_ = 0, nextBack_ = 0;
  std::vector<bool> seen_;
  bool advised_ = false;
  mutable std::vector<uint32_t> prefix_;
  mutable size_t prefixValid_ = 0;
  mutable size_t lastCi_ = 0;
  mutable Prepared scratch_;
  std::set<uint16_t> free_;
  bool batch_ = false;
  bool headerSaved_ = false;
  bool changed_ = false;
  uint16_t txnFileBlocks_ = 0;
};

// ---- Table ------------------------------------------------------------------------------------

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Table::~Table() {
  if (impl_) impl_->close();
}

std::unique_ptr<Table> Table::open(const std::string& path, OpenMode mode) {
  auto impl = std::make_unique<Impl>(path, mode == OpenMode::ReadWrite);
  impl->open();
  return std::unique_ptr<Table>(new Table(std::move(impl)));
}

std::unique_ptr<Table> Table::create(const std::string& path, const std::vector<FieldDef>& fields,
                                     const CreateOptions& options) {
  auto impl = std::make_unique<Impl>(path, true);
  impl->createFile(fields, options);
  return std::unique_ptr<Table>(new Table(std::move(impl)));
}

const std::string& Table::path() const { return impl_->path_; }
const std::vector<FieldDef>& Table::fields() const { return impl_->h_.fields; }

int Table::fieldIndex(std::string_view name) const {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto& fields = impl_->h_.fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i].name;
    if (f.size() == name.size() &&
        std::equal(f.begin(), f.end(), name.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
      return static_cast<int>(i);
  }
  return -1;
}

uint32_t Table::recordCount() const { return impl_->h_.recordCount; }
bool Table::isWritable() const { return impl_->readOnlyReason_.empty() && impl_->broken_.empty(); }
const std::string& Table::readOnlyReason() const {
  return impl_->broken_.empty() ? impl_->readOnlyReason_ : impl_->broken_;
}
int Table::fileVersionByte() const { return impl_->h_.versionByte; }
int Table::codePage() const { return impl_->h_.codePageNumber; }
int Table::blockSize() const { return static_cast<int>(impl_->h_.blockSize); }
bool Table::isKeyed() const { return impl_->h_.fileType == 0; }

Record Table::read(uint32_t seq) const {
  Record r;
  impl_->read(seq, r);
  return r;
}
void Table::read(uint32_t seq, Record& into) const { impl_->read(seq, into); }
void Table::append(const Record& record) { impl_->append(record); }
void Table::insert(uint32_t seq, const Record& record) { impl_->insert(seq, record); }
void Table::update(uint32_t seq, const Record& record) { impl_->update(seq, record); }
void Table::updateFields(uint32_t seq, const Record& record, const std::vector<bool>& which) {
  impl_->update(seq, record, &which);
}
void Table::remove(uint32_t seq) { impl_->remove(seq); }
void Table::rewrite(uint32_t from, const std::vector<bool>& read, const std::vector<bool>& write,
                    const std::function<void(uint32_t, Record&)>& visit) {
  impl_->rewrite(from, read, write, visit);
}
void Table::beginBatch() { impl_->beginBatch(); }
void Table::commit() { impl_->commit(); }
void Table::rollback() { impl_->rollback(); }
bool Table::inBatch() const { return impl_->batch_; }
void Table::validate(const Record& record) const { impl_->prepare(record); }

}  // namespace px
