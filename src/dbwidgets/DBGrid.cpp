/*
 * Ties a QTableView to a DBGridModel so that the view's current row and the table's current record
 * follow each other. When the user picks another row, currentChanged moves the table, posting or
 * cancelling an edited record first. When the model signals cursorChanged, followCursor moves the
 * view; syncing_ keeps that move from feeding back into currentChanged. A delegate puts the record
 * into edit state before a cell editor opens, and the vertical header paints the state mark.
 * keyPressEvent adds the record commands, and focusMoved drops a new row that was never touched.
 */
#include "dbwidgets/DBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include "dataset/table.h"
#include "dbwidgets/DBGridModel.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

namespace kova {

// Opens a cell editor only once the record is in edit state, and sizes text editors to the field.
class DBGrid::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  // Returning nullptr refuses the edit: there is no active table, no field for the column, or
  // edit() failed, in which case its error is reported first. A record already in Edit or Insert
  // is left as it is.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    Table* t = grid_->table();
    Field* f = grid_->model_->field(index.column());
    if (!t || !f) return nullptr;
    try {
      if (t->state() == DataSetState::Browse) t->edit();
    } catch (...) {
      platform::ReportCurrentException();
      return nullptr;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      // Only strings with a defined size are limited; the frame is dropped so the editor fits
      // inside the cell.
      if (f->kind() == FieldKind::String && f->definition().size > 0) line->setMaxLength(f->definition().size);
      line->setFrame(false);
    }
    return editor;
  }

 private:
  DBGrid* grid_;
};

// The row indicator: the vertical header, painted with the current record's mark.
class DBGrid::Indicator : public QHeaderView {
 public:
  explicit Indicator(DBGrid* grid) : QHeaderView(Qt::Vertical, grid), grid_(grid) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    // Only the current record's section gets a mark; other rows keep the plain header look.
    if (logicalIndex != grid_->model_->currentRow()) return;
    Table* t = grid_->table();
    if (!t) return;
    painter->save();
    painter->setClipRect(rect);  // the section's own painting may leave an empty clip behind
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    // Each mark is drawn about the section's centre; the I-beam, for example, is 10 pixels high
    // with crossbars 5 wide.
    const QPointF c = QRectF(rect).center();
    switch (t->state()) {
      case DataSetState::Edit: {  // an I-beam
        painter->setPen(QPen(Qt::black, 1.4));
        painter->drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
        painter->drawLine(QPointF(c.x() - 2.5, c.y() - 5), QPointF(c.x() + 2.5, c.y() - 5));
        painter->drawLine(QPointF(c.x() - 2.5, c.y() + 5), QPointF(c.x() + 2.5, c.y() + 5));
        break;
      }
      case DataSetState::Insert: {  // a star
        painter->setPen(QPen(Qt::black, 1.4));
        // Three 9-pixel strokes, turned by 0, 60 and 120 degrees, make a six-pointed star.
        for (int i = 0; i < 3; ++i) {
          painter->save();
          painter->translate(c);
          painter->rotate(60.0 * i);
          painter->drawLine(QPointF(0, -4.5), QPointF(0, 4.5));
          painter->restore();
        }
        break;
      }
      default: {  // a triangle pointing at the row
        QPainterPath path;
        // The corners (x-3, y-5), (x+3, y) and (x-3, y+5) give a triangle 6 wide and 10 high with
        // its tip to the right.
        path.moveTo(c.x() - 3, c.y() - 5);
        path.lineTo(c.x() + 3, c.y());
        path.lineTo(c.x() - 3, c.y() + 5);
        path.closeSubpath();
        painter->drawPath(path);
      }
    }
    painter->restore();
  }

 private:
  DBGrid* grid_;
};

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), model_(new DBGridModel(this)), indicator_(new Indicator(this)) {
  setVerticalHeader(indicator_);
  setModel(model_);
  setItemDelegate(new Delegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // AnyKeyPressed lets typing start a cell edit; that goes through Delegate::createEditor and so
  // into edit state.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  setTabKeyNavigation(true);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  indicator_->setSectionResizeMode(QHeaderView::Fixed);
  // 14 pixels holds the marks, which stay within about 4 pixels of the section's centre.
  indicator_->setFixedWidth(14);
  indicator_->setHighlightSections(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setSectionsClickable(false);

  connect(model_, &DBGridModel::cursorChanged, this, &DBGrid::followCursor);
  connect(model_, &DBGridModel::updateRecord, this, &DBGrid::commitEditor);
  // After a reset, column_ is kept within the new column count (0 when there are none), and the
  // widths are worked out again for the new fields.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    column_ = std::clamp(column_, 0, std::max(0, model_->columnCount() - 1));
    sizeColumns();
  });
  connect(qApp, &QApplication::focusChanged, this, &DBGrid::focusMoved);
}

DBGrid::~DBGrid() {
  // Disconnected here, before the base destructors run, so that focus changes while child widgets
  // are torn down no longer reach focusMoved.
  disconnect(qApp, &QApplication::focusChanged, this, &DBGrid::focusMoved);
}

void DBGrid::setDataSource(DataSource* source) { model_->setDataSource(source); }
DataSource* DBGrid::dataSource() const { return model_->dataSource(); }
Table* DBGrid::table() const { return model_->table(); }

Field* DBGrid::selectedField() const { return model_->field(column_); }

void DBGrid::setSelectedIndex(int column) {
  // Out-of-range columns are ignored; with no current record, row 0 is used.
  if (column < 0 || column >= model_->columnCount()) return;
  const int row = std::max(0, model_->currentRow());
  setCurrentIndex(model_->index(row, column));
}

void DBGrid::setTitleFont(const QFont& font) {
  horizontalHeader()->setFont(font);
  sizeColumns();
}

void DBGrid::setTitleColor(const QColor& color) {
  QPalette p = horizontalHeader()->palette();
  p.setColor(QPalette::ButtonText, color);
  p.setColor(QPalette::WindowText, color);
  horizontalHeader()->setPalette(p);
}

void DBGrid::sizeColumns() {
  // As wide as the field's usual text or its title, whichever is wider.
  const QFontMetrics cells(font());
  const QFontMetrics titles(horizontalHeader()->font());
  // Rows are the cell font's height plus 4 pixels; the title row is the title font's height plus
  // 6.
  indicator_->setDefaultSectionSize(cells.height() + 4);
  horizontalHeader()->setFixedHeight(titles.height() + 6);
  for (int c = 0; c < model_->columnCount(); ++c) {
    Field* f = model_->field(c);
    if (!f) continue;
    // Widths are counted in characters by kind: a 50-character string clamps to 30 and a
    // 2-character one to 4, while kinds not listed get 12.
    int chars = 12;
    switch (f->kind()) {
      case FieldKind::Date: chars = 9; break;
      case FieldKind::String: chars = std::clamp(f->definition().size, 4, 30); break;
      case FieldKind::Boolean: chars = 4; break;
      case FieldKind::Currency:
      case FieldKind::Float: chars = 13; break;
      default: break;
    }
    // With a '0' 7 pixels wide, a date column's text needs 7*9+8 = 71 pixels; a title that needs
    // more widens the column.
    const int text = cells.horizontalAdvance(QLatin1Char('0')) * chars + 8;
    const int title = titles.horizontalAdvance(QString::fromStdString(f->name())) + 12;
    setColumnWidth(c, std::max(text, title));
  }
}

void DBGrid::followCursor() {
  const int row = model_->currentRow();
  // With no current record or no columns, only the indicator is repainted and the view's current
  // index stays where it is.
  if (row < 0 || model_->columnCount() == 0) {
    indicator_->viewport()->update();
    return;
  }
  // column_ is clamped because the field count may have shrunk.
  const QModelIndex want = model_->index(row, std::clamp(column_, 0, model_->columnCount() - 1));
  if (currentIndex() != want) {
    // syncing_ makes currentChanged skip moving the table back while the view catches up.
    syncing_ = true;
    setCurrentIndex(want);
    syncing_ = false;
  }
  indicator_->viewport()->update();
}

void DBGrid::commitEditor() {
  // A cell being typed into is written to its field before the record is posted or left.
  QWidget* editor = indexWidget(currentIndex());
  // When the current cell has no editor, the focus widget is tried; isAncestorOf makes sure it
  // belongs to this grid.
  if (!editor) editor = QApplication::focusWidget();
  if (state() == QAbstractItemView::EditingState && editor && isAncestorOf(editor)) {
    // syncing_ keeps any change of the current index during commit and close from moving the
    // table.
    syncing_ = true;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    syncing_ = false;
  }
}

void DBGrid::moveTableTo(int row) {
  Table* t = table();
  if (!t) return;
  // Grid rows count from 0 and table records from 1, so row 4 is record 5.
  uint32_t target = uint32_t(row) + 1;
  if (t->state() == DataSetState::Edit || t->state() == DataSetState::Insert) {
    commitEditor();
    const bool inserting = t->state() == DataSetState::Insert;
    // For example, a new row inserted as record 3 and a click on row 5 (target 6): the cancel
    // removes record 3, so the wanted row is now record 5.
    const uint32_t at = t->recNo();
    if (t->modified()) {
      // A failed post throws out of here, the table stays on the edited record, and currentChanged
      // reports the error.
      t->post();
    } else {
      t->cancel();
      // The untouched new row went; the rows after it moved up by one.
      if (inserting && target > at) --target;
    }
  }
  // There is no move when the table already stands on the target.
  if (target != t->recNo()) t->moveTo(target);
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // Moves made by followCursor or commitEditor, and invalid indexes, change nothing here.
  if (syncing_ || !current.isValid()) return;
  const int before = column_;
  column_ = current.column();
  if (current.row() != model_->currentRow()) {
    try {
      moveTableTo(current.row());
    } catch (...) {
      platform::ReportCurrentException();
    }
    // Where the table stands now: the row chosen, or the record that could not be left.
    followCursor();
  }
  // column_ is read again from the view, because followCursor may have put the current index back.
  // colEnter is only emitted for a real change of column.
  column_ = currentIndex().column();
  if (column_ != before) emit colEnter();
}

QModelIndex DBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  // Ctrl+Home and Ctrl+End go to the first and last record and stay in the column.
  if ((cursorAction == MoveHome || cursorAction == MoveEnd) && (modifiers & Qt::ControlModifier) &&
      model_->rowCount() > 0) {
    // With 20 rows, Ctrl+End gives row 19 in the current column, or column 0 when no cell is
    // current.
    const int row = cursorAction == MoveHome ? 0 : model_->rowCount() - 1;
    return model_->index(row, std::max(0, currentIndex().column()));
  }
  return QTableView::moveCursor(cursorAction, modifiers);
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
  Table* t = table();
  // Once the cell is written the editor is closed, so the Down key then takes the append path
  // below.
  if (t && state() == QAbstractItemView::EditingState && event->key() == Qt::Key_Down &&
      model_->currentRow() >= model_->rowCount() - 1)
    commitEditor();  // Down from the cell being typed in on the last row appends, as from the grid
  // With no table, or while a cell editor is open, keys go to the view unchanged.
  if (!t || state() == QAbstractItemView::EditingState) {
    QTableView::keyPressEvent(event);
    return;
  }
  // Keypad keys still count as plain, so keypad Insert and Down work as well.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  const bool editing = t->state() == DataSetState::Edit || t->state() == DataSetState::Insert;
  try {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
      if ((t->rowCount() > 0) && platform::ConfirmOkCancel(QStringLiteral("Delete record?"))) t->deleteRecord();
      return;
    }
    if (event->key() == Qt::Key_Escape && editing) {
      t->cancel();
      return;
    }
    if (event->key() == Qt::Key_Insert && plain) {
      // Insert without canModify is swallowed and not passed to the view.
      if (t->canModify()) t->insert();
      return;
    }
    const bool onLastRow = model_->currentRow() >= model_->rowCount() - 1;
    if (event->key() == Qt::Key_Down && plain && onLastRow) {
      // A new row below the last; none while the new row is still untouched.
      if (t->canModify() && !(t->state() == DataSetState::Insert && !t->modified())) t->append();
      return;
    }
    // Only a printable character starts the record; the key then goes on to the view as well.
    if (model_->rowCount() == 0 && !event->text().isEmpty() && event->text().at(0).isPrint() && t->canModify())
      t->append();  // typing into an empty grid begins its first record
  } catch (...) {
    platform::ReportCurrentException();
    // After an error the key is not passed on.
    return;
  }
  QTableView::keyPressEvent(event);
}

void DBGrid::focusMoved(QWidget* from, QWidget* to) {
  // Leaving the grid (not for its own cell editor, nor for another window) drops a new row that
  // was never touched.
  if (!from || !to || (from != this && !isAncestorOf(from))) return;
  // Moves within the grid, or to a widget of another window, keep the new row.
  if (to == this || isAncestorOf(to) || to->window() != window()) return;
  Table* t = table();
  // A new row that was modified is kept; only an untouched one is cancelled.
  if (t && t->state() == DataSetState::Insert && !t->modified()) {
    try {
      t->cancel();
    } catch (...) {
      platform::ReportCurrentException();
    }
  }
}

}  // namespace kova
