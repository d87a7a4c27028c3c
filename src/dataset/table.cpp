/*
 * Implements the cursor-based table over the px engine. A Table owns the engine object only while
 * open, binds its Field objects to engine columns by name, and moves between the Inactive, Browse,
 * Edit and Insert states, staging edits in buffer_ until post writes them. Grid reads go through a
 * small direct-mapped row cache, which every write empties first. Bookmarks are shared counters
 * that the table shifts or zeroes on inserts, deletes, rollbacks and close. Notices travel from
 * Table::notify to each DataSource and on to its DataLinks; disableControls holds them all back
 * until the matching enableControls.
 */
#include "dataset/table.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "dataset/path.h"
#include "paradox/table.h"

namespace kova {
namespace {

// A row goes to slot seq % 128, so rows 128 apart, such as 5 and 133, share a slot and evict each
// other.
constexpr size_t kCachedRows = 128;  // more than a screen of a grid, so a repaint reads nothing

// Folds only ASCII A to Z, so other bytes, including multi-byte UTF-8 letters, must match exactly.
// The size test comes first, so std::equal never reads past the end of b.
bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// A null fits every field and Other takes anything. For example, an Integer value is refused for a
// Float field, which wants Number.
bool fitsKind(FieldKind kind, const Value& v) {
  using K = Value::Kind;
  if (v.isNull()) return true;
  switch (kind) {
    case FieldKind::Date: return v.kind() == K::Date;
    case FieldKind::String:
    case FieldKind::Memo: return v.kind() == K::Text;
    case FieldKind::Boolean: return v.kind() == K::Logical;
    case FieldKind::Currency:
    case FieldKind::Float: return v.kind() == K::Number;
    case FieldKind::Integer: return v.kind() == K::Integer;
    case FieldKind::Other: return true;
  }
  return false;
}

// The word used in FieldValueError messages; any kind not listed here is reported as binary.
std::string kindName(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Text: return "text";
    case Value::Kind::Number: return "number";
    case Value::Kind::Integer: return "integer";
    case Value::Kind::Logical: return "logical";
    case Value::Kind::Date: return "date";
    case Value::Kind::Time: return "time";
    case Value::Kind::Timestamp: return "timestamp";
    default: return "binary";
  }
}

// Checked at bind time. String needs an Alpha column of exactly the declared size, unless the
// declared size is 0. Currency and Float each accept either Money or Number, and Integer accepts
// Short, Long or AutoIncrement.
bool typeFits(const FieldSpec& definition, const px::FieldDef& def) {
  using T = px::FieldType;
  switch (definition.kind) {
    case FieldKind::Date: return def.type == T::Date;
    case FieldKind::String: return def.type == T::Alpha && (definition.size == 0 || def.size == definition.size);
    case FieldKind::Boolean: return def.type == T::Logical;
    case FieldKind::Currency:
    case FieldKind::Float: return def.type == T::Money || def.type == T::Number;
    case FieldKind::Memo: return def.type == T::Memo || def.type == T::FormattedMemo;
    case FieldKind::Integer: return def.type == T::Short || def.type == T::Long || def.type == T::AutoIncrement;
    case FieldKind::Other: return true;
  }
  return false;
}

// The field settings used when no fields were declared. Only Alpha carries its size over; any
// column type not listed becomes Other.
FieldSpec defaultSpec(const px::FieldDef& def) {
  using T = px::FieldType;
  FieldSpec definition;
  definition.name = def.name;
  switch (def.type) {
    case T::Alpha: definition.kind = FieldKind::String; definition.size = def.size; break;
    case T::Date: definition.kind = FieldKind::Date; break;
    case T::Short:
    case T::Long:
    case T::AutoIncrement: definition.kind = FieldKind::Integer; break;
    case T::Money: definition.kind = FieldKind::Currency; break;
    case T::Number: definition.kind = FieldKind::Float; break;
    case T::Logical: definition.kind = FieldKind::Boolean; break;
    case T::Memo:
    case T::FormattedMemo: definition.kind = FieldKind::Memo; break;
    default: definition.kind = FieldKind::Other; break;
  }
  return definition;
}

}  // namespace

// Matches px::IoError and any class derived from it, since dynamic_cast succeeds on derived types.
bool isStorageError(const std::exception& e) { return dynamic_cast<const px::IoError*>(&e) != nullptr; }

Table::Table() = default;

// Sources are cut loose first so that none keeps pointing at a destroyed table. Any error from
// close(), such as a failed commit, is swallowed because an exception leaving a destructor would
// terminate the program.
Table::~Table() {
  for (DataSource* s : sources_) s->table_ = nullptr;
  try {
    close();
  } catch (...) {
  }
}

void Table::setTableName(const std::string& path) {
  if (active()) throw DatasetError("Cannot perform this operation on an open dataset");
  checkPathLength(path);
  name_ = path;
}

void Table::setReadOnly(bool readOnly) {
  if (active()) throw DatasetError("Cannot perform this operation on an open dataset");
  readOnly_ = readOnly;
}

// The third argument is the field's position in fields_, the same order recordOf and checkValues
// use to pair values with fields.
Field& Table::addField(const FieldSpec& definition) {
  if (active()) throw DatasetError("Cannot perform this operation on an open dataset");
  fields_.push_back(std::unique_ptr<Field>(new Field(this, definition, static_cast<int>(fields_.size()))));
  return *fields_.back();
}

void Table::clearFields() {
  if (active()) throw DatasetError("Cannot perform this operation on an open dataset");
  fields_.clear();
}

Field* Table::findField(const std::string& name) const {
  for (const auto& f : fields_)
    if (sameNameIgnoringCase(f->name(), name)) return f.get();
  return nullptr;
}

Field& Table::fieldByName(const std::string& name) const {
  if (Field* f = findField(name)) return *f;
  throw DatasetError("Field '" + name + "' not found");
}

// Runs right after the engine opens, while the state is still Inactive. With no declared fields,
// one default field is made per column and flagged so close() removes them again. Each field then
// looks up its column by name, and the column's type must fit; otherwise a DatasetError stops the
// binding and open() undoes it.
void Table::bind() {
  const auto& defs = engine_->fields();
  if (fields_.empty()) {
    defaultFields_ = true;
    for (const auto& def : defs) addFieldUnchecked(defaultSpec(def));
  }
  for (auto& f : fields_) {
    int column = engine_->fieldIndex(f->name());
    if (column < 0) throw DatasetError("Field '" + f->name() + "' not found");
    if (!typeFits(f->spec_, defs[static_cast<size_t>(column)]))
      throw DatasetError("Field '" + f->name() + "' is not of the expected type");
    f->column_ = column;
  }
}

void Table::addFieldUnchecked(const FieldSpec& definition) {
  fields_.push_back(std::unique_ptr<Field>(new Field(this, definition, static_cast<int>(fields_.size()))));
}

void Table::open() {
  if (active()) return;
  // Rows cached from an earlier opening must not be served for this file.
  forgetRows();
  engine_ = px::Table::open(name_, readOnly_ ? px::OpenMode::ReadOnly : px::OpenMode::ReadWrite);
  try {
    bind();
  } catch (...) {
    engine_.reset();
    if (defaultFields_) fields_.clear();
    defaultFields_ = false;
    throw;
  }
  state_ = DataSetState::Browse;
  modified_ = false;
  const uint32_t count = engine_->recordCount();
  // The cursor starts on record 1 with bof set. An empty table gets recno 0 with both bof and eof
  // set.
  recno_ = count ? 1 : 0;
  bof_ = true;
  eof_ = count == 0;
  loadCurrent();
  notify(DataEvent::StateChanged);
  notify(DataEvent::DataSetChanged);
}

void Table::close() {
  if (!active()) return;
  // The table closes even when the commit fails: the engine (and with it the file's lock) goes
  // in every case, so that the table can be opened again; the commit's error follows.
  std::exception_ptr failure;
  if (engine_->inBatch()) {
    try {
      engine_->commit();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  state_ = DataSetState::Inactive;
  engine_.reset();
  forgetRows();
  // Zeroes every bookmark, so going to one saved before the close is an error.
  dropMarks(0);
  // Controls suspended when the table closed are attached again for its next opening.
  disabled_ = 0;
  current_.clear();
  buffer_.clear();
  modified_ = false;
  recno_ = 0;
  bof_ = eof_ = true;
  // Unbinds the columns, so a declared field no longer refers to any column of the closed file.
  for (auto& f : fields_) f->column_ = -1;
  if (defaultFields_) fields_.clear();
  defaultFields_ = false;
  notify(DataEvent::StateChanged);
  notify(DataEvent::DataSetChanged);
  // The commit's error is raised only after the state is reset and the notices are sent, so
  // controls already show the table closed.
  if (failure) std::rethrow_exception(failure);
}

// Maps stored columns back to ColumnDefs, the reverse of createTable. A memo's stored size minus
// 10 gives back the in-record size, for example 250 becomes 240.
std::vector<ColumnDef> Table::columns() const {
  std::vector<ColumnDef> out;
  if (!engine_) return out;
  for (const px::FieldDef& def : engine_->fields()) {
    using T = px::FieldType;
    // Starts as Alpha, so the Alpha case only needs to fill in the size.
    ColumnDef c{def.name, ColumnType::Alpha, 0};
    switch (def.type) {
      case T::Alpha: c.size = def.size; break;
      case T::Date: c.type = ColumnType::Date; break;
      case T::Short: c.type = ColumnType::Short; break;
      case T::Long: c.type = ColumnType::Long; break;
      case T::Money: c.type = ColumnType::Money; break;
      case T::Number: c.type = ColumnType::Number; break;
      case T::Logical: c.type = ColumnType::Logical; break;
      case T::Memo: c.type = ColumnType::Memo; c.size = def.size - 10; break;
      case T::FormattedMemo: c.type = ColumnType::FormattedMemo; c.size = def.size - 10; break;
      case T::AutoIncrement: c.type = ColumnType::AutoIncrement; break;
      default: continue;  // kinds a new table never has; a caller sees them through its fields
    }
    out.push_back(std::move(c));
  }
  return out;
}

bool Table::canModify() const { return active() && !readOnly_ && engine_->isWritable(); }

// Checks three things in order: not open, opened read-only, then the engine's own reason. An empty
// result means the table can be changed.
std::string Table::readOnlyReason() const {
  if (!active()) return "it is not open";
  if (readOnly_) return "it was opened read-only";
  if (engine_->isWritable()) return "";
  std::string why = engine_->readOnlyReason();
  if (engine_->isKeyed()) why += ", and keyed tables are read-only in KOVA";
  return why;
}

uint32_t Table::recordCount() const { return engine_ ? engine_->recordCount() : 0; }

// A record with one empty slot per engine column, or no slots while closed.
Record Table::emptyRecord() const { return Record(engine_ ? engine_->fields().size() : 0); }

void Table::loadCurrent() {
  // recno_ 0 means there is no current record, so current_ becomes an empty record instead of a
  // read.
  if (recno_)
    engine_->read(recno_, current_);  // reuses the record's storage
  else
    current_ = emptyRecord();
}

const Record& Table::activeRecord() const {
  return state_ == DataSetState::Edit || state_ == DataSetState::Insert ? buffer_ : current_;
}

void Table::checkActive() const {
  if (!active()) throw DatasetError("Cannot perform this operation on a closed dataset");
}

void Table::checkModifiable() const {
  checkActive();
  if (readOnly_) throw DatasetError("Cannot modify a read-only dataset");
  if (!engine_->isWritable()) throw DatasetError("Cannot modify a read-only dataset: " + engine_->readOnlyReason());
}

// Ends an edit before a move or a new record. UpdateRecord lets controls hand over pending text
// through the field setters, which sets modified_. The edit is then posted if anything changed and
// dropped otherwise. A post the engine refuses throws here, so the caller's move never happens.
void Table::checkBrowseMode() {
  checkActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
    notify(DataEvent::UpdateRecord);  // typed text still held by a control counts as a change
    if (modified_) post();
    else cancel();
  }
}

void Table::first() {
  checkBrowseMode();
  const uint32_t count = recordCount();
  recno_ = count ? 1 : 0;
  loadCurrent();
  bof_ = true;
  eof_ = count == 0;
  notify(DataEvent::Scrolled);
}

void Table::next() {
  checkBrowseMode();
  if (recno_ < recordCount()) {
    ++recno_;
    loadCurrent();
    bof_ = eof_ = false;
    notify(DataEvent::Scrolled);
  } else {
    // On the last record the cursor stays where it is; only eof is set, and no Scrolled notice
    // goes out.
    eof_ = true;
  }
}

void Table::prior() {
  checkBrowseMode();
  if (recno_ > 1) {
    --recno_;
    loadCurrent();
    bof_ = eof_ = false;
    notify(DataEvent::Scrolled);
  } else {
    bof_ = true;
  }
}

void Table::last() {
  checkBrowseMode();
  const uint32_t count = recordCount();
  recno_ = count;
  loadCurrent();
  // eof is set while standing on the last record itself, unlike next(), which sets it only after a
  // failed step.
  eof_ = true;
  bof_ = count == 0;
  notify(DataEvent::Scrolled);
}

void Table::moveTo(uint32_t seq) {
  checkBrowseMode();
  const uint32_t count = recordCount();
  if (count == 0) return;
  // Clamps the position, so 0 becomes 1 and 900 on a 500-record table becomes 500. Any edit has
  // already been ended, even when the table turns out to be empty.
  recno_ = std::clamp<uint32_t>(seq, 1, count);
  loadCurrent();
  bof_ = eof_ = false;
  notify(DataEvent::Scrolled);
}

void Table::edit() {
  checkActive();
  // Calling edit() while already editing or inserting does nothing.
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
  checkModifiable();
  if (recordCount() == 0) {
    append();
    return;
  }
  buffer_ = current_;
  modified_ = false;
  // Every column starts unmarked, so post writes back only the columns set during this edit.
  changed_.assign(buffer_.size(), false);
  state_ = DataSetState::Edit;
  notify(DataEvent::StateChanged);
}

void Table::insert() {
  // Modifiability is checked before any pending edit is posted, so a refused insert leaves that
  // edit untouched.
  checkModifiable();
  checkBrowseMode();
  // The new record will take the current record's place, or place 1 on an empty table.
  insertAt_ = recno_ ? recno_ : 1;
  buffer_ = emptyRecord();
  modified_ = false;
  state_ = DataSetState::Insert;
  notify(DataEvent::StateChanged);
  notify(DataEvent::DataSetChanged);  // a new, blank row is current
}

void Table::append() {
  checkModifiable();
  checkBrowseMode();
  // A place past the last record tells post to append.
  insertAt_ = recordCount() + 1;
  buffer_ = emptyRecord();
  modified_ = false;
  state_ = DataSetState::Insert;
  notify(DataEvent::StateChanged);
  notify(DataEvent::DataSetChanged);  // a new, blank row is current
}

void Table::post() {
  checkActive();
  // UpdateRecord goes out first so that controls hand over typed text before anything is written.
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) notify(DataEvent::UpdateRecord);
  if (state_ == DataSetState::Edit) {
    forgetRows();
    try {
      engine_->updateFields(recno_, buffer_, changed_);  // only what the edit set
    } catch (const px::ValueError& e) {
      // refuseValues always throws, so a refused value leaves the state Edit and the buffer as
      // typed, ready to be corrected.
      refuseValues(buffer_, e);
    }
    // The posted values become the current record without a reread; the old values left in buffer_
    // are not used again.
    current_.swap(buffer_);
    state_ = DataSetState::Browse;
    modified_ = false;
    notify(DataEvent::StateChanged);
    notify(DataEvent::RecordChanged);
  } else if (state_ == DataSetState::Insert) {
    forgetRows();
    try {
      // A place past the end means append. Otherwise the record goes in at insertAt_, and
      // bookmarks from there on move down one, so inserting at 3 turns a bookmark on record 3 into
      // 4.
      if (insertAt_ > recordCount()) {
        engine_->append(buffer_);
      } else {
        engine_->insert(insertAt_, buffer_);
        shiftMarks(insertAt_, 1);
      }
    } catch (const px::ValueError& e) {
      refuseValues(buffer_, e);
    }
    recno_ = insertAt_;
    current_.swap(buffer_);
    bof_ = eof_ = false;
    state_ = DataSetState::Browse;
    modified_ = false;
    notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
  }
}

void Table::cancel() {
  // current_ was never touched by the edit, so it still holds the stored record. After an insert
  // the whole view changes, because the blank row goes away.
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  const bool inserting = state_ == DataSetState::Insert;
  state_ = DataSetState::Browse;
  modified_ = false;
  buffer_.clear();
  notify(DataEvent::StateChanged);
  notify(inserting ? DataEvent::DataSetChanged : DataEvent::RecordChanged);
}

void Table::deleteRecord() {
  checkActive();
  // While inserting, only the unsaved record is dropped; the file is not touched.
  if (state_ == DataSetState::Insert) {
    cancel();
    return;
  }
  checkModifiable();
  if (recordCount() == 0) throw DatasetError("Cannot perform this operation on an empty dataset");
  forgetRows();
  engine_->remove(recno_);
  // Bookmarks on the deleted record become 0 and later ones move up one, so deleting record 3
  // turns a bookmark on 4 into 3.
  dropMarks(recno_);
  shiftMarks(recno_ + 1, -1);
  const bool wasEditing = state_ == DataSetState::Edit;
  state_ = DataSetState::Browse;
  modified_ = false;
  buffer_.clear();
  const uint32_t count = recordCount();
  // The cursor keeps its position, which now holds the next record, and steps back only when the
  // last record was deleted.
  if (recno_ > count) recno_ = count;
  loadCurrent();
  // bof is set at position 1, or at 0 when the table is now empty.
  bof_ = recno_ <= 1;
  eof_ = count == 0;
  if (wasEditing) notify(DataEvent::StateChanged);
  notify(DataEvent::DataSetChanged);
}

Record Table::recordOf(const std::vector<Value>& values) const {
  Record record = emptyRecord();
  // values[i] goes to the column bound to the i-th field. Extra values or extra fields are
  // ignored, and columns without a value stay empty.
  for (size_t i = 0; i < values.size() && i < fields_.size(); ++i)
    record[static_cast<size_t>(fields_[i]->column_)] = values[i];
  return record;
}

// Runs two checks. The kind check names the first field whose value is of the wrong kind. The
// engine then validates the whole record, and refuseValues finds which field it refused.
void Table::checkValues(const std::vector<Value>& values) const {
  checkActive();
  for (size_t i = 0; i < values.size() && i < fields_.size(); ++i) {
    const Field& f = *fields_[i];
    if (!fitsKind(f.kind(), values[i]))
      throw FieldValueError(f.name(), "a " + kindName(values[i]) + " value cannot be stored in this field");
  }
  const Record record = recordOf(values);
  try {
    engine_->validate(record);
  } catch (const px::ValueError& e) {
    refuseValues(record, e);
  }
}

void Table::refuseValues(const Record& record, const px::ValueError& error) const {
  // The engine names its column; report the store's field, with the reason alone.
  for (const auto& f : fields_) {
    const size_t column = static_cast<size_t>(f->column_);
    Record single = emptyRecord();
    single[column] = record[column];
    try {
      engine_->validate(single);
    } catch (const px::ValueError& e) {
      std::string reason = e.what();
      const std::string prefix = "Field '" + engine_->fields()[column].name + "': ";
      if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
      throw FieldValueError(f->name(), reason);
    }
  }
  throw DatasetError(error.what());
}

// While inserting, the unsaved record counts as one extra row.
uint32_t Table::rowCount() const { return recordCount() + (state_ == DataSetState::Insert ? 1 : 0); }

const Record& Table::rowValues(uint32_t row) const {
  checkActive();
  if (row == 0 || row > rowCount())
    throw DatasetError("Row " + std::to_string(row) + " does not exist (the table shows " + std::to_string(rowCount()) + ")");
  // While inserting, rows after insertAt_ show the stored record one before them. With insertAt_
  // 3, row 3 is the buffer and row 4 shows stored record 3. Otherwise the cursor's row comes from
  // activeRecord, so pending edits show.
  if (state_ == DataSetState::Insert) {
    if (row == insertAt_) return buffer_;
    if (row > insertAt_) --row;
  } else if (row == recno_) {
    return activeRecord();
  }
  return storedRow(row);
}

const Record& Table::storedRow(uint32_t seq) const {
  // The cache is sized on first use.
  if (rows_.size() != kCachedRows) rows_.resize(kCachedRows);
  // Slot 5 serves record 5 or record 133. A request for the other seq reads over the slot.
  CachedRow& slot = rows_[seq % kCachedRows];
  if (slot.seq != seq) {
    slot.seq = 0;  // stays free if the read fails
    engine_->read(seq, slot.values);
    slot.seq = seq;
  }
  return slot.values;
}

void Table::forgetRows() const {
  // Marks every slot free; seq 0 can never name a stored record, because stored records start at
  // 1.
  for (CachedRow& r : rows_) r.seq = 0;
}

// Ends any edit first. When the engine refuses a value, the cursor, current_ and notices stay as
// they were. On success the new record becomes current at the last position without a reread.
void Table::appendRecord(const std::vector<Value>& values) {
  checkModifiable();
  checkBrowseMode();
  Record record = recordOf(values);
  forgetRows();
  try {
    engine_->append(record);
  } catch (const px::ValueError& e) {
    refuseValues(record, e);
  }
  recno_ = recordCount();
  current_ = std::move(record);
  bof_ = eof_ = false;
  notify(DataEvent::DataSetChanged);
}

std::optional<Bookmark> Table::getBookmark() const {
  // Each bookmark is a shared counter that marks_ also holds weakly, so the table can adjust it
  // for as long as any copy lives. Expired entries are pruned here so marks_ does not grow without
  // end.
  if (state_ != DataSetState::Browse || recordCount() == 0 || recno_ == 0) return std::nullopt;
  auto seq = std::make_shared<uint32_t>(recno_);
  std::erase_if(marks_, [](const std::weak_ptr<uint32_t>& m) { return m.expired(); });
  marks_.push_back(seq);
  return Bookmark{seq};
}

void Table::gotoBookmark(const std::optional<Bookmark>& bookmark) {
  if (!bookmark || !bookmark->seq) return;
  checkActive();
  // Refuses a bookmark zeroed by a delete, a rollback or a close, and one past the current record
  // count.
  if (*bookmark->seq == 0 || *bookmark->seq > recordCount())
    throw DatasetError("The saved position's record no longer exists");
  moveTo(*bookmark->seq);
}

void Table::shiftMarks(uint32_t from, int by) {
  for (auto& weak : marks_)
    if (auto m = weak.lock(); m && *m != 0 && *m >= from) *m = static_cast<uint32_t>(static_cast<int64_t>(*m) + by);
}

void Table::dropMarks(uint32_t seq) {
  // seq 0 means every bookmark: all live ones are zeroed and the list is emptied. Otherwise only
  // bookmarks on record seq are zeroed.
  for (auto& weak : marks_)
    if (auto m = weak.lock(); m && (seq == 0 || *m == seq)) *m = 0;
  if (seq == 0) marks_.clear();
}

void Table::disableControls() {
  // Only the outermost call records the state at suspension.
  if (disabled_++ == 0) stateAtDisable_ = state_;
}

// The last resume refreshes the bound controls once: a data-set notice makes every control read
// the record and the state afresh.
void Table::enableControls() {
  if (disabled_ == 0 || --disabled_ > 0) return;
  notify(DataEvent::DataSetChanged);
}

// Builds per-column read and write masks from the fields' bound columns for the engine's rewrite.
// A batch is opened only when none is open already.
void Table::rewriteRecords(uint32_t from, const std::vector<const Field*>& reads, const std::vector<const Field*>& writes,
                           const std::function<void(uint32_t, Record&)>& visit) {
  checkModifiable();
  checkBrowseMode();
  const size_t n = engine_->fields().size();
  std::vector<bool> read(n, false), write(n, false);
  for (const Field* f : reads) read[static_cast<size_t>(f->column_)] = true;
  for (const Field* f : writes) write[static_cast<size_t>(f->column_)] = true;
  const bool ownBatch = !engine_->inBatch();
  if (ownBatch) engine_->beginBatch();
  forgetRows();
  try {
    engine_->rewrite(from, read, write, visit);
  } catch (...) {
    // This batch is committed even when the walk fails, so the records already changed stay
    // stored. A batch the caller opened is left for the caller to end.
    if (ownBatch && engine_->inBatch()) engine_->commit();
    // The current record is reread only if the table is still open.
    if (active() && engine_) loadCurrent();
    throw;
  }
  if (ownBatch) engine_->commit();
  loadCurrent();  // the current record may have changed
}

void Table::beginBatch() {
  checkActive();
  engine_->beginBatch();
}

void Table::commitBatch() {
  checkActive();
  // Committing with no batch open does nothing.
  if (engine_->inBatch()) engine_->commit();
}

void Table::rollbackBatch() {
  checkActive();
  if (!engine_->inBatch()) return;
  forgetRows();
  engine_->rollback();
  dropMarks(0);  // the batch's inserts and deletes are undone: no saved place can be trusted
  // The records on disk went back; so does the cursor's copy.
  if (state_ == DataSetState::Browse) {
    // The cursor is pulled back when the rollback removed records at or beyond its position. In
    // Edit or Insert the buffer is left as it is.
    if (recno_ > recordCount()) recno_ = recordCount();
    loadCurrent();
  }
  notify(DataEvent::DataSetChanged);
}

void Table::attach(DataSource* source) {
  sources_.push_back(source);
  // A control bound to an open table shows its current record at once, not at the next move.
  if (active() && disabled_ == 0) source->notify(DataEvent::DataSetChanged, nullptr);
}

void Table::detach(DataSource* source) { std::erase(sources_, source); }

void Table::notify(DataEvent event, const Field* field) {
  if (disabled_ > 0) return;
  const auto sources = sources_;  // a handler may attach or detach
  // Each source is checked against the live list, so one detached during the loop hears nothing
  // more.
  for (DataSource* s : sources)
    if (std::find(sources_.begin(), sources_.end(), s) != sources_.end()) s->notify(event, field);
}

// Outside Edit and Insert no field can be written. The slot is the field's bound column in
// buffer_.
Value& Table::editSlot(const Field& field) {
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
    throw DatasetError("Dataset not in edit or insert mode");
  return buffer_[static_cast<size_t>(field.column_)];
}

void Table::fieldWasSet(const Field& field) {
  // Changes are tracked per column only in Edit, because post writes just those columns there; an
  // insert writes the whole record.
  if (state_ == DataSetState::Edit) changed_[static_cast<size_t>(field.column_)] = true;
  modified_ = true;
  notify(DataEvent::FieldChanged, &field);
}

// A value the table cannot store (a character its code page lacks, a text too long, NaN) is
// refused when it is set, as every other refusal of the store, and the field keeps its value.
void Table::checkSettable(const Field& field, const Value& value) const {
  // Nulls, numbers other than NaN, logicals and dates are stored without a check, and nothing is
  // checked while the table is closed. Other values are validated alone in an otherwise empty
  // record, so a refusal names this field.
  if (value.isNull() || !engine_) return;
  if (value.kind() == Value::Kind::Number && !std::isnan(value.asNumber())) return;
  if (value.kind() == Value::Kind::Logical || value.kind() == Value::Kind::Date) return;
  Record single = emptyRecord();
  single[static_cast<size_t>(field.column_)] = value;
  try {
    engine_->validate(single);
  } catch (const px::ValueError& e) {
    refuseValues(single, e);
  }
}

void Table::setFieldValue(const Field& field, Value value) {
  Value& slot = editSlot(field);
  // The check runs before the assignment, so a refused value leaves the slot's old value in place.
  checkSettable(field, value);
  slot = std::move(value);
  fieldWasSet(field);
}

void Table::setFieldNumber(const Field& field, double value) {
  Value& slot = editSlot(field);
  // Of the possible doubles, only NaN needs the engine's check.
  if (std::isnan(value)) checkSettable(field, Value::number(value));
  slot.setNumber(value);
  fieldWasSet(field);
}

DataSource::~DataSource() {
  // Detaches from the table and unbinds every link, so neither keeps a pointer to this source.
  setDataSet(nullptr);
  for (DataLink* link : links_) link->source_ = nullptr;
}

void DataSource::setDataSet(Table* table) {
  if (table_ == table) return;
  if (table_) table_->detach(this);
  table_ = table;
  if (table_) table_->attach(this);  // an open table tells the source itself
  // An open table notifies the new source itself from attach. So the source tells its links here
  // only when it has no table or a closed one, letting controls clear themselves.
  if (!table_ || !table_->active()) notifyLinks(DataEvent::DataSetChanged, nullptr);
}

void DataSource::notifyLinks(DataEvent event, const Field* field) {
  const auto links = links_;  // a control may unbind itself or another
  for (DataLink* link : links)
    if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->dataEvent(event, field);
}

void DataSource::notify(DataEvent event, const Field* field) {
  notifyLinks(event, field);
  // Links hear the notice first, then the source's own handler.
  if (handler_) handler_(event, field);
}

DataLink::~DataLink() {
  // Removes the link from its source's list so the source never calls a destroyed link.
  if (source_) std::erase(source_->links_, this);
}

Table* DataLink::table() const { return source_ ? source_->dataSet() : nullptr; }

void DataLink::setDataSource(DataSource* source) {
  if (source_ == source) return;
  if (source_) std::erase(source_->links_, this);
  source_ = source;
  if (source_) source_->links_.push_back(this);
  // The link refreshes itself at once, even when it has just been unbound, so a control never goes
  // on showing an earlier source's data.
  dataEvent(DataEvent::DataSetChanged, nullptr);
}

}  // namespace kova
