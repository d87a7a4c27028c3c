#include "platform/Modeless.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace kova::platform {

void ShowModeless(QWidget* window) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == window) modal = nullptr;
  QWindow* owner = modal ? modal->window()->windowHandle() : nullptr;
  const Qt::WindowType type = owner ? Qt::Dialog : Qt::Window;
  QWindow* handle = window->windowHandle();
  if (!handle || handle->transientParent() != owner || window->windowType() != type) {
    // The window manager reads the window's kind and owner when the window is mapped: a window
    // on screen is taken off and shown again.  The owner decides only what may block input to
    // the window and what it stays above, not the window's lifetime, which stays its creator's.
    if (window->isVisible()) window->hide();
    if (window->windowType() != type)
      window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | type);
    window->winId();  // the native window, whose owner is set before it is mapped
    window->windowHandle()->setTransientParent(owner);
  }
  window->show();
  window->raise();
  window->activateWindow();
}

void ReleaseModelessOwnedBy(QWidget* modal) {
  QWindow* owner = modal ? modal->window()->windowHandle() : nullptr;
  if (!owner) return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == modal || !w->isVisible() || !w->windowHandle() || w->windowHandle()->transientParent() != owner) continue;
    if (w->isModal()) continue;  // a modal child closes with its owner's own flow
    const QPoint place = w->pos();
    w->hide();
    w->setWindowFlags((w->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
    w->winId();
    w->windowHandle()->setTransientParent(nullptr);
    w->move(place);
    w->show();
  }
}

}  // namespace kova::platform
