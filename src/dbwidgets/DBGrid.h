// A grid bound to a data source: every displayed row of the table is a row, every field a column
// titled with the field's name.  The current cell's row is the table's current record, both ways:
// moving in the grid moves the table (posting a changed record first), and a move of the table
// moves the grid.  A row indicator at the left marks the current record (a triangle; an I-beam
// while it is edited, a star while a new record is being inserted).
//
// Typing into a cell edits the record in place through the field's edit settings; Tab goes from
// cell to cell; Escape drops the edit; Insert begins a new record; Down on the last row appends a
// new one, which is dropped again if it is left untouched when the grid loses the focus;
// Ctrl+Delete deletes the current record after the question "Delete record?"; Ctrl+Home and
// Ctrl+End go to the first and last record.  colEnter() says when the selected column changed.
#pragma once

#include <QTableView>

namespace kova {

class DataSource;
class DBGridModel;
class Field;
class Table;

class DBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit DBGrid(QWidget* parent = nullptr);
  ~DBGrid() override;

  void setDataSource(DataSource* source);
  DataSource* dataSource() const;
  DBGridModel* gridModel() const { return model_; }

  // The field of the selected column, or nullptr.
  Field* selectedField() const;
  int selectedIndex() const { return column_; }
  void setSelectedIndex(int column);

  // The look of the column titles.
  void setTitleFont(const QFont& font);
  void setTitleColor(const QColor& color);

 signals:
  void colEnter();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

 private:
  class Delegate;
  class Indicator;
  void followCursor();
  void moveTableTo(int row);
  void commitEditor();
  void focusMoved(QWidget* from, QWidget* to);
  void sizeColumns();
  Table* table() const;

  DBGridModel* model_;
  Indicator* indicator_;
  bool syncing_ = false;
  int column_ = 0;
};

}  // namespace kova
