#include "dataset/table.h"

#include <algorithm>
#include <exception>

namespace kova {
namespace {

std::string keepCharacters(const std::string& text, size_t count) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == count) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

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

bool isStorageError(const std::exception& e) { return dynamic_cast<const px::IoError*>(&e) != nullptr; }

Table::Table() = default;

Table::~Table() {
  for (DataSource* s : sources_) s->table_ = nullptr;
  try {
    close();
  } catch (...) {
  }
}

void Table::setTableName(const std::string& path) {
  if (active()) throw DatasetError("Cannot perform this operation on an open dataset");
  name_ = keepCharacters(path, 79);
}

void Table::setReadOnly(bool readOnly) {
  if (active()) throw DatasetError("Cannot perform this operation on an open dataset");
  readOnly_ = readOnly;
}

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
  current_.clear();
  buffer_.clear();
  modified_ = false;
  recno_ = 0;
  bof_ = eof_ = true;
  for (auto& f : fields_) f->column_ = -1;
  if (defaultFields_) fields_.clear();
  defaultFields_ = false;
  notify(DataEvent::StateChanged);
  notify(DataEvent::DataSetChanged);
  if (failure) std::rethrow_exception(failure);
}

bool Table::canModify() const { return active() && !readOnly_ && engine_->isWritable(); }

uint32_t Table::recordCount() const { return engine_ ? engine_->recordCount() : 0; }

px::Record Table::emptyRecord() const { return px::Record(engine_ ? engine_->fields().size() : 0); }

void Table::loadCurrent() {
  if (recno_)
    engine_->read(recno_, current_);  // reuses the record's storage
  else
    current_ = emptyRecord();
}

const px::Record& Table::activeRecord() const {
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

void Table::checkBrowseMode() {
  checkActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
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
  eof_ = true;
  bof_ = count == 0;
  notify(DataEvent::Scrolled);
}

void Table::moveTo(uint32_t seq) {
  checkBrowseMode();
  const uint32_t count = recordCount();
  if (count == 0) return;
  recno_ = std::clamp<uint32_t>(seq, 1, count);
  loadCurrent();
  bof_ = eof_ = false;
  notify(DataEvent::Scrolled);
}

void Table::edit() {
  checkActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
  checkModifiable();
  if (recordCount() == 0) {
    append();
    return;
  }
  buffer_ = current_;
  modified_ = false;
  changed_.assign(buffer_.size(), false);
  state_ = DataSetState::Edit;
  notify(DataEvent::StateChanged);
}

void Table::insert() {
  checkModifiable();
  checkBrowseMode();
  insertAt_ = recno_ ? recno_ : 1;
  buffer_ = emptyRecord();
  modified_ = false;
  state_ = DataSetState::Insert;
  notify(DataEvent::StateChanged);
}

void Table::append() {
  checkModifiable();
  checkBrowseMode();
  insertAt_ = recordCount() + 1;
  buffer_ = emptyRecord();
  modified_ = false;
  state_ = DataSetState::Insert;
  notify(DataEvent::StateChanged);
}

void Table::post() {
  checkActive();
  if (state_ == DataSetState::Edit) {
    engine_->updateFields(recno_, buffer_, changed_);  // only what the edit set
    current_.swap(buffer_);
    state_ = DataSetState::Browse;
    modified_ = false;
    notify(DataEvent::StateChanged);
    notify(DataEvent::RecordChanged);
  } else if (state_ == DataSetState::Insert) {
    if (insertAt_ > recordCount()) engine_->append(buffer_);
    else engine_->insert(insertAt_, buffer_);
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
  if (state_ == DataSetState::Insert) {
    cancel();
    return;
  }
  checkModifiable();
  if (recordCount() == 0) throw DatasetError("Cannot perform this operation on an empty dataset");
  engine_->remove(recno_);
  const bool wasEditing = state_ == DataSetState::Edit;
  state_ = DataSetState::Browse;
  modified_ = false;
  buffer_.clear();
  const uint32_t count = recordCount();
  if (recno_ > count) recno_ = count;
  loadCurrent();
  bof_ = recno_ <= 1;
  eof_ = count == 0;
  if (wasEditing) notify(DataEvent::StateChanged);
  notify(DataEvent::DataSetChanged);
}

void Table::appendRecord(const std::vector<px::Value>& values) {
  checkModifiable();
  checkBrowseMode();
  px::Record record = emptyRecord();
  for (size_t i = 0; i < values.size() && i < fields_.size(); ++i)
    record[static_cast<size_t>(fields_[i]->column_)] = values[i];
  engine_->append(record);
  recno_ = recordCount();
  current_ = std::move(record);
  bof_ = eof_ = false;
  notify(DataEvent::DataSetChanged);
}

std::optional<Bookmark> Table::getBookmark() const {
  if (state_ != DataSetState::Browse || recordCount() == 0 || recno_ == 0) return std::nullopt;
  return Bookmark{recno_};
}

void Table::gotoBookmark(const std::optional<Bookmark>& bookmark) {
  if (!bookmark) return;
  moveTo(bookmark->seq);
}

void Table::disableControls() {
  if (disabled_++ == 0) stateAtDisable_ = state_;
}

void Table::enableControls() {
  if (disabled_ == 0 || --disabled_ > 0) return;
  notify(DataEvent::DataSetChanged);
  if (state_ != stateAtDisable_) notify(DataEvent::StateChanged);
}

void Table::beginBatch() {
  checkActive();
  engine_->beginBatch();
}

void Table::commitBatch() {
  checkActive();
  if (engine_->inBatch()) engine_->commit();
}

void Table::rollbackBatch() {
  checkActive();
  if (!engine_->inBatch()) return;
  engine_->rollback();
  // The records on disk went back; so does the cursor's copy.
  if (state_ == DataSetState::Browse) {
    if (recno_ > recordCount()) recno_ = recordCount();
    loadCurrent();
  }
  notify(DataEvent::DataSetChanged);
}

void Table::attach(DataSource* source) { sources_.push_back(source); }

void Table::detach(DataSource* source) { std::erase(sources_, source); }

void Table::notify(DataEvent event, const Field* field) {
  if (disabled_ > 0) return;
  const auto sources = sources_;  // a handler may attach or detach
  for (DataSource* s : sources)
    if (std::find(sources_.begin(), sources_.end(), s) != sources_.end()) s->notify(event, field);
}

px::Value& Table::editSlot(const Field& field) {
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
    throw DatasetError("Dataset not in edit or insert mode");
  return buffer_[static_cast<size_t>(field.column_)];
}

void Table::fieldWasSet(const Field& field) {
  if (state_ == DataSetState::Edit) changed_[static_cast<size_t>(field.column_)] = true;
  modified_ = true;
  notify(DataEvent::FieldChanged, &field);
}

void Table::setFieldValue(const Field& field, px::Value value) {
  editSlot(field) = std::move(value);
  fieldWasSet(field);
}

void Table::setFieldNumber(const Field& field, double value) {
  editSlot(field).setNumber(value);
  fieldWasSet(field);
}

DataSource::~DataSource() { setDataSet(nullptr); }

void DataSource::setDataSet(Table* table) {
  if (table_ == table) return;
  if (table_) table_->detach(this);
  table_ = table;
  if (table_) table_->attach(this);
}

}  // namespace kova
