// Fixed-size blocks of a file, read through a bounded cache and changed under the journal.  A
// block that existed when the transaction began has its file content saved in the journal when it
// is first changed; when changed blocks are written out, the checksums of what they write go to
// the journal, and the journal to the disk, first.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "paradox/file.h"
#include "paradox/journal.h"

namespace px {

// Bytes of blocks a store caches before it writes changes out and starts afresh.  Tests make it
// small so that transactions write out blocks, and change them again, before they commit.
extern size_t gBlockCacheBytes;

class BlockStore {
 public:
  // Block i (0-based) of `file` starts at base + i * blockSize.
  BlockStore(File& file, Journal& journal, uint8_t fileId, uint64_t base, uint32_t blockSize);

  uint32_t blockSize() const { return blockSize_; }
  uint64_t offsetOf(uint32_t index) const { return base_ + uint64_t{index} * blockSize_; }

  const uint8_t* read(uint32_t index);
  // The block, ready to be changed in place.  `fresh` blocks start zero-filled.
  uint8_t* modify(uint32_t index, bool fresh = false);
  // Saves the original of a block that is about to be cut off the end of the file.
  void preserve(uint32_t index);

  // Starts a transaction in which blocks below `originalCount` are journaled when changed.
  void beginTransaction(uint32_t originalCount);
  // Writes every changed block to the file (after syncing the journal).
  void flush();
  bool hasChanges() const { return dirtyCount_ > 0; }
  // Writes out and forgets cached blocks when the cache is over its size.  Pointers returned
  // earlier become invalid; nothing else invalidates them.
  void trim();
  // Forgets every cached block, changed or not.
  void discard();

 private:
  struct Slot {
    std::unique_ptr<uint8_t[]> data;
    bool dirty = false;
  };
  Slot& load(uint32_t index, bool fill);
  void readAhead(uint32_t index);
  std::unique_ptr<uint8_t[]> newBuffer();
  void dropAll();
  // Saves the block's file content in the journal, once per transaction.
  void journalOriginal(uint32_t index, const uint8_t* content);

  File& file_;
  Journal& journal_;
  uint8_t fileId_;
  uint64_t base_;
  uint32_t blockSize_;
  uint32_t originalCount_ = 0;
  std::unordered_map<uint32_t, Slot> cache_;
  // The block asked for last: table order visits a block many times in a row.
  uint32_t lastIndex_ = 0;
  Slot* last_ = nullptr;
  size_t dirtyCount_ = 0;
  std::vector<bool> saved_;  // blocks whose original is in the journal
  std::vector<std::unique_ptr<uint8_t[]>> spare_;  // buffers of dropped blocks, for reuse
  size_t capacity_;  // blocks
};

}  // namespace px
