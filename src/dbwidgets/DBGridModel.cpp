/*
 * Presents an active table as a flat Qt model, with one row per record and one column per field,
 * and keeps the rows in step with the table through a DataLink. Data events are routed by kind.
 * UpdateRecord asks the grid to write its open editor, and FieldChanged repaints one cell of the
 * current row. Any other event runs resync, which compares the table's row and field counts with
 * those last shown and inserts, removes or resets rows before the view learns of them. shown_,
 * rows_, columns_ and current_ hold what the view last saw, so the counts are read from them and
 * not from the table.
 */
#include "dbwidgets/DBGridModel.h"

#include <algorithm>

#include "dataset/table.h"
#include "platform/Application.h"

namespace kova {

class DBGridModel::Link : public DataLink {
 public:
  explicit Link(DBGridModel* owner) : owner_(owner) {}

 protected:
  void dataEvent(DataEvent event, const Field* field) override {
    if (event == DataEvent::UpdateRecord) {
      emit owner_->updateRecord();
    } else if (event == DataEvent::FieldChanged) {
      // A field change is only repainted for a current row the view already has; the field's index
      // is its column.
      if (!field || owner_->current_ < 0 || owner_->current_ >= owner_->rows_) return;
      const QModelIndex cell = owner_->index(owner_->current_, field->index());
      emit owner_->dataChanged(cell, cell);
    } else {
      owner_->tableChanged(int(event));
    }
  }

 private:
  DBGridModel* owner_;
};

DBGridModel::DBGridModel(QObject* parent) : QAbstractTableModel(parent), link_(std::make_unique<Link>(this)) {}

DBGridModel::~DBGridModel() = default;

void DBGridModel::setDataSource(DataSource* source) { link_->setDataSource(source); }
DataSource* DBGridModel::dataSource() const { return link_->dataSource(); }

// An inactive table counts as none, so the grid shows no rows or columns.
Table* DBGridModel::table() const {
  Table* t = link_->table();
  return t && t->active() ? t : nullptr;
}

Field* DBGridModel::field(int column) const {
  Table* t = table();
  // The column is checked against both the shown column count and the table's field list, since
  // the two can differ until resync runs.
  if (!t || column < 0 || column >= columns_ || column >= int(t->fields().size())) return nullptr;
  return t->fields()[size_t(column)].get();
}

int DBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DBGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

int DBGridModel::tableRow(int row) const {
  // Inside beginInsertRows and beginRemoveRows, the table already has its new rows while rows_
  // still has the old count. shift_ maps view rows at or after shiftFrom_ onto the table: after an
  // insert at 3, view row 3 reads table row 4. At all other times shift_ is 0.
  return shift_ != 0 && shiftFrom_ >= 0 && row >= shiftFrom_ ? row + shift_ : row;
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_) return {};
  Field* f = field(index.column());
  if (!f) return {};
  if (role == Qt::TextAlignmentRole) {
    const bool number = f->kind() == FieldKind::Currency || f->kind() == FieldKind::Float ||
                        f->kind() == FieldKind::Integer;
    // Currency, float and integer fields are right-aligned; all other kinds are left-aligned.
    return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const int row = tableRow(index.row());
  Table* t = table();
  // Rows past the table's count paint empty rather than read past the end; records are read
  // 1-based.
  if (row < 0 || uint32_t(row) >= t->rowCount()) return QString();
  try {
    const Value& v = f->valueAt(uint32_t(row) + 1);
    return QString::fromStdString(role == Qt::EditRole ? f->editTextOf(v) : f->displayTextOf(v));
  } catch (const std::exception&) {
    // A row that cannot be read paints empty; the error surfaces when the record is reached.
    return QString();
  }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    if (Field* f = field(section)) return QString::fromStdString(f->name());
  }
  return {};  // the grid paints the row indicator itself
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Cells are editable only while the table can be modified.
  if (Table* t = table(); t && t->canModify()) f |= Qt::ItemIsEditable;
  return f;
}

bool DBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  Table* t = table();
  Field* f = field(index.column());
  // Only the current record's row can be written, since a field holds the current record's value.
  if (!t || !f || index.row() != current_) return false;
  try {
    // A record in Browse is put into edit state first; one already in Edit or Insert is written as
    // it stands.
    if (t->state() == DataSetState::Browse) t->edit();
    f->setText(value.toString().toStdString());
    return true;
  } catch (...) {
    // The field keeps its value, and the cell shows it again.
    platform::ReportCurrentException();
    emit dataChanged(index, index);
    return false;
  }
}

void DBGridModel::tableChanged(int event) {
  const auto e = DataEvent(event);
  // DataSetChanged and RecordChanged may have altered any row, while other events only touch the
  // current one; cursorChanged then lets the grid follow.
  resync(e == DataEvent::DataSetChanged || e == DataEvent::RecordChanged);
  emit cursorChanged();
}

void DBGridModel::resync(bool allRowsChanged) {
  Table* t = table();
  const int columns = t ? int(t->fields().size()) : 0;
  const int rows = t ? int(t->rowCount()) : 0;
  const int oldCurrent = current_;
  const int newCurrent = t && t->recNo() > 0 ? int(t->recNo()) - 1 : -1;

  // A different table or field count cannot be mapped row by row, so the whole model is reset.
  if (t != shown_ || columns != columns_) {
    beginResetModel();
    shown_ = t;
    columns_ = columns;
    rows_ = rows;
    current_ = newCurrent;
    endResetModel();
    return;
  }
  if (rows == rows_ + 1) {
    // Insert, append and a record appended with values: the new row is the current one.
    const int at = std::clamp(newCurrent, 0, rows_);
    // The shift is set only around beginInsertRows, where the view may still read the old rows.
    shiftFrom_ = at;
    shift_ = 1;
    beginInsertRows({}, at, at);
    shift_ = 0;
    rows_ = rows;
    current_ = newCurrent;
    endInsertRows();
    // An append at the end leaves every other row as it was, so only the current row is repainted.
    allRowsChanged = allRowsChanged && at != rows_ - 1;
  } else if (rows == rows_ - 1 && oldCurrent >= 0 && oldCurrent < rows_) {
    // Delete, and a new record dropped: the row that was current goes.
    shiftFrom_ = oldCurrent;
    shift_ = -1;
    beginRemoveRows({}, oldCurrent, oldCurrent);
    shift_ = 0;
    rows_ = rows;
    current_ = newCurrent;
    endRemoveRows();
  } else if (rows != rows_) {
    beginResetModel();
    rows_ = rows;
    current_ = newCurrent;
    endResetModel();
    return;
  }
  current_ = newCurrent;
  if (rows_ > 0 && columns_ > 0) {
    if (allRowsChanged) {
      emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
    } else if (current_ >= 0 && current_ < rows_) {
      emit dataChanged(index(current_, 0), index(current_, columns_ - 1));
    }
  }
  // The old and the new current row both repaint their header, so the mark moves.
  for (int r : {oldCurrent, current_})
    if (r >= 0 && r < rows_) emit headerDataChanged(Qt::Vertical, r, r);
}

}  // namespace kova
