/*
 * Prints a grab of a window's client area as a single page, scaled by the ratio of printer
 * resolution to window resolution.
 */
#include "platform/WindowPrint.h"

#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QWidget>

#include "platform/Printer.h"

namespace kova::platform {

namespace {

// The client area: the window less a menu bar across its top.
QRect clientArea(const QWidget& window) {
  QRect area = window.rect();
  for (const QMenuBar* bar : window.findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    // Only a visible direct-child bar at the top that is at least half the window wide is cut off.
    if (bar->isVisible() && bar->geometry().top() <= 0 && bar->geometry().width() >= window.width() / 2)
      area.setTop(std::max(area.top(), bar->geometry().bottom() + 1));
  }
  return area;
}

}  // namespace

void PrintWindow(QWidget& window, QPrinter& printer) {
  const QPixmap image = window.grab(clientArea(window));
  QPainter painter;
  if (!painter.begin(&printer))
    throw PrinterError("Cannot start printing on " + PrinterDescription(printer).toStdString());
  const QSizeF size = image.deviceIndependentSize();
  // For example, a 600 dpi printer and a 96 dpi window give 6.25 dots per logical pixel, so 100
  // pixels print as 625 dots.
  const qreal sx = qreal(printer.resolution()) / window.logicalDpiX();
  const qreal sy = qreal(printer.resolution()) / window.logicalDpiY();
  painter.drawPixmap(QRectF(0, 0, size.width() * sx, size.height() * sy), image, QRectF(image.rect()));
  EndPrintJob(painter, printer);
}

void PrintWindow(QWidget& window) { PrintWindow(window, CurrentPrinter()); }

}  // namespace kova::platform
