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
  for (auto& [index, slot] : cache_)
    if (spare_.size() < capacity_) spare_.push_back(std::move(slot.data));
  cache_.clear();
  last_ = nullptr;
}

void BlockStore::trim() {
  if (cache_.size() < capacity_) return;
  if (dirtyCount_ > 0) flush();
  dropAll();
}

const uint8_t* BlockStore::read(uint32_t index) { return load(index, true).data.get(); }

void BlockStore::journalOriginal(uint32_t index, const uint8_t* content) {
  if (index >= originalCount_) return;  // a new block: cutting the file back undoes it
  if (saved_.size() <= index) saved_.resize(std::max<size_t>(index + 1, saved_.size() * 2), false);
  if (saved_[index]) return;
  journal_.save(fileId_, offsetOf(index), content, blockSize_, Journal::kBlock);
  saved_[index] = true;
}

uint8_t* BlockStore::modify(uint32_t index, bool fresh) {
  const bool journaled = index < originalCount_;
  Slot& slot = load(index, !fresh || journaled);
  // A block not yet changed in this transaction holds its file content.
  if (journaled) journalOriginal(index, slot.data.get());
  if (!slot.dirty) {
    slot.dirty = true;
    ++dirtyCount_;
  }
  if (fresh) std::memset(slot.data.get(), 0, blockSize_);
  return slot.data.get();
}

void BlockStore::preserve(uint32_t index) {
  if (index >= originalCount_) return;
  journalOriginal(index, load(index, true).data.get());
  journal_.save(fileId_, offsetOf(index), nullptr, blockSize_, Journal::kCut);
}

void BlockStore::beginTransaction(uint32_t originalCount) {
  originalCount_ = originalCount;
  saved_.clear();
}

void BlockStore::flush() {
  if (dirtyCount_ == 0) return;
  std::vector<uint32_t> dirty;
  dirty.reserve(dirtyCount_);
  for (auto& [index, slot] : cache_)
    if (slot.dirty) dirty.push_back(index);
  std::sort(dirty.begin(), dirty.end());
  // First the journal: what each write of a saved block puts there, so that recovery can tell the
  // file the journal was made for, sector by sector, from any other.
  for (uint32_t index : dirty) {
    Slot& slot = cache_[index];
    if (index < originalCount_) journal_.noteWrite(fileId_, offsetOf(index), slot.data.get(), blockSize_);
    slot.dirty = false;
  }
  dirtyCount_ = 0;
  journal_.sync();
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
  for (uint32_t index : dirty) {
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
