/*
 * Two auto-repeating arrow buttons fill the widget's upper and lower halves and forward their
 * clicks as UpClick and DownClick; the Up and Down keys emit the same signals while the widget has
 * focus. Focus changes lay the buttons out one pixel inside the edge and repaint, so paintEvent
 * can draw a dotted focus rectangle in that edge.
 */
#include "platform/SpinButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

namespace kova::platform {

namespace {

QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setArrowType(arrow);
  b->setAutoRepeat(true);
  b->setAutoRepeatDelay(SpinButton::kFirstRepeatMs);
  b->setAutoRepeatInterval(SpinButton::kRepeatMs);
  // The buttons never take focus, so keys and the focus rectangle stay with the widget itself.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

SpinButton::SpinButton(QWidget* parent)
    : QWidget(parent),
      up_(arrowButton(this, Qt::UpArrow, "UpButton")),
      down_(arrowButton(this, Qt::DownArrow, "DownButton")) {
  // A held button's repeats arrive as further clicks.
  connect(up_, &QToolButton::clicked, this, &SpinButton::UpClick);
  connect(down_, &QToolButton::clicked, this, &SpinButton::DownClick);
  setFocusPolicy(Qt::TabFocus);
  resize(20, 39);
}

void SpinButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up)
    emit UpClick();
  else if (event->key() == Qt::Key_Down)
    emit DownClick();
  else
    QWidget::keyPressEvent(event);
}

void SpinButton::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  QPainter p(this);
  p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SpinButton::resizeEvent(QResizeEvent*) { layoutButtons(); }

// With the focus the buttons leave a one-pixel edge free for the focus line.
void SpinButton::layoutButtons() {
  const QRect area = hasFocus() ? rect().adjusted(1, 1, -1, -1) : rect();
  // The odd pixel goes to the lower button: at the default 20 by 39 the halves are 19 and 20 high,
  // and with focus (18 by 37) they are 18 and 19.
  const int upper = area.height() / 2;
  up_->setGeometry(area.left(), area.top(), area.width(), upper);
  down_->setGeometry(area.left(), area.top() + upper, area.width(), area.height() - upper);
}

void SpinButton::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  layoutButtons();
  update();
}

void SpinButton::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  layoutButtons();
  update();
}

}  // namespace kova::platform
