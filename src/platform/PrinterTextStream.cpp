#include "platform/PrinterTextStream.h"

#include <QFontMetricsF>
#include <QPrinter>

#include "platform/Printer.h"

namespace kova::platform {


PrinterTextStream::PrinterTextStream(QPrinter& printer) : printer_(printer) {}

PrinterTextStream::~PrinterTextStream() { abort(); }

void PrinterTextStream::open() {
  if (painter_.isActive()) return;
  if (!painter_.begin(&printer_))
    throw PrinterError("Cannot start printing on " + PrinterDescription(printer_).toStdString());
  height_ = pageHeight();
  setFont(font_);
  y_ = 0;
  pages_ = 1;
}

void PrinterTextStream::setFont(const QFont& font) {
  font_ = font;
  const QFontMetricsF metrics(font_, &printer_);
  ascent_ = metrics.ascent();
  lineHeight_ = metrics.ascent() + metrics.descent();
  if (painter_.isActive()) painter_.setFont(font_);
}

qreal PrinterTextStream::lineHeight(const QFont& font) const {
  const QFontMetricsF metrics(font, &printer_);
  return metrics.ascent() + metrics.descent();
}

qreal PrinterTextStream::pageHeight() const {
  return printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
}

void PrinterTextStream::writeLine(const QString& text) {
  if (!painter_.isActive()) fail(QStringLiteral("the print job is not open"));
  const qreal h = lineHeight_;
  // A line that does not fit below the last one starts a page; one taller than a page stays on
  // the page it starts.
  if (y_ > 0 && y_ + h > height_) {
    if (!printer_.newPage()) fail(QStringLiteral("a new page could not be started"));
    ++pages_;
    y_ = 0;
  }
  if (!text.isEmpty()) painter_.drawText(QPointF(0, y_ + ascent_), text);
  y_ += h;
  if (!painter_.isActive() || printer_.printerState() == QPrinter::Error)
    fail(QStringLiteral("a line could not be printed"));
}

void PrinterTextStream::close() {
  if (!painter_.isActive()) return;
  EndPrintJob(painter_, printer_);
}

void PrinterTextStream::abort() {
  if (!painter_.isActive()) return;
  // Native printers through CUPS and PDF files cannot take a job back; what was drawn still goes
  // out then (a caller writing a file puts it in place only after close()).
  printer_.abort();
  if (painter_.isActive()) painter_.end();
}

[[noreturn]] void PrinterTextStream::fail(const QString& what) {
  const QString where = PrinterDescription(printer_);
  abort();
  throw PrinterError(QStringLiteral("Write error on %1: %2").arg(where, what).toStdString());
}

}  // namespace kova::platform
