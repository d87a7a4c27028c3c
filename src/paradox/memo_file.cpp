/*
 * Stores the bytes of memo and blob fields in 4096-byte blocks, with block 0 as the file's header;
 * the first byte of a block says what it holds: 2 starts a run that holds one blob, 3 holds small
 * slots, and 4 is free. openFile opens the file lazily on the first read or write. When a write
 * finds no file, openFile creates one with just a header block. Every block is read and changed
 * through a BlockStore tied to the journal. scanFree fills the free map once per open, and write
 * then reuses the first run of free blocks that is long enough. discard drops everything cached,
 * so the next call reopens the file from disk.
 */
#include "paradox/memo_file.h"

#include <cstring>

#include "paradox/endian.h"
#include "paradox/error.h"

namespace px {
namespace {

// The offset field keeps the byte offset of a block above its low byte, so start * kBlock + 0xFF
// must fit in 32 bits: 0xFFFFFF00 / 4096 gives 1048575 blocks at most.
constexpr uint32_t kMaxBlocks = 0xFFFFFF00u / MemoFile::kBlock;

}  // namespace

MemoFile::MemoFile(std::string path, Journal& journal) : path_(std::move(path)), journal_(journal) {}

bool MemoFile::exists() const { return file_.isOpen() || File::exists(path_); }

void MemoFile::corrupt(const std::string& what) const {
  throw CorruptError("The memo file " + path_ + " is damaged: " + what);
}

void MemoFile::openFile(bool create) {
  // A file opened for reading only is closed and reopened when a write needs it.
  if (file_.isOpen() && (writable_ || !create)) return;
  if (file_.isOpen()) discard();  // opened for reading earlier; reopen for writing
  if (!File::exists(path_)) {
    if (!create) throw CorruptError("The memo file " + path_ + " is missing");
    file_ = File(path_, File::Mode::Create);
    writable_ = true;
    store_ = std::make_unique<BlockStore>(file_, journal_, Journal::kMemoFile, 0, kBlock);
    store_->beginTransaction(0);
    uint8_t* h = store_->modify(0, true);
    put16(h + 1, 1);
    static const uint8_t kSignature[] = {0x82, 0x73, 0x02, 0x00, 0x29, 0x00};
    std::memcpy(h + 5, kSignature, sizeof kSignature);
    put16(h + 0x0B, 0x1000);
    put16(h + 0x0D, 0x1000);
    h[0x10] = 0x10;
    put16(h + 0x11, 0x40);
    put16(h + 0x13, 0x800);
    // The new file is one block, with nothing free, and is already marked scanned, so scanFree
    // never reads it.
    blockCount_ = 1;
    scanned_ = true;
    free_.assign(1, false);
    return;
  }
  // Writers reach here inside a transaction whose journal already knows the file's size.
  writable_ = create;
  file_ = File(path_, create ? File::Mode::ReadWrite : File::Mode::Read);
  if (overlay_) file_.setOverlay(overlay_);
  uint64_t size = file_.size();
  if (size < kBlock) corrupt("it is shorter than its header");
  // A partial block at the end is ignored. For example, a file of 10000 bytes counts as 2 blocks.
  blockCount_ = static_cast<uint32_t>(std::min<uint64_t>(size / kBlock, kMaxBlocks));
  store_ = std::make_unique<BlockStore>(file_, journal_, Journal::kMemoFile, 0, kBlock);
  // The store learns the block count only when the journal has a transaction open.
  store_->beginTransaction(journal_.active() ? blockCount_ : 0);
  if (store_->read(0)[0] != 0) corrupt("its header is not a memo file header");
}

uint64_t MemoFile::sizeForJournal() {
  // An open file reports its block count and not its size on disk, so any trailing partial block
  // is left out.
  if (file_.isOpen()) return uint64_t{blockCount_} * kBlock;
  if (!File::exists(path_)) return Journal::kNoFile;
  File probe(path_, File::Mode::Read);
  return probe.size();
}

std::string MemoFile::read(uint32_t offsetField, uint32_t length) {
  openFile(false);
  // For example, the field 0x20FF gives block 2 and index 0xFF. A field such as 0x2100, which is
  // not on a block boundary, is refused.
  const uint32_t block = (offsetField & 0xFFFFFF00u) / kBlock;
  const uint32_t index = offsetField & 0xFF;
  if ((offsetField & 0xFFFFFF00u) % kBlock != 0 || block == 0 || block >= blockCount_)
    corrupt("a memo points outside the file");
  const uint8_t* b = store_->read(block);
  std::string out;
  if (index == 0xFF) {
    if (b[0] != 2) corrupt("a memo points at a block that holds no memo");
    uint32_t span = get16(b + 1);
    uint32_t stored = get32(b + 3);
    // The span must lie inside the file, the stored length plus its 9-byte lead must fit the span,
    // and the requested length may not exceed the stored length.
    if (span == 0 || block + span > blockCount_ || stored + 9ull > uint64_t{span} * kBlock || length > stored)
      corrupt("a memo's length does not match its blocks");
    out.resize(length);
    uint32_t done = 0, pos = 9, at = block;
    while (done < length) {
      const uint8_t* data = store_->read(at);
      // The first block's data starts at byte 9, and each later block's data starts at byte 0.
      uint32_t n = std::min(length - done, kBlock - pos);
      std::memcpy(out.data() + done, data + pos, n);
      done += n;
      pos = 0;
      ++at;
    }
    return out;
  }
  if (b[0] != 3 || index >= 64) corrupt("a memo points at an invalid slot");
  // A slot table of 64 five-byte entries starts at byte 12. An entry's first byte times 16 gives
  // where its text starts.
  const uint8_t* entry = b + 12 + 5 * index;
  uint32_t start = uint32_t{entry[0]} * 16;
  if (start < 0x150 || start > kBlock || length > kBlock - start) corrupt("a memo slot lies outside its block");
  return std::string(reinterpret_cast<const char*>(b + start), length);
}

void MemoFile::scanFree() {
  if (scanned_) return;
  free_.assign(blockCount_, false);
  uint32_t at = 1;
  while (at < blockCount_) {
    const uint8_t* b = store_->read(at);
    if (b[0] == 2) {
      uint32_t span = get16(b + 1);
      // A span of 0 counts as 1, so the walk always moves forward.
      at += span == 0 ? 1 : span;
    } else {
      if (b[0] == 4) free_[at] = true;
      ++at;
    }
  }
  scanned_ = true;
}

uint32_t MemoFile::write(const std::string& bytes, uint16_t modification) {
  openFile(true);
  scanFree();
  // The block count covers the 9-byte lead and rounds up. For example, 5000 bytes need (5000 + 9 +
  // 4095) / 4096 = 2 blocks.
  const uint64_t need = (bytes.size() + 9 + kBlock - 1) / kBlock;
  if (need > 0xFFFF || blockCount_ + need > kMaxBlocks) throw ValueError("The memo is too large to store");
  const uint32_t span = static_cast<uint32_t>(need);
  // First run of free blocks long enough, else the end of the file.
  uint32_t start = blockCount_, run = 0;
  for (uint32_t i = 1; i < blockCount_; ++i) {
    run = free_[i] ? run + 1 : 0;
    if (run == span) {
      start = i + 1 - span;
      break;
    }
  }
  // This is reached only when no free run was found, so start is the old end of the file.
  if (start + span > blockCount_) {
    blockCount_ = start + span;
    free_.resize(blockCount_, false);
  }
  for (uint32_t i = 0; i < span; ++i) {
    uint8_t* b = store_->modify(start + i, true);
    free_[start + i] = false;
    uint32_t pos = i == 0 ? 9 : 0;
    // Block i holds the bytes that start at i * 4096 - 9. For 5000 bytes, block 0 takes 4087 of
    // them and block 1 takes the last 913.
    uint64_t from = i == 0 ? 0 : uint64_t{i} * kBlock - 9;
    if (from < bytes.size()) {
      size_t n = std::min<size_t>(bytes.size() - from, kBlock - pos);
      std::memcpy(b + pos, bytes.data() + from, n);
    }
    if (i == 0) {
      b[0] = 2;
      put16(b + 1, span);
      put32(b + 3, static_cast<uint32_t>(bytes.size()));
      put16(b + 7, modification);
    }
  }
  // The index 0xFF marks a blob that has blocks of its own.
  return start * kBlock + 0xFF;
}

void MemoFile::release(uint32_t offsetField, uint32_t length) {
  if (!File::exists(path_)) return;
  openFile(true);
  scanFree();
  const uint32_t block = (offsetField & 0xFFFFFF00u) / kBlock;
  const uint32_t index = offsetField & 0xFF;
  // An offset outside the file is ignored rather than reported.
  if (block == 0 || block >= blockCount_) return;
  const uint8_t* b = store_->read(block);
  if (index == 0xFF && b[0] == 2) {
    // The span is clamped to the end of the file. Each of its blocks becomes a free block with a
    // span of 1.
    uint32_t span = std::min<uint32_t>(get16(b + 1), blockCount_ - block);
    for (uint32_t i = 0; i < span; ++i) {
      uint8_t* fb = store_->modify(block + i, true);
      fb[0] = 4;
      put16(fb + 1, 1);
      free_[block + i] = true;
    }
  } else if (b[0] == 3 && index < 64) {
    uint8_t* sb = store_->modify(block);
    std::memset(sb + 12 + 5 * index, 0, 5);
    bool empty = true;
    for (int i = 0; i < 64; ++i)
      if (sb[12 + 5 * i] != 0) empty = false;
    // A slot block is freed whole only when all 64 of its entries are zero.
    if (empty) {
      std::memset(sb, 0, kBlock);
      sb[0] = 4;
      put16(sb + 1, 1);
      free_[block] = true;
    }
  }
  (void)length;
}

void MemoFile::beginTransaction() {
  if (store_) store_->beginTransaction(blockCount_);
}

void MemoFile::flush() {
  if (store_) store_->flush();
}

void MemoFile::sync() {
  if (file_.isOpen()) file_.sync();
}

void MemoFile::discard() {
  // Everything derived from the file is dropped, so the next read or write reopens the file from
  // disk.
  store_.reset();
  file_.close();
  writable_ = false;
  blockCount_ = 0;
  scanned_ = false;
  free_.clear();
}

}  // namespace px
