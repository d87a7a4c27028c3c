#include "platform/WindowPlace.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace kova::platform {

namespace {

bool isDecorated(const QWidget* window) {
  if (window->windowFlags() & Qt::FramelessWindowHint) return false;
  switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
      return false;
    default:
      return true;
  }
}

QMargins marginsOf(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  return {client.left() - frame.left(), client.top() - frame.top(),
          frame.right() - client.right(), frame.bottom() - client.bottom()};
}

// Lets the layout give the window its size now: a window that Qt resizes while showing it, after
// its native window exists, would be placed by its client area.
void settleSize(QWidget* window) {
  window->ensurePolished();
  if (QLayout* layout = window->layout()) layout->activate();
  if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
}

class CentreWhenShown : public QObject {
 public:
  explicit CentreWhenShown(QWidget* window) : QObject(window) { window->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) CentreFrameOnScreen(static_cast<QWidget*>(watched));
    return false;
  }
};

}  // namespace

QMargins ExpectedFrameMargins(const QWidget* window) {
  if (!isDecorated(window)) return {};
  if (window->isVisible() || window->testAttribute(Qt::WA_WState_Created)) {
    const QMargins own = marginsOf(window);
    if (!own.isNull()) return own;
  }
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || !other->isVisible() || !isDecorated(other)) continue;
    const QMargins theirs = marginsOf(other);
    if (!theirs.isNull()) return theirs;
  }
  return {};
}

void PlaceFrame(QWidget* window, const QPoint& topLeft) {
  settleSize(window);
  if (!window->testAttribute(Qt::WA_WState_Created)) {
    // Before creation Qt takes a top-level window's position as its frame's, and asks the window
    // manager for exactly that.
    window->move(topLeft);
    return;
  }
  const QMargins margins = ExpectedFrameMargins(window);
  window->setGeometry(QRect(topLeft + QPoint(margins.left(), margins.top()), window->size()));
}

void CentreFrameOnScreen(QWidget* window) {
  settleSize(window);
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame(QPoint(), window->size().grownBy(ExpectedFrameMargins(window)));
  frame.moveCenter(screen->availableGeometry().center());
  PlaceFrame(window, frame.topLeft());
}

void CentreOnScreenWhenShown(QWidget* window) { new CentreWhenShown(window); }

}  // namespace kova::platform
