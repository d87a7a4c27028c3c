/*
 * Prints a fund table's report, either as lines on standard output or as a PDF file. The table is
 * opened read-only with the form-view fields. For PDF, the output path is vetted through CsvOutput
 * before printing. Pages are printed into a temporary folder and then copied through CsvOutput, so
 * the target is replaced only by a complete file.
 */
#include "cli/report.h"

#include <iostream>

#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QPrinter>
#include <QTemporaryDir>

#include "cli/output.h"
#include "dataset/table.h"
#include "ledger/fundrecord.h"
#include "platform/Regional.h"
#include "print/ReportLines.h"
#include "print/TableReport.h"

namespace kova::ledger_cli {

namespace {

// Avoids naming the file twice when the message already contains it; returns exit code 1.
int fail(const std::string& file, const std::string& message) {
  if (message.find(file) != std::string::npos) std::cerr << "kova-ledger: " << message << "\n";
  else std::cerr << "kova-ledger: " << file << ": " << message << "\n";
  return 1;
}

Date today() {
  const QDate d = QDate::currentDate();
  return Date::fromYmd(d.year(), d.month(), d.day());
}

// Letter where the system's settings measure in inches, A4 elsewhere.
QPageSize paperOf(const QLocale& locale) {
  return QPageSize(locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4);
}

}  // namespace

int report(const std::vector<std::string>& args) {
  // Argument counts must match exactly; anything else prints usage and returns 2.
  const bool text = args.size() == 2 && args[1] == "--text";
  const bool pdf = args.size() == 3 && args[1] == "--pdf";
  if (!text && !pdf) {
    std::cerr << "usage: kova-ledger report TABLE --text | report TABLE --pdf FILE\n";
    return 2;
  }
  const std::string& path = args[0];
  // Fonts and the PDF writer need the GUI library, not a display.  The library's own notices
  // (a missing runtime folder and the like) are not the user's business here; failures reach
  // the user as errors below.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Debug, info and warning messages are dropped; only critical and fatal ones reach stderr.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << "kova-ledger: " << message.toStdString() << "\n";
  });
  // QGuiApplication keeps references to argc and argv, so they are locals that outlive `app`; argv
  // ends with nullptr.
  int argc = 1;
  char name[] = "kova-ledger";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  const QLocale system = platform::SystemLocaleForSettings(QLocale::system());
  const RegionalSettings rs = platform::RegionalSettingsOf(system);
  const QString fileName = print::TableFileName(QString::fromLocal8Bit(path.c_str()));

  Table table;
  try {
    table.setTableName(path);
    table.setReadOnly(true);
    // Fields are added before open, which needs them.
    for (const FieldSpec& s : fundFieldSpecs(FundView::FormView)) table.addField(s);
    table.open();
  } catch (const std::exception& e) {
    return fail(path, e.what());
  }

  if (text) {
    print::ReportText out;
    try {
      print::WriteTableReport(table, fileName, today(), rs, out);
    } catch (const std::exception& e) {
      return fail(path, e.what());
    }
    for (const QString& line : out.texts()) std::cout << line.toStdString() << '\n';
    std::cout.flush();
    // A failed write to stdout shows only in the stream's state after the flush.
    return std::cout ? 0 : fail(path, "Cannot write the output");
  }

  // The output file is checked before anything is printed: the table's own files are refused.
  const std::string& pdfPath = args[2];
  // Held in a unique_ptr so that the constructor's exceptions are caught here while the object
  // outlives the try.
  std::unique_ptr<CsvOutput> file;
  try {
    file = std::make_unique<CsvOutput>(pdfPath, path, "PDF");
  } catch (const std::exception& e) {
    return fail(pdfPath, e.what());
  }
  // The folder and the printed pages are removed when `work` goes out of scope.
  QTemporaryDir work;
  if (!work.isValid()) return fail(pdfPath, "Cannot create a temporary folder for the pages");
  const QString pages = work.filePath(QStringLiteral("report.pdf"));
  try {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pages);
    printer.setPageSize(paperOf(system));
    printer.setDocName(fileName);
    print::PrintReportOn(printer, table, fileName, today(), rs);
  } catch (const std::exception& e) {
    // Returning before finish leaves any existing PDF untouched.
    return fail(path, e.what());
  }
  try {
    QFile in(pages);
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("Cannot read the printed pages");
    const QByteArray bytes = in.readAll();
    // The whole PDF is written into the output stream; any write error surfaces from finish.
    file->stream().write(bytes.constData(), bytes.size());
    file->finish();
  } catch (const std::exception& e) {
    return fail(pdfPath, e.what());
  }
  return 0;
}

}  // namespace kova::ledger_cli
