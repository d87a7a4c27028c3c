// The table report's lines: what a printer receives, line by line, for tables of various sizes
// and values, and what the report does to the table it walks.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>

#include "dataset/datasource.h"
#include "fund_rows.h"
#include "print/ReportLines.h"
#include "print/TableReport.h"
#include "support/temp_dir.h"
#include "../platform/qt_printers.h"

using namespace kova;
using namespace kova::print;
using kova::testing::Row;

namespace {

// With United States settings this date prints as 3/9/2024 in the date line, which shapeOf relies
// on.
const Date kToday = Date::fromYmd(2024, 3, 9);

class ReportLinesTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = dir_.file("GROWTH.fnd"); }

  // Runs the report into a ReportText that records its lines, checks that the output was both
  // opened and closed, keeps each line with its font in lines_ and returns the texts alone.
  QStringList report(Table& table, const RegionalSettings& rs = RegionalSettings::unitedStates()) {
    ReportText out;
    WriteTableReport(table, "GROWTH.fnd", kToday, rs, out);
    EXPECT_TRUE(out.opened());
    EXPECT_TRUE(out.closed());
    lines_ = out.lines();
    return out.texts();
  }

  // Writes `rows` to the fixture's table file, opens it in form view and returns its report.
  QStringList reportOf(const std::vector<Row>& rows, const RegionalSettings& rs = RegionalSettings::unitedStates()) {
    kova::testing::writeRows(path_, rows);
    Table table;
    kova::testing::openFormViewTable(table, path_);
    return report(table, rs);
  }

  kova::test::TempDir dir_;
  std::string path_;
  // Each line of the last report with its font, for the font checks.
  std::vector<ReportText::Line> lines_;
};

// One letter per line: T title, D date line, B blank (one space), H column headings, U rule,
// P page number line, R record line.
QString shapeOf(const QStringList& lines) {
  // Any line that matches none of the fixed forms counts as a record, so a stray line shows as an
  // extra R in the shape.
  QString shape;
  for (const QString& l : lines) {
    if (l == " ") shape += 'B';
    else if (l == ColumnHeadingLine()) shape += 'H';
    else if (l == RuleLine()) shape += 'U';
    else if (l.startsWith("   PAGE ")) shape += 'P';
    else if (l == "   KOVA:  Velmora") shape += 'T';
    else if (l.startsWith("      3/9/2024     ")) shape += 'D';
    else shape += 'R';
  }
  return shape;
}

TEST_F(ReportLinesTest, HeadingAndRuleAre176CharactersAndTheHeadingsEndOverTheirColumns) {
  EXPECT_EQ(ColumnHeadingLine().size(), kReportLineWidth);
  EXPECT_EQ(RuleLine().size(), kReportLineWidth);
  // Two spaces and then 174 em dashes (U+2014) make up the 176 characters.
  EXPECT_EQ(RuleLine().left(3), QString("  ") + QChar(0x2014));
  EXPECT_EQ(RuleLine().count(QChar(0x2014)), 174);
  // A record whose values fill their columns exactly: each right-aligned heading ends in the
  // character column where its value ends.
  Row full;
  full.date = Date::fromYmd(2024, 12, 31);
  full.text = "Transaction";
  // Values big enough to fill every number column to its full width.
  full.numbers = {1e8, 1e8, 1e8, 100, 1e6, 1e6, 1e8, 1e6, 1e8, 1e8, 10000};
  const QString line = reportOf({full}).at(6);
  ASSERT_EQ(line.size(), kReportLineWidth) << line;
  const QString heading = ColumnHeadingLine();
  for (const char* title : {"Tr. Date", "Net Inv.", "Purch Amt", "Redemp Amt", "NAV", "Purch Shs", "Sale Shs",
                            "Cost/Sold", "Share Bal", "Market Val", "Cum. Cost", "Avg/Sh"}) {
    // The heading's last character; the value must end in the same column and be followed by a
    // space, unless it ends the line.
    const qsizetype end = heading.indexOf(title) + qsizetype(strlen(title)) - 1;
    EXPECT_NE(line[end], ' ') << title << " in " << line;
    if (end + 1 < line.size()) {
      EXPECT_EQ(line[end + 1], ' ') << title << " in " << line;
    }
  }
  // The text column is left aligned: it starts where its heading starts.
  EXPECT_EQ(line.indexOf("Transaction"), heading.indexOf("Transaction"));
}

TEST_F(ReportLinesTest, AnEmptyTablePrintsTheHeadingBlockAloneInItsFonts) {
  const QStringList lines = reportOf({});
  // Blank, title, date line, blank, column headings, rule: the heading block with no record lines
  // after it.
  EXPECT_EQ(lines, (QStringList{" ", "   KOVA:  Velmora", "      3/9/2024     GROWTH.fnd", " ",
                                ColumnHeadingLine(), RuleLine()}));
  struct Expected {
    const char* face;
    int points;
    bool bold, italic;
  } fonts[] = {{"Arial", 18, true, false}, {"Arial", 18, true, false}, {"Arial", 10, false, true},
               {"Courier New", 7, true, true}, {"Courier New", 7, true, true}, {"Courier New", 7, true, true}};
  ASSERT_EQ(lines_.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(lines_[i].font.family(), fonts[i].face) << i;
    EXPECT_EQ(lines_[i].font.pointSize(), fonts[i].points) << i;
    EXPECT_EQ(lines_[i].font.bold(), fonts[i].bold) << i;
    EXPECT_EQ(lines_[i].font.italic(), fonts[i].italic) << i;
  }
}

TEST_F(ReportLinesTest, PagesHold52RecordLinesThenFillersAndAPageHeading) {
  const QString head = "BTDBHU";
  auto records = [](int n) { return QString(n, 'R'); };
  // A page holds 52 record lines followed by blank fillers and a page heading, which comes even
  // when no records follow. The fillers number 11 after the first page's records and 12 after the
  // second page's; for 104 records the shape is the head, 52 R, 11 B, PBHU, 52 R, 12 B, PBHU.
  struct Case {
    int records;
    QString shape;
  } cases[] = {
      {1, head + records(1)},
      {51, head + records(51)},
      {52, head + records(52) + QString(11, 'B') + "PBHU"},
      {53, head + records(52) + QString(11, 'B') + "PBHU" + records(1)},
      {104, head + records(52) + QString(11, 'B') + "PBHU" + records(52) + QString(12, 'B') + "PBHU"},
      {105, head + records(52) + QString(11, 'B') + "PBHU" + records(52) + QString(12, 'B') + "PBHU" + records(1)},
  };
  for (const Case& c : cases) {
    // Each case has its own folder and table, so the cases do not share a file.
    kova::test::TempDir dir;
    const std::string path = dir.file("GROWTH.fnd");
    kova::testing::writeNumberedRows(path, c.records);
    Table table;
    kova::testing::openFormViewTable(table, path);
    const QStringList lines = report(table);
    ASSERT_EQ(shapeOf(lines), c.shape) << c.records << " records";
    // Records in table order, the page numbers counted from 2, headings and fillers in the
    // heading face and record lines in the bold one.
    int record = 0, page = 1;
    // Starts after the six-line heading block.
    for (size_t i = 6; i < lines_.size(); ++i) {
      const QString& text = lines_[i].text;
      const bool isRecord = c.shape[qsizetype(i)] == 'R';
      if (isRecord) {
        // The text column holds 11 characters, as "Dividend reinvested" printing as "Dividend re"
        // shows, so only the first 11 characters of the expected text are looked for.
        EXPECT_TRUE(text.contains(QString("Record %1").arg(++record).left(11))) << text;
      }
      if (c.shape[qsizetype(i)] == 'P') {
        // The first page heading says PAGE 2, since the first page has the title instead.
        EXPECT_EQ(text, QString("   PAGE %1     GROWTH.fnd").arg(++page));
      }
      // Headings and fillers are italic and record lines are not; every line is bold.
      EXPECT_EQ(lines_[i].font.italic(), !isRecord) << i;
      EXPECT_TRUE(lines_[i].font.bold());
    }
    EXPECT_EQ(record, c.records);
  }
}

TEST_F(ReportLinesTest, ColumnsPadCutAndOverflowAsTheirTextsNeed) {
  Row reinvested;
  reinvested.date = Date::fromYmd(2024, 1, 5);
  reinvested.text = "Dividend reinvested";
  // Blank numbers print as zero. The negative Cost/Sold prints as ($3.50). The NAV 12.3456 rounds
  // to $12.35. Shares take 3 decimals (20.25 gives 20.250, 1234.5678 gives 1234.568 with no
  // thousands separator), and the average cost takes 4 (10.125 gives 10.1250).
  reinvested.numbers = {1234.5, 250, std::nullopt, 12.3456, 20.25, std::nullopt, -3.5, 1234.5678, 1e6, 0, 10.125};
  Row blank;  // no date, no text, no numbers but a NAV of 1000
  blank.numbers[3] = 1000;
  const QStringList lines = reportOf({reinvested, blank});
  // Six heading lines and two record lines.
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[6],
            "   1/5/2024 Dividend re        $1,234.50         $250.00           $0.00   $12.35      20.250       "
            "0.000         ($3.50)    1234.568   $1,000,000.00           $0.00    10.1250");
  // The NAV's 9 characters overflow its 8: one space before it, and the rest of the line one
  // character further right.
  EXPECT_EQ(lines[7],
            "                                   $0.00           $0.00           $0.00 $1,000.00       0.000       "
            "0.000           $0.00       0.000           $0.00           $0.00     0.0000");
  // The overflowing NAV makes this line one character longer than the others.
  EXPECT_EQ(lines[7].size(), kReportLineWidth + 1);
}

TEST_F(ReportLinesTest, RegionalMoneyCountsCharactersNotBytes) {
  RegionalSettings euro;
  euro.currencySymbol = "€";
  euro.currencyFormat = 3;
  euro.negativeCurrencyFormat = 8;
  euro.thousandSeparator = ".";
  euro.decimalSeparator = ",";
  euro.currencyDecimals = 0;  // the report writes money with 2 decimals whatever the settings say
  Row buy;
  buy.date = Date::fromYmd(2024, 12, 31);
  buy.text = "Buy";
  // The negative Share Bal is not money, so it prints with a minus sign (-2,500). The average cost
  // 0.12345 rounds to 0,1235 at 4 decimals.
  buy.numbers = {5000, 0, 0, 9.5, 1, 0, 0, -2.5, 0, 0, 0.12345};
  const QStringList lines = reportOf({buy}, euro);
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[6],
            " 12/31/2024 Buy               5.000,00 €          0,00 €          0,00 €   9,50 €       1,000       "
            "0,000          0,00 €      -2,500          0,00 €          0,00 €     0,1235");
  // The line is measured with CharacterCount, and the multi-byte euro sign still makes it exactly
  // 176 characters.
  EXPECT_EQ(CharacterCount(lines[6]), kReportLineWidth);
}

TEST_F(ReportLinesTest, TheFileNameIsThePartAfterTheLastSlashAsTyped) {
  EXPECT_EQ(TableFileName("/home/ann/Funds/Growth.FND"), "Growth.FND");
  EXPECT_EQ(TableFileName("growth.fnd"), "growth.fnd");
  EXPECT_EQ(TableFileName("../x/My Fund.dat"), "My Fund.dat");
  // Six spaces, the date in the regional form, five spaces, then the file name as given.
  EXPECT_EQ(DateLine(kToday, "Growth.FND", RegionalSettings::unitedStates()), "      3/9/2024     Growth.FND");
}

// Attaches a data source to the table, as a bound control would have, and counts each kind of
// notice the table sends it.
class NoticeCounter {
 public:
  explicit NoticeCounter(Table& table) : source_(&table) {
    source_.setHandler([this](DataEvent e, const Field*) { ++counts_[int(e)]; });
    counts_.fill(0);
  }
  int scrolled() const { return counts_[int(DataEvent::Scrolled)]; }
  int total() const {
    int n = 0;
    for (int c : counts_) n += c;
    return n;
  }
  void reset() { counts_.fill(0); }

 private:
  DataSource source_;
  std::array<int, 5> counts_{};
};

TEST_F(ReportLinesTest, TheWalkIsHiddenFromBoundControlsAndTheRecordComesBack) {
  kova::testing::writeNumberedRows(path_, 5);
  Table table;
  kova::testing::openFormViewTable(table, path_);
  table.moveTo(3);
  NoticeCounter notices(table);
  // Resets after attaching, so notices caused by the attachment itself are not counted.
  notices.reset();
  report(table);
  EXPECT_EQ(table.recNo(), 3u);
  EXPECT_FALSE(table.controlsDisabled());
  EXPECT_EQ(notices.scrolled(), 0);
  // No scroll notices reach the controls during the walk; at most two notices in all, from the
  // resume.
  EXPECT_LE(notices.total(), 2) << "the resume refreshes the controls once";
}

TEST_F(ReportLinesTest, AnEditInProgressIsPostedFirstAndTheTableEndsOnItsLastRecord) {
  kova::testing::writeNumberedRows(path_, 3);
  Table table;
  kova::testing::openFormViewTable(table, path_);
  table.moveTo(2);
  table.edit();
  // An unposted edit of record 2's NAV.
  table.fieldByName("NAV").setAsFloat(77.5);
  const QStringList lines = report(table);
  ASSERT_EQ(lines.size(), 9);
  EXPECT_TRUE(lines[7].contains("$77.50")) << lines[7];
  EXPECT_EQ(table.state(), DataSetState::Browse);
  // Unlike the other tests, the table stays on its last record (3) after the report.
  EXPECT_EQ(table.recNo(), 3u);
  table.close();
  // A fresh table on the same file still shows 77.5, so the edit reached the file.
  Table again;
  kova::testing::openFormViewTable(again, path_);
  again.moveTo(2);
  EXPECT_EQ(again.fieldByName("NAV").asFloat(), 77.5);
}

// An output that fails at a given line, as a printer whose write fails.
class FailingOutput : public ReportText {
 public:
  explicit FailingOutput(int failAt) : failAt_(failAt) {}
  void writeLine(const QString& line) override {
    // lines() holds the lines already written, so with failAt 8 the six heading lines and two
    // record lines go through and the third record line throws.
    if (int(lines().size()) == failAt_) throw std::runtime_error("Write error on the printer");
    ReportText::writeLine(line);
  }
  // Records that the report gave up the output instead of closing it.
  void abort() override { aborted = true; }
  bool aborted = false;

 private:
  int failAt_;
};

TEST_F(ReportLinesTest, AFailedLineEndsTheReportAndTheControlsAreResumed) {
  kova::testing::writeNumberedRows(path_, 5);
  Table table;
  kova::testing::openFormViewTable(table, path_);
  table.moveTo(4);
  for (int failAt : {2, 8}) {  // in the title block, and at the second record line
    FailingOutput out(failAt);
    EXPECT_THROW(WriteTableReport(table, "GROWTH.fnd", kToday, RegionalSettings::unitedStates(), out),
                 std::runtime_error);
    EXPECT_TRUE(out.aborted);
    EXPECT_FALSE(out.closed());
    // Nothing is written after the failed line.
    EXPECT_EQ(int(out.lines().size()), failAt);
    EXPECT_FALSE(table.controlsDisabled());
    // The table is back on record 4 even though the report ended with an error.
    EXPECT_EQ(table.recNo(), 4u) << "back on the record it showed";
  }
}

}  // namespace
