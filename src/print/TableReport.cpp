#include "print/TableReport.h"

#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QFontMetricsF>
#include <QPrinter>
#include <QWidget>
#include <optional>

#include "dataset/table.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/PrinterTextStream.h"
#include "print/ReportLines.h"

namespace kova::print {

namespace {

// A record line past this count ends the page.  The count starts at 8 (the title block) on the
// first page and at 8 again under each page heading, so every page holds 52 record lines.
constexpr int kLastLineOfPage = 59;

// The page geometry.  A later page holds its heading (4 lines), 52 record lines and 12 blank
// filler lines, 68 lines of the 7-point face; the printable height is 68.5 such lines, so the
// next page heading never fits below the fillers and always opens a new page.  The title block
// of the first page is taller than a page heading, so some of its 11 fillers spill onto page 2;
// each later page then starts with the same number of blank lines before its heading.
constexpr qreal kPageLines = 68.5;
constexpr qreal kPreferredMargin = 18;  // points: a quarter inch

class PrinterOutput : public ReportOutput {
 public:
  explicit PrinterOutput(QPrinter& printer) : stream_(printer) {}
  void open() override { stream_.open(); }
  void setFont(const QFont& font) override { stream_.setFont(font); }
  void writeLine(const QString& line) override { stream_.writeLine(line); }
  void close() override { stream_.close(); }
  void abort() override { stream_.abort(); }

 private:
  platform::PrinterTextStream stream_;
};

Date today() {
  const QDate d = QDate::currentDate();
  return Date::fromYmd(d.year(), d.month(), d.day());
}

}  // namespace

QFont ReportFont(const char* face, int points, bool bold, bool italic) {
  QFont font{QString::fromLatin1(face)};
  // Where the face is missing, a face of the same kind takes its place: the record lines need a
  // fixed pitch to line up.
  font.setStyleHint(QString::fromLatin1(face) == QLatin1String("Courier New") ? QFont::TypeWriter : QFont::SansSerif);
  font.setPointSize(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QStringList ReportText::texts() const {
  QStringList out;
  for (const Line& l : lines_) out << l.text;
  return out;
}

void WriteTableReport(Table& table, const QString& fileName, Date date, const RegionalSettings& rs, ReportOutput& out) {
  std::optional<Bookmark> position;
  try {
    out.open();
    out.setFont(ReportFont("Arial", 18, true, false));
    out.writeLine(QStringLiteral(" "));
    out.writeLine(QStringLiteral("   KOVA:  Velmora"));
    out.setFont(ReportFont("Arial", 10, false, true));
    out.writeLine(DateLine(date, fileName, rs));
    const QFont headingFont = ReportFont("Courier New", 7, true, true);
    const QFont recordFont = ReportFont("Courier New", 7, true, false);
    out.setFont(headingFont);
    out.writeLine(QStringLiteral(" "));
    out.writeLine(ColumnHeadingLine());
    out.writeLine(RuleLine());
    out.setFont(recordFont);
    int lineCount = 8;
    int page = 1;
    const RecordLineFormat format(table, rs);

    position = table.getBookmark();
    table.disableControls();
    try {
      for (table.first(); !table.eof(); table.next()) {
        out.writeLine(format.line());
        if (++lineCount > kLastLineOfPage) {
          ++page;
          out.setFont(headingFont);
          for (int i = 0, fillers = page == 2 ? 11 : 12; i < fillers; ++i) out.writeLine(QStringLiteral(" "));
          out.writeLine(PageNumberLine(page, fileName));
          out.writeLine(QStringLiteral(" "));
          out.writeLine(ColumnHeadingLine());
          out.writeLine(RuleLine());
          out.setFont(recordFont);
          lineCount = 8;
        }
      }
      out.close();
      table.gotoBookmark(position);
      table.freeBookmark(position);
    } catch (...) {
      table.enableControls();
      throw;
    }
    table.enableControls();
  } catch (...) {
    out.abort();
    try {
      table.gotoBookmark(position);
    } catch (...) {
      // The first error is the one to report.
    }
    throw;
  }
}

QMarginsF ReportPageMargins(const QPrinter& printer) {
  QPageLayout layout = printer.pageLayout();
  layout.setUnits(QPageLayout::Point);
  const QRectF paper = layout.fullRectPoints();
  const QMarginsF minimum = layout.minimumMargins();
  auto* device = const_cast<QPrinter*>(&printer);
  const QFontMetricsF metrics(ReportFont("Courier New", 7, true, false), device);
  const qreal dotsToPoints = 72.0 / printer.resolution();
  const qreal body = kPageLines * (metrics.ascent() + metrics.descent()) * dotsToPoints;

  QMarginsF m(std::max(kPreferredMargin, minimum.left()), std::max(kPreferredMargin, minimum.top()),
              std::max(kPreferredMargin, minimum.right()), 0);
  m.setBottom(paper.height() - m.top() - body);
  if (m.bottom() < minimum.bottom()) {
    m.setTop(paper.height() - body - minimum.bottom());
    m.setBottom(minimum.bottom());
  }
  if (m.top() < minimum.top()) {
    // A page too short for the geometry: the most it can hold.
    m.setTop(minimum.top());
    m.setBottom(minimum.bottom());
  }
  const qreal lineWidth = kReportLineWidth * metrics.horizontalAdvance(QLatin1Char('0')) * dotsToPoints;
  if (paper.width() - m.left() - m.right() < lineWidth) {
    m.setLeft(minimum.left());
    m.setRight(minimum.right());
  }
  return m;
}

void PrintReportOn(QPrinter& printer, Table& table, const QString& fileName, Date date, const RegionalSettings& rs) {
  const QPageLayout before = printer.pageLayout();
  struct Restore {
    QPrinter& printer;
    QPageLayout layout;
    ~Restore() {
      layout.setOrientation(QPageLayout::Portrait);
      printer.setPageLayout(layout);
    }
  } restore{printer, before};
  if (!printer.setPageOrientation(QPageLayout::Landscape))
    throw platform::PrinterError("Cannot print in landscape orientation on " +
                                 platform::PrinterDescription(printer).toStdString());
  printer.setPageMargins(ReportPageMargins(printer), QPageLayout::Point);
  PrinterOutput out(printer);
  WriteTableReport(table, fileName, date, rs, out);
}

void PrintTableReport(Table& table, const QString& tableNameText, QWidget* dialogParent, QWidget* statusWindow) {
  QPrinter& printer = platform::CurrentPrinter();
  if (!platform::ShowPrintDialog(printer, dialogParent)) return;
  printer.setCopyCount(1);  // the report prints once, whatever the dialog asked

  struct Busy {
    QWidget* status;
    explicit Busy(QWidget* s) : status(s) {
      if (status) {
        status->show();
        // Lets the window appear before the report keeps the program busy.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      }
      QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~Busy() {
      if (status) status->hide();
      QApplication::restoreOverrideCursor();
    }
  } busy(statusWindow);
  PrintReportOn(printer, table, TableFileName(tableNameText), today(), regionalSettings());
}

}  // namespace kova::print
