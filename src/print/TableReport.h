// The table report: every record of a fund table, one line each in table order, under a title
// block on the first page and a page heading on each later page, 52 record lines a page.
//
// The report writes lines and font changes to a ReportOutput.  The printer output draws them
// through the printer text stream; ReportText keeps them as text, which is what kova-ledger's
// `report --text` prints and what the tests read.  Both receive exactly the same lines.
#pragma once

#include <QFont>
#include <QMarginsF>
#include <QString>
#include <QStringList>
#include <vector>

#include "dataset/regional.h"
#include "dataset/value.h"

class QPrinter;
class QWidget;

namespace kova {
class Table;
}

namespace kova::print {

// Record lines on each page.
inline constexpr int kRecordLinesPerPage = 52;

// Where the report goes.  open() comes first and close() last when all goes well; after an error
// abort() is called instead of close().
class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  virtual void open() = 0;
  // The font of the lines written from now on.
  virtual void setFont(const QFont& font) = 0;
  virtual void writeLine(const QString& line) = 0;
  virtual void close() = 0;
  virtual void abort() {}
};

// The report's fonts: "Arial" 18 point bold for the title, "Arial" 10 point italic for the date
// line, "Courier New" 7 point bold italic for headings and bold for record lines.
QFont ReportFont(const char* face, int points, bool bold, bool italic);

// Writes the report of `table` (open, with the fund record's fields) to `out`: opens it, writes
// the title block, walks the table from its first record with the table's bound controls
// suspended, closes it, and puts the table back on the record that was current (when the table
// was browsing a stored record; otherwise it stays on its last record).  Moving to the first
// record posts an edit in progress, or drops it when nothing was changed.  The bound controls are
// resumed however the report ends; after an error the output is aborted, the table taken back to
// its record where it can be, and the error passed on.
void WriteTableReport(Table& table, const QString& fileName, Date today, const RegionalSettings& rs,
                      ReportOutput& out);

// The report as text: each line with the font it was written in.
class ReportText : public ReportOutput {
 public:
  struct Line {
    QString text;
    QFont font;
  };
  void open() override { opened_ = true; }
  void setFont(const QFont& font) override { font_ = font; }
  void writeLine(const QString& line) override { lines_.push_back({line, font_}); }
  void close() override { closed_ = true; }
  const std::vector<Line>& lines() const { return lines_; }
  QStringList texts() const;
  bool opened() const { return opened_; }
  bool closed() const { return closed_; }

 private:
  std::vector<Line> lines_;
  QFont font_;
  bool opened_ = false;
  bool closed_ = false;
};

// Prints the report on `printer`: landscape, with margins that fit the 176-character lines and
// bring every page heading to the top of its page; afterwards the printer is portrait and has
// its margins back, whether or not the report succeeded.  Throws PrinterError or the table
// store's error.
void PrintReportOn(QPrinter& printer, Table& table, const QString& fileName, Date today,
                   const RegionalSettings& rs);

// The Form View's Table Print: the print dialog over `dialogParent` (Cancel: nothing happens);
// then, with `statusWindow` shown and the hourglass as the application's cursor, the report of
// `table` on the printer chosen, headed with the file-name part of `tableNameText`, today's date
// and the regional settings in force.  Errors are passed on after the cursor and the status
// window are put back.
void PrintTableReport(Table& table, const QString& tableNameText, QWidget* dialogParent, QWidget* statusWindow);

// The margins (in points) that PrintReportOn gives a landscape page of `printer`.
QMarginsF ReportPageMargins(const QPrinter& printer);

}  // namespace kova::print
