/*
 * Builds nine tool buttons with drawn icons, lays the visible ones across the widget's width, and
 * routes each click through platform::RunGuarded to BtnClick, which runs the command on the open
 * table. A DataLink subclass hears the data source's notices and re-evaluates which buttons are
 * enabled, and BtnClick does so again after every command. Keyboard use keeps a focused_ index
 * into the visible list, drawn as a held-down button while the navigator has focus.
 */
#include "dbwidgets/DBNavigator.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "dataset/table.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

namespace kova {

class DBNavigator::Link : public DataLink {
 public:
  explicit Link(DBNavigator* owner) : owner_(owner) {}

 protected:
  // Field-level notices and the pre-post UpdateRecord notice are skipped; every other notice, such
  // as a move or a state change, re-evaluates the buttons.
  void dataEvent(DataEvent event, const Field*) override {
    if (event != DataEvent::UpdateRecord && event != DataEvent::FieldChanged) owner_->updateButtons();
  }

 private:
  DBNavigator* owner_;
};

namespace {

// Indexed by Button value, so the order must match the enum.
const char* const kHints[DBNavigator::kButtonCount] = {
    "First record", "Prior record", "Next record", "Last record", "Insert record",
    "Delete record", "Edit record", "Post edit", "Cancel edit"};

// Small glyphs in the usual shapes: bars and triangles for the moves, plus and minus, a pencil's
// triangle, a tick and a cross.
QIcon glyph(DBNavigator::Button which) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QColor ink(0, 0, 0);
  p.setBrush(ink);
  // Fills a 5-pixel-wide triangle from y 3 to y 13, pointing left with its tip at x, or right with
  // its tip at x + 5.
  auto triangle = [&](bool left, qreal x) {
    QPainterPath path;
    if (left) {
      path.moveTo(x + 5, 3);
      path.lineTo(x, 8);
      path.lineTo(x + 5, 13);
    } else {
      path.moveTo(x, 3);
      path.lineTo(x + 5, 8);
      path.lineTo(x, 13);
    }
    path.closeSubpath();
    p.drawPath(path);
  };
  switch (which) {
    case DBNavigator::First: p.drawRect(QRectF(4, 3, 2, 10)); triangle(true, 7); break;
    case DBNavigator::Prior: triangle(true, 5); break;
    case DBNavigator::Next: triangle(false, 6); break;
    case DBNavigator::Last: triangle(false, 4); p.drawRect(QRectF(10, 3, 2, 10)); break;
    case DBNavigator::Insert: p.drawRect(QRectF(3, 7, 10, 2)); p.drawRect(QRectF(7, 3, 2, 10)); break;
    case DBNavigator::Delete: p.drawRect(QRectF(3, 7, 10, 2)); break;
    case DBNavigator::Edit: {
      QPainterPath path;
      path.moveTo(8, 3);
      path.lineTo(13, 13);
      path.lineTo(3, 13);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case DBNavigator::Post:
      p.setPen(QPen(QColor(0, 128, 0), 2.2));
      // The tick is an open polyline, so the fill is turned off and only the 2.2-pixel green pen
      // draws it.
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
      break;
    case DBNavigator::Cancel:
      p.setPen(QPen(QColor(128, 0, 0), 2.2));
      p.drawLine(QPointF(4, 4), QPointF(12, 12));
      p.drawLine(QPointF(12, 4), QPointF(4, 12));
      break;
  }
  return QIcon(pm);
}

}  // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent), link_(std::make_unique<Link>(this)) {
  // Only Tab gives the navigator focus, and its buttons never take focus, so arrow and Enter keys
  // reach keyPressEvent.
  setFocusPolicy(Qt::TabFocus);
  for (int i = 0; i < kButtonCount; ++i) {
    auto* b = new QToolButton(this);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(glyph(Button(i)));
    b->setAutoRaise(false);
    b->setToolTip(QString::fromLatin1(kHints[i]));
    // Each lambda captures its own i, so button i runs Button(i); the command runs inside
    // platform::RunGuarded.
    connect(b, &QToolButton::clicked, this, [this, i] { platform::RunGuarded([this, i] { BtnClick(Button(i)); }); });
    buttons_[i] = b;
  }
  setVisibleButtons({First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel});
}

DBNavigator::~DBNavigator() = default;

void DBNavigator::setDataSource(DataSource* source) { link_->setDataSource(source); }
DataSource* DBNavigator::dataSource() const { return link_->dataSource(); }

Table* DBNavigator::table() const {
  Table* t = link_->table();
  // A bound but closed table counts as no table, so every button is disabled and BtnClick does
  // nothing.
  return t && t->active() ? t : nullptr;
}

void DBNavigator::setVisibleButtons(const QList<Button>& buttons) {
  visible_.clear();
  for (int i = 0; i < kButtonCount; ++i) {
    // Membership is tested in enum order, so visible_ keeps the fixed order and holds no
    // duplicates, whatever list is given.
    const bool shown = buttons.contains(Button(i));
    buttons_[i]->setVisible(shown);
    if (shown) visible_.append(Button(i));
  }
  // The keyboard choice goes back to the first visible button, because the old index may point
  // past the new list.
  focused_ = 0;
  layoutButtons();
  updateButtons();
}

void DBNavigator::setFlat(bool flat) {
  for (QToolButton* b : buttons_) b->setAutoRaise(flat);
}

void DBNavigator::setShowHints(bool show) {
  for (int i = 0; i < kButtonCount; ++i) buttons_[i]->setToolTip(show ? QString::fromLatin1(kHints[i]) : QString());
}

void DBNavigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutButtons();
}

void DBNavigator::layoutButtons() {
  // The buttons share the width; the first ones take the pixels left over.
  const int n = int(visible_.size());
  if (n == 0) return;
  // For example, a width of 100 with 9 buttons gives 11 each and 1 pixel left over, so the first
  // button is 12 wide and the other eight are 11.
  const int each = width() / n;
  int extra = width() - each * n;
  int x = 0;
  for (Button b : visible_) {
    const int w = each + (extra-- > 0 ? 1 : 0);
    buttons_[b]->setGeometry(x, 0, w, height());
    x += w;
  }
}

void DBNavigator::updateButtons() {
  Table* t = table();
  const bool editing = t && (t->state() == DataSetState::Edit || t->state() == DataSetState::Insert);
  const bool canModify = t && t->canModify();
  // The record number is read as 1-based among rowCount rows: at 1 of 5, First and Prior are off
  // and Next and Last are on; with no table, both values are 0 and all four are off.
  const uint32_t at = t ? t->recNo() : 0;
  const uint32_t rows = t ? t->rowCount() : 0;
  const bool notFirst = t && at > 1;
  const bool notLast = t && at < rows;
  buttons_[First]->setEnabled(notFirst);
  buttons_[Prior]->setEnabled(notFirst);
  buttons_[Next]->setEnabled(notLast);
  buttons_[Last]->setEnabled(notLast);
  buttons_[Insert]->setEnabled(canModify);
  buttons_[Delete]->setEnabled(canModify && rows > 0);
  buttons_[Edit]->setEnabled(canModify && !editing);
  buttons_[Post]->setEnabled(canModify && editing);
  buttons_[Cancel]->setEnabled(canModify && editing);
}

void DBNavigator::BtnClick(Button which) {
  Table* t = table();
  if (!t) return;
  switch (which) {
    case First: t->first(); break;
    case Prior: t->prior(); break;
    case Next: t->next(); break;
    case Last: t->last(); break;
    case Insert: t->insert(); break;
    case Delete:
      if (platform::ConfirmOkCancel(QStringLiteral("Delete record?"))) t->deleteRecord();
      break;
    case Edit: t->edit(); break;
    case Post: t->post(); break;
    case Cancel: t->cancel(); break;
  }
  updateButtons();  // bof and eof change without a notice
}

void DBNavigator::markFocused(bool on) {
  // Only the focused visible button is held down, and only while `on` is set; every other button
  // is released.
  for (int i = 0; i < int(visible_.size()); ++i) buttons_[visible_[i]]->setDown(on && i == focused_);
}

void DBNavigator::keyPressEvent(QKeyEvent* event) {
  const int n = int(visible_.size());
  switch (event->key()) {
    case Qt::Key_Left:
      // Adding n before the modulo keeps the index from going negative: with 9 buttons, Left from
      // 0 goes to 8.
      if (n) focused_ = (focused_ + n - 1) % n;
      markFocused(true);
      return;
    case Qt::Key_Right:
      if (n) focused_ = (focused_ + 1) % n;
      markFocused(true);
      return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The check against n covers an empty list, and a disabled button is never clicked from the
      // keyboard.
      if (focused_ < n && buttons_[visible_[focused_]]->isEnabled()) buttons_[visible_[focused_]]->click();
      return;
    default: QWidget::keyPressEvent(event);
  }
}

void DBNavigator::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  markFocused(true);
}

void DBNavigator::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  markFocused(false);
}

}  // namespace kova
