// The rollback journal of a table: before a region of the table file or of its memo file is first
// changed in a transaction, its original bytes are saved here; before the region is written, the
// checksums of the bytes about to be written are saved too; both reach the disk before the file
// is touched.
//
// A journal belongs to one state of one table.  Its header names the table file (device and inode),
// and recovery checks, 512-byte sector by sector (the unit a disk writes whole), that every saved
// region holds either its original bytes or bytes the interrupted transaction wrote there, so that
// it can tell whether the file beside the journal is the one the journal was made for.  A journal
// that does not match is never applied; it is set aside under another name and kept for the user.
//
// The file outlives its transactions: a commit marks the header finished and syncs it, and the
// next transaction writes over the file from the start.  Every transaction has its own salt, which
// seeds the checksums of its entries, so entries left over from an earlier transaction end the
// journal where they begin.
//
// Layout: a header {magic "KOVAJNL4", u64 table size, u64 memo size (see kNoFile and kNoMemo),
// u64 device, u64 inode, u64 salt, u32 state (1: a transaction is unfinished, 0: none), u32 CRC-32C
// of the preceding 52 bytes}, then entries {u8 file, u8 kind, u64 offset, u32 extent, u32 payload
// (0 or the extent), u16 writes; when there is a payload, the CRC-32C of each sector of it; for each
// write, the CRC-32C of each sector of the bytes written; u32 CRC-32C seeded with the salt of all
// before it in the entry; the payload}.  Sectors are the pieces of the region between 512-byte
// boundaries of the file.  An entry whose checksums do not match ends the journal: it was torn by
// a crash before the file was touched for it.  All integers are little-endian.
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

  // What an entry says of its region, and so what recovery may find there.
  enum Kind : uint8_t {
    kBlock = 0,    // the original bytes of a region the transaction writes
    kHeader = 1,   // the original table header: only its counters change
    kCut = 2,      // cut off the end of the file (with its bytes when none were saved before)
    kWritten = 3,  // the checksums of bytes about to be written over a saved region
  };

  explicit Journal(std::string path);
  const std::string& path() const { return path_; }

  // Names the table file the journal belongs to.
  void bind(const File::Identity& table) { identity_ = table; }
  // Starts a transaction over files of these sizes.
  void begin(uint64_t tableSize, uint64_t memoSize);
  bool active() const { return active_; }
  // Records the current bytes of a region (kBlock, kHeader, kCut), or with data == nullptr marks a
  // region whose bytes were saved before as cut off (kCut).  Buffered until sync().
  void save(uint8_t file, uint64_t offset, const void* data, uint32_t n, Kind kind);
  // Records which bytes are about to be written over a saved region.
  void noteWrite(uint8_t file, uint64_t offset, const void* data, uint32_t n);
  // Puts everything recorded so far on disk, the journal's directory entry included.
  void sync();
  // Commits: marks the journal finished, durably, and keeps the file for the next transaction.
  void finish();
  // Ends the transaction after a failure, keeping the journal file for recovery.
  void abandon();

  // ---- recovery ---------------------------------------------------------------------------------

  // What a journal found beside a table means for it.
  struct Plan {
    enum Kind {
      kNone,       // no journal file, or one whose transaction is finished
      kEmpty,      // a journal with no complete header: the table was never touched for it
      kUnmatched,  // not made for this table (or not checkable): must never be applied
      kUndo,       // undoes an unfinished transaction: apply it
    } kind = kNone;
    std::string why;  // for kUnmatched
    uint64_t tableSize = 0, memoSize = kNoMemo;
    std::vector<uint8_t> undo;        // the journal's bytes, for apply()
    std::vector<Overlay::Patch> table, memo;  // the restored bytes (when asked for)
  };
  // Whether something at journalPath may stand for an unfinished change: anything there but a
  // journal of this program whose transaction finished.
  static bool pending(const std::string& journalPath);
  // Reads the journal and checks it against the table file and the memo file at memoPath (empty
  // when the table has none).  With `patches`, also works out the bytes the files would hold once
  // rolled back, for reading them so without writing.  Writes nothing.
  static Plan plan(const std::string& journalPath, const File& table, const std::string& memoPath,
                   bool patches = false);
  // Applies an undo plan to the table and memo file and makes it durable.
  static void apply(const Plan& plan, File& table, const std::string& memoPath);
  // Marks the journal finished once the table no longer needs it (after an undo, or when its
  // header is torn), durably.  Needs write access to the journal only, not to its folder; when
  // even that is refused, removes it.
  static void markFinished(const std::string& journalPath);
  // Renames the journal so that nothing uses it again; returns its new name.
  static std::string setAside(const std::string& journalPath);

 private:
  void flushBuffer();
  void startFile();
  void putHeader(uint8_t* out, uint32_t state) const;
  void putEntry(uint8_t file, Kind kind, uint64_t offset, uint32_t extent, const void* payload, const void* written);
  std::string path_;
  File file_;
  File::Identity identity_{0, 0, 0};
  bool active_ = false;
  bool started_ = false;    // this transaction's header is in the file or the buffer
  bool dirSynced_ = false;  // the file's name is on disk
  uint64_t written_ = 0;
  uint64_t tableSize_ = 0, memoSize_ = 0;
  uint64_t salt_ = 0;
  std::vector<uint8_t> buffer_;
  std::vector<uint32_t> crcs_;
};

}  // namespace px
