#include "platform/Printer.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <memory>

namespace kova::platform {

namespace {

// A PDF document is whole once its trailer's end marker is in the file.
bool pdfFileComplete(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.isSequential() || file.size() < 16) return false;
  if (!file.seek(file.size() - 16)) return false;
  return file.read(16).contains("%%EOF");
}

}  // namespace

QPrinter& CurrentPrinter() {
  static std::unique_ptr<QPrinter> printer;
  if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer;
}

QString PrinterDescription(const QPrinter& printer) {
  // Without a print system Qt falls back to PDF output with no file: there is no printer at all.
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
    return QStringLiteral("the file ") + printer.outputFileName();
  if (printer.outputFormat() == QPrinter::PdfFormat) return QStringLiteral("the printer (none is set up)");
  if (printer.printerName().isEmpty()) return QStringLiteral("the printer (none is set up)");
  return QStringLiteral("the printer ") + printer.printerName();
}

void EndPrintJob(QPainter& painter, QPrinter& printer) {
  const bool ended = !painter.isActive() || painter.end();
  if (!ended || printer.printerState() == QPrinter::Error)
    throw PrinterError("Cannot finish printing on " + PrinterDescription(printer).toStdString());
  if (printer.outputFormat() == QPrinter::PdfFormat && !pdfFileComplete(printer.outputFileName()))
    throw PrinterError("Cannot write the printed pages to " + printer.outputFileName().toStdString());
}

}  // namespace kova::platform
