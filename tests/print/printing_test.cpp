// Printing on paper, through PDF files: the printer text stream, the table report's pages, Table
// Print with its dialog and status window, Window Print, and the printing status window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenuBar>
#include <QPrinter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "../platform/qt_printers.h"
#include "fund_rows.h"
#include "pdf_tools.h"
#include "platform/Printer.h"
#include "platform/PrinterTextStream.h"
#include "platform/ScriptedUi.h"
#include "platform/WindowPrint.h"
#include "print/ReportLines.h"
#include "print/Rstatfrm.h"
#include "print/TableReport.h"
#include "support/temp_dir.h"

using namespace kova;
using namespace kova::testing;
using kova::platform::PrinterError;
using kova::platform::PrinterTextStream;

namespace {

// A fixed date handed to the reports, so that their date lines are the same whichever day the
// tests run.
const Date kToday = Date::fromYmd(2024, 3, 9);

// Sends the printer's output to a PDF file at `path` on portrait paper of the given size; the
// tests then read that file back with the poppler tools. Setting portrait here gives every test
// the same starting orientation, which the report tests rely on when they check that the printer
// is portrait again afterwards.
void printToFile(QPrinter& printer, const QString& path, QPageSize::PageSizeId paper = QPageSize::Letter) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setPageSize(QPageSize(paper));
  printer.setPageOrientation(QPageLayout::Portrait);
}

// Writes one line in an 18 point face and then lines in a 7 point face, checking that each line
// moves the next top down by its own font's height. It then keeps writing small lines until a
// second page starts, and checks that the page broke exactly at the first line whose bottom would
// pass pageHeight.
TEST(PrinterTextStreamTest, LinesGoDownByTheirOwnHeightAndAPageStartsWhenTheNextDoesNotFit) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("s.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printToFile(printer, pdf);
  PrinterTextStream out(printer);
  const QFont small = print::ReportFont("Courier New", 7, true, false);
  const QFont big = print::ReportFont("Arial", 18, true, false);
  out.setFont(big);
  out.open();
  EXPECT_EQ(out.pageCount(), 1);
  out.writeLine("first");
  // Lines start at the top of the page (0), so after one line the next top is that line's height.
  EXPECT_DOUBLE_EQ(out.nextLineTop(), out.lineHeight(big));
  out.setFont(small);
  out.writeLine("second");
  EXPECT_DOUBLE_EQ(out.nextLineTop(), out.lineHeight(big) + out.lineHeight(small));
  // Keeps the two fonts far enough apart that a stream using one fixed height for every line would
  // fail the checks above.
  EXPECT_GT(out.lineHeight(big), 2 * out.lineHeight(small));
  // Counts "first" and "second", so that after each write `written` is the number in the last line
  // written.
  int written = 2;
  while (out.pageCount() == 1) {
    // Measured before the write, so it says whether this line fits below the lines already on the
    // page.
    const bool fits = out.nextLineTop() + out.lineHeight(small) <= out.pageHeight();
    out.writeLine(QString("line %1").arg(++written));
    if (out.pageCount() == 1) {
      EXPECT_TRUE(fits);
    } else {
      EXPECT_FALSE(fits);
    }
  }
  // The line that broke the page starts at top 0 on page 2, so the next top is one small line's
  // height.
  EXPECT_DOUBLE_EQ(out.nextLineTop(), out.lineHeight(small)) << "the line that did not fit opens the page";
  out.close();
  // Only one line went onto page 2, so the file has exactly two pages: the first full page and
  // that single line.
  EXPECT_EQ(pdfPageCount(pdf), 2);
  EXPECT_EQ(pdfPageLines(pdf, 2), QStringList{QString("line %1").arg(written)});
  EXPECT_EQ(pdfPageLines(pdf, 1).first(), "first");
  EXPECT_EQ(pdfPageLines(pdf, 1).last(), QString("line %1").arg(written - 1));
}

// A printer that cannot start another page, as one that ran out of paper or lost its connection.
class OnePagePrinter : public QPrinter {
 public:
  OnePagePrinter() : QPrinter(QPrinter::HighResolution) {}
  bool newPage() override { return false; }
};

// Each case has its own scope, so its printer and stream are destroyed before the next case
// starts.
TEST(PrinterTextStreamTest, FailuresToStartWriteOrFinishAreErrors) {
  QTemporaryDir dir;
  {
    QPrinter printer;
    // The folder does not exist, so opening the job must fail with a PrinterError.
    printToFile(printer, dir.filePath("no/such/folder/x.pdf"));
    PrinterTextStream out(printer);
    EXPECT_THROW(out.open(), PrinterError);
  }
  {
    OnePagePrinter printer;
    printToFile(printer, dir.filePath("one.pdf"));
    PrinterTextStream out(printer);
    out.setFont(print::ReportFont("Arial", 18, true, false));
    out.open();
    int lines = 0;
    try {
      // The loop is capped at 1000 lines, so a stream that never reports the failed page break
      // ends the test instead of running on.
      for (; lines < 1000; ++lines) out.writeLine("x");
      ADD_FAILURE() << "no error at the end of the page";
    } catch (const PrinterError& e) {
      // The error message names the output file.
      EXPECT_NE(QString(e.what()).indexOf("one.pdf"), -1) << e.what();
    }
    // More than 10 lines went through, so the failure came at the page break and not at the first
    // line.
    EXPECT_GT(lines, 10);
    EXPECT_FALSE(out.isOpen()) << "the job is abandoned after a failed line";
  }
  {
    // No print system: Qt prints to PDF with no file.  The message says there is no printer.
    QPrinter printer;
    // An empty output file name stands for a machine with no print system.
    printToFile(printer, QString());
    PrinterTextStream out(printer);
    try {
      out.open();
      ADD_FAILURE() << "printed without a printer";
    } catch (const PrinterError& e) {
      EXPECT_STREQ(e.what(), "Cannot start printing on the printer (none is set up)");
    }
  }
  {
    QPrinter printer;
    // /dev/full can be opened but every write to it fails for lack of space, so the job starts and
    // the failure only shows when close finishes it.
    printToFile(printer, "/dev/full");
    PrinterTextStream out(printer);
    out.open();
    out.writeLine("lost");
    EXPECT_THROW(out.close(), PrinterError);
  }
}

// Runs each report test on every paper size given in INSTANTIATE_TEST_SUITE_P.
class ReportOnPaperTest : public ::testing::TestWithParam<QPageSize::PageSizeId> {};

TEST_P(ReportOnPaperTest, PageHeadingsOpenTheirPagesAndTheLinesFitTheWidth) {
  kova::test::TempDir dir;
  const std::string path = dir.file("GROWTH.fnd");
  // Four pages: a steady drift of the page headings shows only after a few pages.
  writeNumberedRows(path, 160);
  Table table;
  openFormViewTable(table, path);
  const QString pdf = QString::fromStdString(dir.file("report.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printToFile(printer, pdf, GetParam());
  // Taken before printing, so the test can check at the end that the report gave the printer its
  // own margins back.
  const QMarginsF marginsBefore = printer.pageLayout().margins(QPageLayout::Point);

  // The widest line in the record face fits the printable width of the landscape page.
  {
    // A separate printer, so that turning it to landscape and setting report margins leaves
    // `printer` untouched for the checks after the report.
    QPrinter probe(QPrinter::HighResolution);
    printToFile(probe, dir.file("probe.pdf").c_str(), GetParam());
    probe.setPageOrientation(QPageLayout::Landscape);
    probe.setPageMargins(print::ReportPageMargins(probe), QPageLayout::Point);
    const QFontMetricsF metrics(print::ReportFont("Courier New", 7, true, true), &probe);
    // The paint rectangle is taken in device pixels at the printer's resolution, the same units as
    // the font metrics built on that printer.
    const qreal width = probe.pageLayout().paintRectPixels(probe.resolution()).width();
    EXPECT_LE(metrics.horizontalAdvance(print::RuleLine()), width);
    EXPECT_LE(metrics.horizontalAdvance(print::ColumnHeadingLine()), width);
  }

  print::PrintReportOn(printer, table, "GROWTH.fnd", kToday, RegionalSettings::unitedStates());

  ASSERT_EQ(pdfPageCount(pdf), 4);
  // Landscape page sizes in points: Letter is 792 by 612, A4 rounds to 842 by 595.
  const QString landscape = GetParam() == QPageSize::Letter ? "792 x 612" : "842 x 595";
  for (int page = 1; page <= 4; ++page) EXPECT_EQ(pdfPageSize(pdf, page), landscape) << page;
  EXPECT_EQ(pdfPageLines(pdf, 1).first(), "KOVA: Velmora");
  for (int page = 2; page <= 4; ++page) {
    const QStringList lines = pdfPageLines(pdf, page);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QString("PAGE %1").arg(page))) << lines.first();
    EXPECT_TRUE(lines.first().endsWith("GROWTH.fnd")) << lines.first();
  }
  // Every later page starts alike: the heading at the same height, as many blank lines above it
  // as the first page's fillers spilled over, never creeping down the page.
  const double headingTop = pdfWordTop(pdf, 2, "PAGE");
  EXPECT_GT(headingTop, 0);
  // Below 150 points from the top, so the heading is near the top of its page and not pushed down
  // by stray fillers.
  EXPECT_LT(headingTop, 150);
  // Half a point allows for rounding in the positions pdftotext reports.
  for (int page = 3; page <= 4; ++page) EXPECT_NEAR(pdfWordTop(pdf, page, "PAGE"), headingTop, 0.5) << page;
  for (int page = 1; page <= 4; ++page) {
    const QString last = pdfPageLines(pdf, page).last();
    // pdfPageLines drops the blank filler lines, so each page's last text line is its last record:
    // page p ends with Record 52p, capped at 160. For example, page 2 ends with Record 104 and
    // page 4 with min(160, 208) = 160.
    EXPECT_TRUE(last.contains(QString("Record %1").arg(std::min(160, 52 * page)))) << last;
  }
  // The printer is portrait afterwards, with its own margins back.
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
  EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Point), marginsBefore);
}

// Each report test runs twice, once on Letter paper and once on A4.
INSTANTIATE_TEST_SUITE_P(LetterAndA4, ReportOnPaperTest, ::testing::Values(QPageSize::Letter, QPageSize::A4));

// A stand-in for the printing status window that remembers what it saw.
class StatusProbe : public QWidget {
 public:
  // The number of show events, that is, how many times the window was shown.
  int shown = 0;
  bool hourglassWhileShown = false;

 protected:
  void showEvent(QShowEvent*) override { ++shown; }
  // Records whether the application's override cursor was the wait cursor when the window was
  // hidden, which tells the test the hourglass was on while the window showed.
  void hideEvent(QHideEvent*) override {
    hourglassWhileShown = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
  }
};

// 53 records make a two-page report. The current record is moved to 7 so that each test can check
// the print puts the table back on it.
class TablePrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("GROWTH.fnd");
    writeNumberedRows(path_, 53);
    openFormViewTable(table_, path_);
    table_.moveTo(7);
    pdf_ = QString::fromStdString(dir_.file("printed.pdf"));
  }
  kova::test::TempDir dir_;
  std::string path_;
  Table table_;
  QString pdf_;
  // Passed to PrintTableReport as its status window, so its counters show how the report used the
  // window.
  StatusProbe status_;
};

TEST_F(TablePrintTest, CancelInTheDialogChangesNothing) {
  // The scripted UI answers the print dialog in place of a user; here it answers Cancel.
  kova::platform::ScriptedUi script;
  script.cancelPrint();
  QPrinter& printer = kova::platform::CurrentPrinter();
  const QPageLayout before = printer.pageLayout();
  print::PrintTableReport(table_, QString::fromStdString(path_), nullptr, &status_);
  // Only the print dialog was asked for; nothing else was shown.
  EXPECT_EQ(script.trace(), QStringList{"print"});
  EXPECT_EQ(status_.shown, 0);
  // The current printer's output file, set in the test main, was never created, so nothing was
  // printed.
  EXPECT_FALSE(QFile::exists(printer.outputFileName()));
  EXPECT_TRUE(printer.pageLayout().isEquivalentTo(before));
  EXPECT_EQ(table_.recNo(), 7u);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TablePrintTest, OkPrintsOnTheChosenPrinterOnceAndLeavesItPortrait) {
  kova::platform::ScriptedUi script;
  const QString pdf = pdf_;
  // Plays the user's choices in the dialog: the output file, A4, landscape and three copies. The
  // lambda keeps its own copy of the path.
  script.answerPrint([pdf](QPrinter& p) {
    p.setOutputFileName(pdf);
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPageOrientation(QPageLayout::Landscape);
    p.setCopyCount(3);
  });
  print::PrintTableReport(table_, QString::fromStdString(path_), nullptr, &status_);
  // 53 records: 52 on the first page and one on the second.
  EXPECT_EQ(pdfPageCount(pdf_), 2);
  EXPECT_EQ(pdfPageSize(pdf_), "842 x 595");
  EXPECT_TRUE(pdfPageLines(pdf_, 1).at(1).endsWith("GROWTH.fnd"));
  QPrinter& printer = kova::platform::CurrentPrinter();
  // The chosen output file is kept, while orientation and copy count are back to portrait and 1
  // after the job.
  EXPECT_EQ(printer.outputFileName(), pdf_) << "the choice holds for later printing";
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
  EXPECT_EQ(printer.copyCount(), 1);
  EXPECT_EQ(status_.shown, 1);
  // The hourglass was still on when the status window was hidden, so it covered the whole time the
  // window showed.
  EXPECT_TRUE(status_.hourglassWhileShown);
  EXPECT_FALSE(status_.isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(table_.recNo(), 7u);
  EXPECT_FALSE(table_.controlsDisabled());
}

TEST_F(TablePrintTest, AnErrorIsPassedOnWithTheCursorAndStatusWindowPutBack) {
  kova::platform::ScriptedUi script;
  // The dialog chooses a folder that does not exist, so the print job fails when it starts.
  script.answerPrint([](QPrinter& p) { p.setOutputFileName("/no/such/folder/r.pdf"); });
  // The error reaches the caller, and the checks below show that the window, cursor, printer and
  // table were all put back first.
  EXPECT_THROW(print::PrintTableReport(table_, QString::fromStdString(path_), nullptr, &status_), PrinterError);
  EXPECT_FALSE(status_.isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(kova::platform::CurrentPrinter().pageLayout().orientation(), QPageLayout::Portrait);
  EXPECT_FALSE(table_.controlsDisabled());
  EXPECT_EQ(table_.recNo(), 7u);
}

// A window filled with one colour, to find its image on the printed page.
class Swatch : public QWidget {
 public:
  // Fills the window's background with `colour` through its palette and auto fill, so the window's
  // area shows as a solid block on the printed page.
  Swatch(int w, int h, QColor colour) {
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    setAutoFillBackground(true);
    resize(w, h);
  }
};

class WindowPrintTest : public ::testing::Test {
 protected:
  void SetUp() override { printToFile(printer_, dir_.filePath("window.pdf")); }
  // Prints the window, checks that the result is one portrait Letter page (612 by 792 points),
  // renders that page at the window's own resolution and returns the box around its red pixels.
  QRect printedBounds(QWidget& window) {
    kova::platform::PrintWindow(window, printer_);
    EXPECT_EQ(pdfPageCount(printer_.outputFileName()), 1);
    EXPECT_EQ(pdfPageSize(printer_.outputFileName()), "612 x 792");
    // At the window's own resolution a proportional print shows the image pixel for pixel.
    page_ = pdfPageImage(printer_.outputFileName(), 1, window.logicalDpiX());
    // boundsOf counts a pixel when each channel is within 40 of the colour, so smoothed edges
    // still count as red.
    return boundsOf(page_, qRgb(255, 0, 0));
  }
  // The top-left of the printable area, in pixels at the window's resolution, the same scale as
  // the rendered page image.
  QPoint printableTopLeft(const QWidget& window) {
    return printer_.pageLayout().paintRectPixels(window.logicalDpiX()).topLeft();
  }
  QTemporaryDir dir_;
  QPrinter printer_{QPrinter::HighResolution};
  // Kept so that tests can compare the printed bounds with the size of the rendered page.
  QImage page_;
};

TEST_F(WindowPrintTest, TheClientAreaKeepsItsSizeFromTheTopLeftOfThePrintableArea) {
  Swatch window(300, 200, Qt::red);
  // The label at (20, 20) leaves red all round it, so the red bounds still mark the whole client
  // area.
  auto* label = new QLabel("Window Print", &window);
  label->move(20, 20);
  window.show();
  const QRect printed = printedBounds(window);
  // Two or three pixels of tolerance allow for smoothing at the edges of the rendered image.
  EXPECT_NEAR(printed.left(), printableTopLeft(window).x(), 2);
  EXPECT_NEAR(printed.top(), printableTopLeft(window).y(), 2);
  EXPECT_NEAR(printed.width(), 300, 3);
  EXPECT_NEAR(printed.height(), 200, 3);
}

TEST_F(WindowPrintTest, AWindowWiderThanThePageIsCutNotShrunk) {
  // 2000 pixels is wider than the page at the window's resolution.
  Swatch window(2000, 150, Qt::red);
  window.show();
  const QRect printed = printedBounds(window);
  EXPECT_NEAR(printed.height(), 150, 3);
  // The red reaches the right edge of the page, and its height stays at 150, so the window was cut
  // at the page edge and not scaled down.
  EXPECT_GE(printed.right(), page_.width() - 3) << "runs off the right edge";
}

TEST_F(WindowPrintTest, TheMenuBarIsLeftOut) {
  Swatch window(300, 200, Qt::red);
  // The menu bar is set through the layout, so it takes the top of the window above the red area
  // that gets printed.
  auto* layout = new QVBoxLayout(&window);
  auto* bar = new QMenuBar(&window);
  bar->addMenu("&File");
  layout->setMenuBar(bar);
  window.show();
  // A bar with a real height; otherwise the checks below could not tell whether the bar was left
  // out.
  ASSERT_GT(bar->height(), 5);
  const QRect printed = printedBounds(window);
  // The print is 200 pixels less the bar's height and starts at the printable top, so only the
  // area below the bar was printed.
  EXPECT_NEAR(printed.height(), 200 - bar->height(), 3);
  EXPECT_NEAR(printed.top(), printableTopLeft(window).y(), 2);
}

TEST(ReportStatusTest, ABlueFixedWindowSayingPrintingThatItsFrameCannotClose) {
  TReportStatus status;
  EXPECT_EQ(status.windowTitle(), "Report");
  EXPECT_EQ(status.size(), QSize(427, 132));
  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(status.minimumSize(), status.maximumSize());
  const Qt::WindowFlags flags = status.windowFlags();
  // A customised frame with no system menu, close, minimise or maximise buttons.
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  for (Qt::WindowType absent : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint})
    EXPECT_FALSE(flags & absent) << absent;
  EXPECT_EQ(status.pos(), QPoint(98, 139));
  EXPECT_EQ(status.palette().color(QPalette::Window), QColor(0, 0, 255));
  EXPECT_EQ(status.Label1->text(), "Printing...");
  EXPECT_EQ(status.Label1->pos(), QPoint(184, 52));
  EXPECT_TRUE(status.Label1->font().bold());
  EXPECT_EQ(status.Label1->palette().color(QPalette::WindowText), QColor(Qt::white));
  status.show();
  // close() returns false and the window stays on screen, so the window refuses to be closed.
  EXPECT_FALSE(status.close());
  EXPECT_TRUE(status.isVisible());
  // No cursor is set before activation; after the WindowActivate event below the window shows the
  // wait cursor.
  EXPECT_FALSE(status.testAttribute(Qt::WA_SetCursor));
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&status, &activate);
  EXPECT_EQ(status.cursor().shape(), Qt::WaitCursor);
  status.hide();
  EXPECT_FALSE(status.isVisible());
}

}  // namespace
