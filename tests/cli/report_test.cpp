// kova-ledger report, run as a user would: the lines the printer would get, under the system's
// regional settings, and the printed pages in a PDF file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../print/fund_rows.h"
#include "../print/pdf_tools.h"
#include "platform/Regional.h"
#include "print/TableReport.h"
#include "support/temp_dir.h"

namespace {

struct Result {
  int exit;
  std::string out, err;
};

// Runs kova-ledger in `dir`, under the locale `lang` when given.
Result run(const std::string& args, const kova::test::TempDir& dir, const std::string& lang = "") {
  const std::string errFile = dir.file(".stderr");
  const std::string env = lang.empty() ? "" : "LC_ALL=" + lang + " LANG=" + lang + " ";
  const std::string cmd = "cd '" + dir.path().string() + "' && " + env + "'" KOVA_LEDGER "' " + args + " 2>'" + errFile + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  std::ifstream e(errFile);
  std::string err((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
  std::filesystem::remove(errFile);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, err};
}

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReportCommandTest, TextIsWhatThePrinterGetsUnderTheSystemsRegionalSettings) {
  kova::test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "funds");
  kova::testing::writeNumberedRows(dir.file("funds/Growth.FND"), 53);
  for (const char* lang : {"en_US.UTF-8", "de_DE.UTF-8"}) {
    const Result r = run(std::string("report funds/Growth.FND --text"), dir, lang);
    ASSERT_EQ(r.exit, 0) << r.err;
    // The same lines, made here with the settings of that locale and today's date.
    kova::Table table;
    kova::testing::openFormViewTable(table, dir.file("funds/Growth.FND"));
    kova::print::ReportText expected;
    const QDate today = QDate::currentDate();
    kova::print::WriteTableReport(table, "Growth.FND", kova::Date::fromYmd(today.year(), today.month(), today.day()),
                                  kova::platform::RegionalSettingsOf(QLocale(QString(lang).left(5))), expected);
    QString text;
    for (const QString& line : expected.texts()) text += line + '\n';
    EXPECT_EQ(r.out, text.toStdString()) << lang;
    EXPECT_NE(r.out.find(std::string(lang)[0] == 'e' ? "$53.00" : "53,00 \u20ac"), std::string::npos) << lang;
  }
}

TEST(ReportCommandTest, PdfHoldsTheLandscapePagesAndNeverReplacesTheTable) {
  kova::test::TempDir dir;
  kova::testing::writeNumberedRows(dir.file("GROWTH.fnd"), 53);
  const Result r = run("report GROWTH.fnd --pdf out.pdf", dir);
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const QString pdf = QString::fromStdString(dir.file("out.pdf"));
  EXPECT_EQ(kova::testing::pdfPageCount(pdf), 2);
  const QStringList size = kova::testing::pdfPageSize(pdf).split(" x ");
  ASSERT_EQ(size.size(), 2);
  EXPECT_GT(size[0].toInt(), size[1].toInt());
  EXPECT_TRUE(kova::testing::pdfPageLines(pdf, 2).first().startsWith("PAGE 2     GROWTH.fnd"));

  const std::string before = bytesOf(dir.file("GROWTH.fnd"));
  const Result own = run("report GROWTH.fnd --pdf GROWTH.fnd", dir);
  EXPECT_EQ(own.exit, 1);
  EXPECT_NE(own.err.find("Refusing to write the PDF to GROWTH.fnd"), std::string::npos) << own.err;
  EXPECT_EQ(bytesOf(dir.file("GROWTH.fnd")), before);

  const Result missing = run("report NONE.fnd --text", dir);
  EXPECT_EQ(missing.exit, 1);
  EXPECT_NE(missing.err.find("NONE.fnd"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(run("report GROWTH.fnd", dir).exit, 2);
  EXPECT_EQ(run("report GROWTH.fnd --pdf", dir).exit, 2);
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts for the in-process report need the GUI library's data only.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
