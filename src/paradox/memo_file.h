// The blob file (.MB) that holds the texts of a table's memo and blob fields, in 4 KB blocks.
// New blobs are written in blocks of their own; freed blocks are marked free and reused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "paradox/block_store.h"
#include "paradox/file.h"
#include "paradox/journal.h"

namespace px {

class MemoFile {
 public:
  static constexpr uint32_t kBlock = 4096;

  MemoFile(std::string path, Journal& journal);
  const std::string& path() const { return path_; }
  // Reads see the file through this overlay (a reader of a table that could not be rolled back).
  void setOverlay(std::shared_ptr<const Overlay> overlay) { overlay_ = std::move(overlay); }
  bool exists() const;
  // Size for the journal at the start of a transaction (Journal::kNoFile when absent).
  uint64_t sizeForJournal();

  // The bytes of the blob that a field's tail points at.
  std::string read(uint32_t offsetField, uint32_t length);
  // Stores a blob; returns the offset field to put in the record.
  uint32_t write(const std::string& bytes, uint16_t modification);
  // Gives back the blocks of a stored blob.
  void release(uint32_t offsetField, uint32_t length);

  void trim() {
    if (store_) store_->trim();
  }
  void beginTransaction();
  void flush();
  void sync();
  void discard();  // after a rollback: forget all cached state

 private:
  void openFile(bool create);
  void scanFree();
  [[noreturn]] void corrupt(const std::string& what) const;

  std::string path_;
  Journal& journal_;
  File file_;
  std::shared_ptr<const Overlay> overlay_;
  std::unique_ptr<BlockStore> store_;
  uint32_t blockCount_ = 0;
  bool writable_ = false;
  bool scanned_ = false;
  std::vector<bool> free_;
};

}  // namespace px
