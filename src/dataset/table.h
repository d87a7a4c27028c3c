// A table of the table store: a Paradox table named by its path, with a cursor on one record, the
// states browse, edit and insert, an edit buffer, bookmarks, the suspension of bound controls, and
// the data sources that hear its changes.
//
// Posting, appending and deleting are durable when the call returns, unless a batch is open
// (beginBatch): then the changes become durable together at commitBatch().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataset/datasource.h"
#include "dataset/error.h"
#include "dataset/field.h"
#include "dataset/schema.h"
#include "dataset/value.h"

namespace px {
class Table;
class ValueError;
}

namespace kova {

enum class DataSetState { Inactive, Browse, Edit, Insert };

// A saved position.  It names a record, not a place: inserts and deletes before the record move
// it along, and once its record is deleted (or the table closed) going to it is an error.
struct Bookmark {
  std::shared_ptr<uint32_t> seq;  // the record's sequence number now; 0 once it is gone
};

class Table {
 public:
  Table();
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // The path of the table, kept whole.  A relative path is looked up in the current directory
  // when the table opens.  Refused while the table is open, and for a path longer than the
  // system takes (see checkPathLength).
  void setTableName(const std::string& path);
  const std::string& tableName() const { return name_; }
  void setReadOnly(bool readOnly);
  bool readOnly() const { return readOnly_; }

  // Declares a field; refused while open.  With no declared fields, open() makes one for each
  // column of the table, with default settings.
  Field& addField(const FieldSpec& definition);
  void clearFields();
  const std::vector<std::unique_ptr<Field>>& fields() const { return fields_; }
  // Case ignored; throws DatasetError "Field '%s' not found".
  Field& fieldByName(const std::string& name) const;
  Field* findField(const std::string& name) const;

  // Opens the table, binds the fields by name and makes the first record current.  Does nothing on
  // an open table.  Binding failures: "Field '%s' not found", "Field '%s' is not of the expected
  // type"; engine failures pass through with the engine's message.
  void open();
  // Drops an unposted edit, commits an open batch and closes the file.  When the commit fails,
  // its changes are undone on disk, the table is closed all the same and the error is thrown.
  void close();
  bool active() const { return state_ != DataSetState::Inactive; }
  DataSetState state() const { return state_; }
  // False when opened read-only or when the engine cannot change the file.
  bool canModify() const;
  // Why the open table cannot be changed ("it was opened read-only", "it is a keyed table, and
  // keyed tables are read-only in KOVA", ...); empty when it can.
  std::string readOnlyReason() const;
  // The columns of the open table, as stored (empty when closed).
  std::vector<ColumnDef> columns() const;

  uint32_t recordCount() const;
  // 1-based position of the current record (0 on an empty table).  While inserting, the place the
  // new record will take.
  uint32_t recNo() const { return state_ == DataSetState::Insert ? insertAt_ : recno_; }
  // The position of the current stored record; none on an empty table or for a new record that
  // is not stored yet.
  std::optional<uint32_t> sequenceNumber() const {
    if (state_ == DataSetState::Insert || state_ == DataSetState::Inactive || recno_ == 0) return std::nullopt;
    return recno_;
  }
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool isEmpty() const { return recordCount() == 0 && state_ != DataSetState::Insert; }

  // Moves.  Each first ends an edit in progress: a changed record is posted, an unchanged one
  // dropped.  next() on the last record sets eof and stays; prior() on the first sets bof.
  void first();
  void next();
  void prior();
  void last();
  // Makes record `seq` (1 to recordCount()) current.
  void moveTo(uint32_t seq);

  // edit() on an empty table begins a new record instead (insert mode).
  void edit();
  // Begins a new record before the current one, or at the end.
  void insert();
  void append();
  void post();
  void cancel();
  // Deletes the current record (while inserting: drops the new one).
  void deleteRecord();
  // Adds a record at the end with `values` in the leading fields (an empty Value leaves a field
  // empty), stores it at once and makes it current.  Values the table cannot hold are refused
  // with FieldValueError, as by checkValues, and nothing is stored; inside a batch, so an import
  // can check and store each value in one go and roll the batch back at the first refusal.
  void appendRecord(const std::vector<Value>& values);
  // Checks that `values` (one per field, in the fields' order, as appendRecord takes them) could
  // be stored, without storing anything: each value must be of its field's kind, and the table
  // must be able to hold it (lengths, characters).  Throws FieldValueError naming the first field
  // that cannot take its value.
  void checkValues(const std::vector<Value>& values) const;
  // Whether the edit buffer holds changes not yet posted.
  bool modified() const { return modified_; }

  // None while editing, inserting or empty.  Going to or freeing none does nothing.
  std::optional<Bookmark> getBookmark() const;
  void gotoBookmark(const std::optional<Bookmark>& bookmark);
  void freeBookmark(std::optional<Bookmark>& bookmark) { bookmark.reset(); }

  // Nested suspension of the bound controls: while suspended no notice goes out; the last resume
  // sends one DataSetChanged (and a StateChanged when the state differs from the state at the
  // first suspension).
  void disableControls();
  void enableControls();
  bool controlsDisabled() const { return disabled_ > 0; }

  // Groups the following posts, appends and deletes into one durable commit.
  // Walks the records from `from` to the last in table order, without moving the cursor and
  // without notices: `visit` gets each record's values (one per column; only the columns of the
  // fields in `reads` are filled in) and may change the values of the fields in `writes`, which
  // are then stored where they changed.  Runs inside the open batch (or one of its own).  The
  // table must be in browse state.  When `visit` throws, the walk stops there with that record
  // untouched and the error passes on; the records before it stay changed.
  void rewriteRecords(uint32_t from, const std::vector<const Field*>& reads, const std::vector<const Field*>& writes,
                      const std::function<void(uint32_t seq, Record& values)>& visit);

  void beginBatch();
  void commitBatch();
  void rollbackBatch();

  // The record the fields show: the edit buffer while editing or inserting.
  const Record& activeRecord() const;

  // Rows as a grid shows them, read without moving the cursor.  Displayed row n (1 to rowCount())
  // is stored record n, except that the record being edited shows its pending values and a new
  // record that is not stored yet stands at the place it will take (recNo()), the stored records
  // from there on one row further down.  Values are indexed by column (Field::column()).  Rows
  // are read by position from the table and a few are kept, so painting a screen of rows anywhere
  // in a large table reads each row once.  The reference holds until the next row read or change.
  uint32_t rowCount() const;
  const Record& rowValues(uint32_t row) const;

 private:
  friend class Field;
  friend class DataSource;
  void attach(DataSource* source);
  void detach(DataSource* source);
  void notify(DataEvent event, const Field* field = nullptr);
  void setFieldValue(const Field& field, Value value);
  void setFieldNumber(const Field& field, double value);  // the same without building a Value
  Value& editSlot(const Field& field);
  void fieldWasSet(const Field& field);
  void checkActive() const;
  void checkModifiable() const;
  void checkBrowseMode();
  void loadCurrent();
  void bind();
  void addFieldUnchecked(const FieldSpec& definition);
  Record emptyRecord() const;
  Record recordOf(const std::vector<Value>& values) const;
  // Throws FieldValueError for the field of `record` that the engine refused (`error`).
  [[noreturn]] void refuseValues(const Record& record, const px::ValueError& error) const;
  const Record& storedRow(uint32_t seq) const;
  void forgetRows() const;

  std::string name_;
  bool readOnly_ = false;
  std::vector<std::unique_ptr<Field>> fields_;
  bool defaultFields_ = false;
  std::unique_ptr<px::Table> engine_;
  DataSetState state_ = DataSetState::Inactive;
  uint32_t recno_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  Record current_;
  Record buffer_;
  bool modified_ = false;
  std::vector<bool> changed_;  // edit mode: the fields set since the edit began
  uint32_t insertAt_ = 0;  // insert mode: the seq the new record takes (count + 1 to append)
  std::vector<DataSource*> sources_;
  struct CachedRow {
    uint32_t seq = 0;  // 0: free
    Record values;
  };
  mutable std::vector<CachedRow> rows_;  // stored records, direct-mapped by sequence number
  // Live bookmarks, kept up to date as records are inserted and deleted.
  mutable std::vector<std::weak_ptr<uint32_t>> marks_;
  void shiftMarks(uint32_t from, int by);  // records from `from` on moved by `by`
  void dropMarks(uint32_t seq);             // every bookmark, or the one record `seq`, is gone
  void checkSettable(const Field& field, const Value& value) const;
  int disabled_ = 0;
  DataSetState stateAtDisable_ = DataSetState::Inactive;
};

}  // namespace kova
