// The grid's model: one row per displayed row of a table (Table::rowCount, the record being
// inserted included), one column per field, read through the row reader so that nothing but the
// rows on screen is ever read.  The current row shows the edit buffer while the record is edited.
// Writing a cell puts the record into edit state and sets the field from the typed text under the
// field's settings; text the field refuses goes to the error box and the field keeps its value.
//
// The model follows the table through a data link: rows inserted and removed are announced as
// such, any other change of the records as changed data, and a move as a change of the two rows'
// indicators.
#pragma once

#include <QAbstractTableModel>
#include <memory>

namespace kova {

class DataSource;
class Field;
class Table;

class DBGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DBGridModel(QObject* parent = nullptr);
  ~DBGridModel() override;

  void setDataSource(DataSource* source);
  DataSource* dataSource() const;
  // The bound table while it is open, else nullptr.
  Table* table() const;
  Field* field(int column) const;
  // The displayed row (0-based) of the table's current record; -1 when there is none.
  int currentRow() const { return current_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  // The table's cursor or state may have changed: the grid brings its current cell to the cursor.
  void cursorChanged();
  // A post or a move is about to end the edit: the grid writes the text of an open cell editor.
  void updateRecord();

 private:
  class Link;
  void tableChanged(int event);
  void resync(bool allRowsChanged);
  int tableRow(int row) const;

  std::unique_ptr<Link> link_;
  Table* shown_ = nullptr;  // the table the rows and columns below belong to
  int rows_ = 0;
  int columns_ = 0;
  int current_ = -1;
  // While rows are being announced as inserted or removed, the rows from here on are read one
  // further on (+1) or back (-1), so that the model shows the table as it was until the end.
  int shiftFrom_ = -1;
  int shift_ = 0;
};

}  // namespace kova
