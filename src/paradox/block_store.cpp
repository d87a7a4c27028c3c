#include "paradox/block_store.h"

#include <algorithm>
#include <cstring>

namespace px {
size_t gBlockCacheBytes = 16u << 20;

namespace {
constexpr size_t kWriteChunk = 1u << 20;
constexpr uint32_t kReadAhead = 64u << 10;
}  // namespace

BlockStore::BlockStore(File& file, Journal& journal, uint8_t fileId, uint64_t base, uint32_t blockSize)
    : file_(file),
      journal_(journal),
      fileId_(fileId),
      base_(base),
      blockSize_(blockSize),
      capacity_(std::max<size_t>(4, gBlockCacheBytes / blockSize)) {}

BlockStore::Slot& BlockStore::load(uint32_t index, bool fill) {
  if (last_ && lastIndex_ == index) return *last_;
  auto it = cache_.find(index);
  if (it == cache_.end()) {
    if (fill) {
      readAhead(index);
      it = cache_.find(index);
    } else {
      Slot slot;
      slot.data = newBuffer();
      std::memset(slot.data.get(), 0, blockSize_);
      it = cache_.emplace(index, std::move(slot)).first;
    }
  }
  lastIndex_ = index;
  last_ = &it->second;
  return it->second;
}

// Reads the block and the uncached blocks after it, up to 64 KB, in one read: table order mostly
// walks the file forwards.
void BlockStore::readAhead(uint32_t index) {
  const uint32_t most = std::max<uint32_t>(1, kReadAhead / blockSize_);
  uint32_t count = 1;
  while (count < most && !cache_.count(index + count)) ++count;
  std::vector<std::unique_ptr<uint8_t[]>> bufs(count);
  std::vector<std::pair<void*, size_t>> iov;
  for (auto& b : bufs) {
    b = newBuffer();
    iov.emplace_back(b.get(), blockSize_);
  }
  const size_t got = file_.readSomeAt(offsetOf(index), iov);
  if (got < blockSize_) file_.readAt(offsetOf(index), bufs[0].get(), blockSize_);  // a short read: says why
  for (uint32_t i = 0; i < count; ++i) {
    if (size_t{i + 1} * blockSize_ > got) {
      spare_.push_back(std::move(bufs[i]));
      continue;
    }
    Slot slot;
    slot.data = std::move(bufs[i]);
    cache_.emplace(index + i, std::move(slot));
  }
}

std::unique_ptr<uint8_t[]> BlockStore::newBuffer() {
  if (spare_.empty()) return std::unique_ptr<uint8_t[]>(new uint8_t[blockSize_]);
  auto b = std::move(spare_.back());
  spare_.pop_back();
  return b;
}

void BlockStore::dropAll() {
  for (auto& [index, slot] : cache_) {
    if (spare_.size() < capacity_) spare_.push_back(std::move(slot.data));
    if (slot.base && spare_.size() < capacity_) spare_.push_back(std::move(slot.base));
  }
  cache_.clear();
  last_ = nullptr;
}

void BlockStore::trim() {
  if (cache_.size() < capacity_) return;
  if (dirtyCount_ > 0) flush();
  dropAll();
}

const uint8_t* BlockStore::read(uint32_t index) { return load(index, true).data.get(); }

uint8_t* BlockStore::modify(uint32_t index, bool fresh) {
  const bool journaled = index < originalCount_;
  Slot& slot = load(index, !fresh || journaled);
  if (!slot.dirty) {
    if (journaled) {
      slot.base = newBuffer();
      std::memcpy(slot.base.get(), slot.data.get(), blockSize_);
    }
    slot.dirty = true;
    ++dirtyCount_;
  }
  if (fresh) std::memset(slot.data.get(), 0, blockSize_);
  return slot.data.get();
}

void BlockStore::preserve(uint32_t index) {
  if (index >= originalCount_) return;
  Slot& slot = load(index, true);
  const uint8_t* fileContent = slot.dirty && slot.base ? slot.base.get() : slot.data.get();
  journal_.save(fileId_, offsetOf(index), fileContent, blockSize_, Journal::kCut);
}

void BlockStore::beginTransaction(uint32_t originalCount) {
  originalCount_ = originalCount;
  unsynced_.clear();
}

// Ranges where the two blocks differ, in steps of eight bytes (a few unchanged bytes more in the
// journal cost less than comparing byte by byte).
std::vector<Journal::Range> BlockStore::changedRanges(const uint8_t* base, const uint8_t* data) const {
  std::vector<Journal::Range> ranges;
  auto mark = [&](uint32_t at, uint32_t n) {
    if (!ranges.empty() && ranges.back().start + ranges.back().length == at)
      ranges.back().length = static_cast<uint16_t>(ranges.back().length + n);
    else
      ranges.push_back({static_cast<uint16_t>(at), static_cast<uint16_t>(n)});
  };
  const uint32_t words = blockSize_ / 8;  // block sizes are whole kilobytes
  for (uint32_t w = 0; w < words; ++w) {
    uint64_t a, b;
    std::memcpy(&a, base + 8 * w, 8);
    std::memcpy(&b, data + 8 * w, 8);
    if (a != b) mark(8 * w, 8);
  }
  return ranges;
}

void BlockStore::flush() {
  if (dirtyCount_ == 0) return;
  std::vector<uint32_t> dirty;
  dirty.reserve(dirtyCount_);
  for (auto& [index, slot] : cache_)
    if (slot.dirty) dirty.push_back(index);
  std::sort(dirty.begin(), dirty.end());
  // A block written earlier in this transaction and not yet synced is about to be written again:
  // its earlier write goes to disk before the journal can name the next one, so that a power cut
  // loses at most the last write of any block.  Recovery then finds every saved range holding
  // either its saved bytes or the bytes written over them.
  bool rewrite = false;
  for (uint32_t index : dirty) {
    if (index >= unsynced_.size()) unsynced_.resize(index + 1, false);
    rewrite = rewrite || unsynced_[index];
  }
  if (rewrite) {
    file_.sync();
    std::fill(unsynced_.begin(), unsynced_.end(), false);
  }
  // First the journal: the bytes each write will overwrite.  Blocks that came back to their file
  // content need no write.
  std::vector<uint32_t> writes;
  writes.reserve(dirty.size());
  for (uint32_t index : dirty) {
    Slot& slot = cache_[index];
    if (slot.base) {
      auto ranges = changedRanges(slot.base.get(), slot.data.get());
      if (!ranges.empty()) {
        journal_.saveRanges(fileId_, offsetOf(index), slot.base.get(), slot.data.get(), ranges);
        writes.push_back(index);
      }
      spare_.push_back(std::move(slot.base));
    } else {
      writes.push_back(index);
    }
    slot.dirty = false;
  }
  dirtyCount_ = 0;
  journal_.sync();
  for (uint32_t index : writes) unsynced_[index] = true;
  // Then the blocks, runs of neighbours in one write each.
  std::vector<std::pair<const void*, size_t>> run;
  uint32_t runStart = 0;
  auto emit = [&] {
    if (run.empty()) return;
    file_.writeAt(offsetOf(runStart), run);
    // Start the disk on these blocks now, so that the commit's sync finds less left to write.
    file_.startWriteback(offsetOf(runStart), uint64_t{run.size()} * blockSize_);
    run.clear();
  };
  for (uint32_t index : writes) {
    if (run.empty() || index != runStart + run.size() || run.size() * blockSize_ >= kWriteChunk) {
      emit();
      runStart = index;
    }
    run.emplace_back(cache_[index].data.get(), blockSize_);
  }
  emit();
}

void BlockStore::discard() {
  dropAll();
  dirtyCount_ = 0;
}

}  // namespace px
