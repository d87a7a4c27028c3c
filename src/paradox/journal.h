// The rollback journal of a table: before any bytes of the table file or of its memo file are
// overwritten or cut off, the bytes they replace are saved here and flushed.
//
// Layout: a header {magic "KOVAJNL2", u64 table size, u64 memo size (see kNoFile and kNoMemo),
// u32 CRC-32C of the preceding 24 bytes}, then entries {u8 file, u64 offset, u16 range count,
// u32 payload length, per range {u16 start, u16 length}, the ranges' bytes, u32 CRC-32C of all
// before it in the entry}; the ranges are relative to the offset.  An entry whose CRC does not match
// ends the journal: it was torn by a crash before the file was touched for it.
//
// A region may be saved more than once in a transaction (once per write of it); the first save
// holds the original bytes, so recovery applies the entries from the last to the first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paradox/file.h"

namespace px {

class Journal {
 public:
  static constexpr uint8_t kTableFile = 0;
  static constexpr uint8_t kMemoFile = 1;
  static constexpr uint64_t kNoFile = ~uint64_t{0};       // the memo file did not exist
  static constexpr uint64_t kNoMemo = ~uint64_t{0} - 1;  // the table has no memo file to restore

  explicit Journal(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  // Starts a transaction over files of these sizes.
  void begin(uint64_t tableSize, uint64_t memoSize);
  bool active() const { return active_; }
  struct Range {
    uint16_t start, length;
  };
  // Records the current bytes of a region (buffered until sync()).
  void save(uint8_t file, uint64_t offset, const void* data, uint32_t n);
  // Records the current bytes of some ranges of the region that starts at offset.
  void saveRanges(uint8_t file, uint64_t offset, const uint8_t* data, const std::vector<Range>& ranges);
  // Puts everything saved so far on disk, the journal's directory entry included.
  void sync();
  bool hasUnsynced() const { return !buffer_.empty(); }
  // Commits: removes the journal durably.  A transaction that saved nothing leaves no file.
  void finish();
  // Ends the transaction after a failure, keeping the journal file for recover().
  void abandon();

  // Restores the table (and memo file, when memoPath is not empty) from the journal at
  // journalPath, then removes the journal.  Does nothing when there is no journal file.
  static void recover(const std::string& journalPath, File& table, const std::string& memoPath);

 private:
  void flushBuffer();
  std::string path_;
  File file_;
  bool active_ = false;
  bool dirSynced_ = false;
  uint64_t written_ = 0;
  uint64_t tableSize_ = 0, memoSize_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace px
