// A Paradox table file (the .DB format under any extension) with its memo file (.MB).
//
// Records are addressed by their 1-based sequence number in table order.  Positional access does
// not scan the table: an index of the data blocks' record counts is built at open from the block
// headers alone.
//
// Changes are durable and atomic.  Before a block of the table or of its memo file is overwritten,
// its original content is saved in a rollback journal beside the table's real file (symbolic links
// resolved: "<real path>-journal") and flushed; removing the journal commits.  Outside a batch every
// change commits on its own before the call returns; inside a batch the changes commit together at
// commit().
//
// An unfinished change found at open is rolled back first, by a reader too when it may write the
// table and its folder; a reader that may not reads the table as the rollback would leave it.  A
// journal that was not made for this very file (the table was replaced since) is never applied: it
// is renamed aside and a notice says so (see notice.h).
//
// A table opened for writing holds an exclusive lock on its file; a read-only open holds a shared
// one and never writes, except to roll back an unfinished change.  Anything but a regular file is
// refused at once.  A table with more than one name (hard link), or whose header marks it
// write-protected, opens read-only.  A Table is not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "paradox/error.h"
#include "paradox/value.h"

namespace px {

enum class OpenMode { ReadOnly, ReadWrite };

struct CreateOptions {
  // File format: 3 (3.0), 4 (3.5), 5 (4.x), 6 (5.x) or 7 (7.x).  New tables are 4.x by default.
  int formatVersion = 5;
  int codePage = 1252;
  // Block size in KB (1 to 32); 0 chooses one that suits the record (at least 4).
  int blockSizeKB = 0;
};

class Table {
 public:
  // Opens an existing table.  Throws CorruptError for a file that is not a readable table,
  // LockedError when another program holds it, Error for anything else.  ReadWrite on a table
  // the engine cannot change still opens it; isWritable() then says false and writes throw
  // ReadOnlyError with the reason.
  static std::unique_ptr<Table> open(const std::string& path, OpenMode mode = OpenMode::ReadWrite);

  // Creates a new, empty table (replacing any file of that name) and returns it open for writing.
  static std::unique_ptr<Table> create(const std::string& path, const std::vector<FieldDef>& fields,
                                       const CreateOptions& options = {});

  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& path() const;
  const std::vector<FieldDef>& fields() const;
  // Index of the field with this name, case ignored (ASCII); -1 when there is none.
  int fieldIndex(std::string_view name) const;
  uint32_t recordCount() const;

  bool isWritable() const;
  // Why the table cannot be written (empty when it can).
  const std::string& readOnlyReason() const;
  int fileVersionByte() const;
  int codePage() const;
  int blockSize() const;  // in bytes
  bool isKeyed() const;

  // Reads record `seq` (1 to recordCount()).
  Record read(uint32_t seq) const;
  // The same into `into`, reusing its storage (cheaper when reading many records).
  void read(uint32_t seq, Record& into) const;

  // Adds a record at the end.  The record must have one value per field (empty values allowed).
  void append(const Record& record);
  // Inserts a record so that it becomes record `seq` (1 to recordCount() + 1).
  void insert(uint32_t seq, const Record& record);
  // Replaces record `seq`.  A record that would not change is left alone (nothing is written).
  void update(uint32_t seq, const Record& record);
  // Replaces only the fields of record `seq` whose flag in `which` is set (one flag per field);
  // the other values of `record` are ignored.
  void updateFields(uint32_t seq, const Record& record, const std::vector<bool>& which);
  // Deletes record `seq`.
  void remove(uint32_t seq);

  // Walks the records from `from` to the last in table order, inside the open batch.  For each,
  // the fields flagged in `read` are decoded into `values` (the other values are left as they
  // are) and visit(seq, values) is called; then the fields flagged in `write` are stored from
  // `values`, and the record is written only when its bytes change.  When `visit` throws, the walk
  // stops there with that record untouched and the batch still open; the records before it stay
  // changed.  Memo fields cannot be written this way.
  void rewrite(uint32_t from, const std::vector<bool>& read, const std::vector<bool>& write,
               const std::function<void(uint32_t seq, Record& values)>& visit);

  // Groups the following changes into one commit.  Batches do not nest.
  void beginBatch();
  // Makes the batch's changes durable; returns when they are on disk.
  void commit();
  // Undoes the batch's changes.
  void rollback();
  bool inBatch() const;

  // Checks that `record` could be stored (kinds, lengths, characters) without storing it.
  void validate(const Record& record) const;

  class Impl;

 private:
  explicit Table(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace px
