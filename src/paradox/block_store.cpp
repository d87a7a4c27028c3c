#include "paradox/block_store.h"

#include <algorithm>
#include <cstring>

namespace px {
namespace {
constexpr size_t kCacheBytes = 16u << 20;
constexpr size_t kWriteChunk = 1u << 20;
}  // namespace

BlockStore::BlockStore(File& file, Journal& journal, uint8_t fileId, uint64_t base, uint32_t blockSize)
    : file_(file),
      journal_(journal),
      fileId_(fileId),
      base_(base),
      blockSize_(blockSize),
      capacity_(std::max<size_t>(16, kCacheBytes / blockSize)) {}

BlockStore::Slot& BlockStore::load(uint32_t index, bool fill) {
  if (last_ && lastIndex_ == index) return *last_;
  auto it = cache_.find(index);
  if (it != cache_.end()) {
    lastIndex_ = index;
    last_ = &it->second;
    return it->second;
  }
  Slot slot;
  slot.data.reset(new uint8_t[blockSize_]);
  if (fill)
    file_.readAt(offsetOf(index), slot.data.get(), blockSize_);
  else
    std::memset(slot.data.get(), 0, blockSize_);
  last_ = &cache_.emplace(index, std::move(slot)).first->second;
  lastIndex_ = index;
  return *last_;
}

void BlockStore::trim() {
  if (cache_.size() < capacity_) return;
  if (dirtyCount_ > 0) flush();
  cache_.clear();
  last_ = nullptr;
}

const uint8_t* BlockStore::read(uint32_t index) { return load(index, true).data.get(); }

void BlockStore::journalOriginal(uint32_t index, const uint8_t* data) {
  if (index >= originalCount_ || journaled_[index]) return;
  journal_.save(fileId_, offsetOf(index), data, blockSize_);
  journaled_[index] = true;
}

uint8_t* BlockStore::modify(uint32_t index, bool fresh) {
  bool needOriginal = index < originalCount_ && !journaled_[index];
  Slot& slot = load(index, !fresh || needOriginal);
  if (needOriginal) {
    // A cached block may already differ from the file only if it was journaled, so the cached
    // bytes here are the original ones.
    journalOriginal(index, slot.data.get());
    if (fresh) std::memset(slot.data.get(), 0, blockSize_);
  } else if (fresh) {
    std::memset(slot.data.get(), 0, blockSize_);
  }
  if (!slot.dirty) {
    slot.dirty = true;
    ++dirtyCount_;
  }
  return slot.data.get();
}

void BlockStore::preserve(uint32_t index) {
  if (index >= originalCount_ || journaled_[index]) return;
  auto it = cache_.find(index);
  if (it != cache_.end()) {
    journalOriginal(index, it->second.data.get());
  } else {
    std::unique_ptr<uint8_t[]> tmp(new uint8_t[blockSize_]);
    file_.readAt(offsetOf(index), tmp.get(), blockSize_);
    journalOriginal(index, tmp.get());
  }
}

void BlockStore::beginTransaction(uint32_t originalCount) {
  originalCount_ = originalCount;
  journaled_.assign(originalCount, false);
}

void BlockStore::flush() {
  if (dirtyCount_ == 0) return;
  journal_.sync();
  std::vector<uint32_t> dirty;
  dirty.reserve(dirtyCount_);
  for (auto& [index, slot] : cache_)
    if (slot.dirty) dirty.push_back(index);
  std::sort(dirty.begin(), dirty.end());
  // Runs of neighbouring blocks go out in one write each.
  std::vector<uint8_t> run;
  run.reserve(std::min<size_t>(kWriteChunk, dirty.size() * blockSize_));
  uint32_t runStart = 0;
  auto emit = [&] {
    if (!run.empty()) file_.writeAt(offsetOf(runStart), run.data(), run.size());
    run.clear();
  };
  for (size_t i = 0; i < dirty.size(); ++i) {
    uint32_t index = dirty[i];
    if (run.empty() || index != runStart + run.size() / blockSize_ || run.size() >= kWriteChunk) {
      emit();
      runStart = index;
    }
    Slot& slot = cache_[index];
    run.insert(run.end(), slot.data.get(), slot.data.get() + blockSize_);
    slot.dirty = false;
  }
  emit();
  dirtyCount_ = 0;
}

void BlockStore::discard() {
  cache_.clear();
  last_ = nullptr;
  dirtyCount_ = 0;
}

}  // namespace px
