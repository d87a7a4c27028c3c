// The rollback journal of a table: before any bytes of the table file or of its memo file are
// overwritten or cut off, the bytes they replace are saved here and flushed.
//
// A journal belongs to one state of one table.  Its header names the table file (device and inode)
// and each saved range carries a checksum of the bytes the transaction was going to write there, so
// that recovery can tell whether the file beside the journal is the one the journal was made for:
// every saved range must hold either its saved (original) bytes or the bytes the interrupted
// transaction wrote.  A journal that does not match is never applied; it is set aside under
// another name and kept for the user.
//
// Layout: a header {magic "KOVAJNL3", u64 table size, u64 memo size (see kNoFile and kNoMemo),
// u64 device, u64 inode, u32 CRC-32C of the preceding 40 bytes}, then entries {u8 file, u8 kind,
// u64 offset, u16 range count, u32 payload length, per range {u16 start, u16 length, u32 CRC-32C
// of the new bytes}, the ranges' saved bytes, u32 CRC-32C of all before it in the entry}; ranges
// are relative to the offset and never cross a 512-byte boundary of the file, the unit a disk
// writes whole.  An entry whose CRC does not match ends the journal: it was torn by a crash before
// the file was touched for it.  All integers are little-endian.
//
// A region may be saved more than once in a transaction (once per write of it); the first save
// holds the original bytes, so recovery undoes the entries from the last to the first.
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

  // What the transaction does to a saved region, and so what recovery may find there.
  enum Kind : uint8_t {
    kWrite = 0,   // overwritten with known bytes (their checksums are saved)
    kHeader = 1,  // the table header: only its counters change
    kCut = 2,     // cut off the end of the file
  };

  explicit Journal(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  // Names the table file the journal belongs to.
  void bind(const File::Identity& table) { identity_ = table; }
  // Starts a transaction over files of these sizes.
  void begin(uint64_t tableSize, uint64_t memoSize);
  bool active() const { return active_; }
  struct Range {
    uint16_t start, length;
  };
  // Records the current bytes `old` of some ranges of the region that starts at offset, which the
  // transaction is about to overwrite with the same ranges of `now` (buffered until sync()).
  void saveRanges(uint8_t file, uint64_t offset, const uint8_t* old, const uint8_t* now,
                  const std::vector<Range>& ranges);
  // Records the current bytes of a header region or of a region about to be cut off.
  void save(uint8_t file, uint64_t offset, const void* data, uint32_t n, Kind kind);
  // Puts everything saved so far on disk, the journal's directory entry included.
  void sync();
  bool hasUnsynced() const { return !buffer_.empty(); }
  // Commits: removes the journal durably.  A transaction that saved nothing leaves no file.
  void finish();
  // Ends the transaction after a failure, keeping the journal file for recovery.
  void abandon();

  // ---- recovery ---------------------------------------------------------------------------------

  // What a journal found beside a table means for it.
  struct Plan {
    enum Kind {
      kNone,       // no journal file
      kEmpty,      // a journal with no complete header: the table was never touched for it
      kUnmatched,  // not made for this table (or not checkable): must never be applied
      kUndo,       // undoes an unfinished transaction: apply it
    } kind = kNone;
    std::string why;  // for kUnmatched
    uint64_t tableSize = 0, memoSize = kNoMemo;
    std::vector<uint8_t> undo;        // the journal's bytes, for apply()
    std::vector<Overlay::Patch> table, memo;  // the restored bytes (when asked for)
  };
  // Whether a file is present at journalPath (anything there counts).
  static bool present(const std::string& journalPath);
  // Reads the journal and checks it against the table file and the memo file at memoPath (empty
  // when the table has none).  With `patches`, also works out the bytes the files would hold once
  // rolled back, for reading them so without writing.  Writes nothing.
  static Plan plan(const std::string& journalPath, const File& table, const std::string& memoPath,
                   bool patches = false);
  // Applies an undo plan to the table and memo file and makes it durable.
  static void apply(const Plan& plan, File& table, const std::string& memoPath);
  // Renames the journal so that nothing uses it again; returns its new name.
  static std::string setAside(const std::string& journalPath);

 private:
  void flushBuffer();
  void startFile();
  void putEntryHead(uint8_t file, Kind kind, uint64_t offset, size_t ranges, uint32_t payload);
  std::string path_;
  File file_;
  File::Identity identity_{0, 0, 0};
  bool active_ = false;
  bool dirSynced_ = false;
  uint64_t written_ = 0;
  uint64_t tableSize_ = 0, memoSize_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace px
