#include "platform/Modeless.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace kova::platform {

void ShowModeless(QWidget* window) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == window) modal = nullptr;
  QWindow* owner = modal ? modal->window()->windowHandle() : nullptr;
  window->winId();  // the native window, whose transient parent is set before it is mapped
  QWindow* handle = window->windowHandle();
  if (handle && handle->transientParent() != owner) {
    // The window manager reads the owner when the window is mapped: a window on screen is taken
    // off and shown again.  The transient parent changes only what may block input to the
    // window (and that it stays above its owner), not who owns it: its lifetime stays with its
    // creator.
    if (window->isVisible()) window->hide();
    handle->setTransientParent(owner);
  }
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace kova::platform
