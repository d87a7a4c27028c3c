// Runs the kova-ledger program as a user would and checks its output, exit codes and files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "../ledger/fundfixture.h"
#include "../ledger/tempdir.h"

namespace kova {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct Result {
  int exit;
  std::string out, err;
};

Result run(const std::string& args, const TempDir& dir) {
  const std::string errFile = dir.file(".stderr");
  const std::string cmd = "cd '" + dir.path().string() + "' && '" KOVA_LEDGER "' " + args + " 2>'" + errFile + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, readFile(errFile)};
  std::filesystem::remove(errFile);
  return r;
}

const std::vector<testing::Entry> kLedger = {
    {true, 1000, {}, 10}, {false, 50, {}, 12.5}, {true, {}, 520, 13}, {true, {}, 1000, 12.5}};

TEST(KovaLedger, BadArgumentsPrintUsage) {
  TempDir dir;
  for (const char* args : {"", "frobnicate x", "recalc", "dump a b", "import T.fnd", "export a b c", "create ''"}) {
    SCOPED_TRACE(args);
    Result r = run(args, dir);
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.err.rfind("usage: kova-ledger ", 0), 0u) << r.err;
  }
}

TEST(KovaLedger, RecalcThenDumpGivesTheLedger) {
  TempDir dir;
  testing::writeFund(dir.file("F.fnd"), kLedger);
  Result r = run("recalc F.fnd", dir);
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  Result d = run("dump F.fnd", dir);
  ASSERT_EQ(d.exit, 0) << d.err;
  EXPECT_NE(d.out.find(
                "{\"Transaction Date\":\"2024-01-03\",\"Transaction\":null,\"Self\":true,\"Net Investment\":480,"
                "\"Purchase Amount\":null,\"Redemption Amount\":520,\"NAV\":13,\"Purch Shs this Trans\":0,"
                "\"Sale Shs this Trans\":40,\"Cost of Shares Sold\":403.8461538462434,\"Share Balance\":64,"
                "\"Market Value\":832,\"Cumulative Tax Cost\":646.1538461537566,"
                "\"Avg Cost per Share\":10.096153846152447},\n"),
            std::string::npos)
      << d.out;
  EXPECT_NE(d.out.find("\"Share Balance\":-16,\"Market Value\":-200,\"Cumulative Tax Cost\":-161.53846153849736"),
            std::string::npos);
  EXPECT_EQ(d.out.front(), '[');
  EXPECT_EQ(d.out.substr(d.out.size() - 4), "}\n]\n");
}

TEST(KovaLedger, FailedRecalcNamesTheRecordAndKeepsTheRestOnDisk) {
  TempDir dir;
  testing::writeFund(dir.file("F.fnd"), {kLedger[0], kLedger[1], {}, kLedger[2]});
  Result r = run("recalc F.fnd", dir);
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "kova-ledger: record 3: Invalid floating point operation\n");
  auto t = px::Table::open(dir.file("F.fnd"), px::OpenMode::ReadOnly);
  EXPECT_EQ(t->read(2)[13].asNumber(), 1050.0 / 104);
  EXPECT_TRUE(t->read(3)[7].isNull());
  EXPECT_TRUE(t->read(4)[7].isNull());
}

TEST(KovaLedger, EmptyTableDumpsAnEmptyArrayAndFailsRecalc) {
  TempDir dir;
  testing::writeFund(dir.file("E.fnd"), {});
  EXPECT_EQ(run("dump E.fnd", dir).out, "[]\n");
  Result r = run("recalc E.fnd", dir);
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "kova-ledger: record 1: Invalid floating point operation\n");
  EXPECT_EQ(run("dump E.fnd", dir).out, "[]\n");
}

TEST(KovaLedger, ErrorsNameTheFile) {
  TempDir dir;
  writeFile(dir.file("junk.fnd"), "not a table at all");
  writeFile(dir.file("x.csv"), "Transaction\r\nx\r\n");
  for (const char* args : {"recalc missing.fnd", "dump junk.fnd", "export missing.fnd", "import missing.fnd x.csv"}) {
    SCOPED_TRACE(args);
    Result r = run(args, dir);
    EXPECT_EQ(r.exit, 1);
    const std::string file = std::string(args).substr(std::string(args).find(' ') + 1, std::string(args).find(".fnd") - std::string(args).find(' ') + 3);
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
  }
}

TEST(KovaLedger, ExportAndImportRoundTripExactly) {
  TempDir dir;
  {
    auto t = px::Table::create(dir.file("A.fnd"), fundTableColumns());
    px::Record r(14);
    r[0] = px::Value::date(1999, 12, 31);
    r[1] = px::Value::text("Split, \"2 for 1\"\nsecond line");
    r[2] = px::Value::logical(false);
    r[3] = px::Value::number(-0.0);
    r[4] = px::Value::number(0.1 + 0.2);
    r[5] = px::Value::number(1e-300);
    r[6] = px::Value::number(-123456789.125);
    r[13] = px::Value::number(1.7976931348623157e308);
    t->append(r);
    t->append(px::Record(14));
  }
  ASSERT_EQ(run("templates .", dir).exit, 0);
  ASSERT_EQ(run("create B", dir).exit, 0);
  Result e = run("export A.fnd a.csv", dir);
  ASSERT_EQ(e.exit, 0) << e.err;
  EXPECT_EQ(run("export A.fnd", dir).out, readFile(dir.file("a.csv")));
  Result i = run("import B.fnd a.csv", dir);
  ASSERT_EQ(i.exit, 0) << i.err;
  const std::string dumpA = run("dump A.fnd", dir).out;
  EXPECT_EQ(run("dump B.fnd", dir).out, dumpA);
  EXPECT_NE(dumpA.find("\"Net Investment\":-0,"), std::string::npos);
  EXPECT_NE(dumpA.find("\"Purchase Amount\":0.30000000000000004,"), std::string::npos);
  EXPECT_NE(dumpA.find("\"Transaction\":\"Split, \\\"2 for 1\\\"\\nsecond line\""), std::string::npos);
  // Importing again appends.
  ASSERT_EQ(run("import B.fnd a.csv", dir).exit, 0);
  auto b = px::Table::open(dir.file("B.fnd"), px::OpenMode::ReadOnly);
  EXPECT_EQ(b->recordCount(), 4u);
}

TEST(KovaLedger, ImportRefusesABadFileWithoutWriting) {
  TempDir dir;
  testing::writeFund(dir.file("F.fnd"), {kLedger[0]});
  const std::string header = "Transaction Date,Transaction,Self,Purchase Amount,NAV\r\n";
  const std::string good = "2024-02-01,Buy,true,100,10\r\n";
  struct Case {
    std::string csv, message;
  };
  const Case cases[] = {
      {header + good + "2024-02-30,Buy,true,100,10\r\n", "line 3: field 'Transaction Date'"},
      {header + good + good + "2024-02-01,Buy,yes,100,10\r\n", "line 4: field 'Self'"},
      {header + good + "2024-02-01,Buy,true,1O0,10\r\n", "line 3: field 'Purchase Amount'"},
      {header + "2024-02-01,\"two\nlines\",true,100,10\r\n2024-02-01,Buy,true,100,1e999\r\n", "line 4: field 'NAV'"},
      {header + good + "2024-02-01," + std::string(51, 'x') + ",true,100,10\r\n", "line 3: field 'Transaction'"},
      {header + good + "2024-02-01,Buy,true,100\r\n", "line 3: 4 fields where the header has 5"},
      {"Transaction Date,Colour\r\n" + good, "line 1: unknown field 'Colour'"},
      {header + "2024-02-01,\"open quote,true,100,10\r\n", "line 2: a quoted field is not closed"},
  };
  const std::string before = run("dump F.fnd", dir).out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    writeFile(dir.file("in.csv"), c.csv);
    Result r = run("import F.fnd in.csv", dir);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err.rfind("kova-ledger: in.csv: " + c.message, 0), 0u) << r.err;
    EXPECT_EQ(run("dump F.fnd", dir).out, before);
  }
  writeFile(dir.file("in.csv"), "\xEF\xBB\xBF" + header + good + "\r\n" + good);
  ASSERT_EQ(run("import F.fnd in.csv", dir).exit, 0);
  EXPECT_EQ(px::Table::open(dir.file("F.fnd"), px::OpenMode::ReadOnly)->recordCount(), 3u);
}

TEST(KovaLedger, TemplatesAndCreate) {
  TempDir dir;
  Result none = run("create NEW", dir);
  EXPECT_EQ(none.exit, 1);
  EXPECT_EQ(none.err, "kova-ledger: Administrative file MASTER.RO not found.\n");
  ASSERT_EQ(run("templates .", dir).exit, 0);
  EXPECT_EQ(run("create NEW", dir).exit, 0);
  EXPECT_EQ(readFile(dir.file("NEW.fnd")), readFile(dir.file("MASTER.RO")));
  EXPECT_EQ(readFile(dir.file("NEW.val")), readFile(dir.file("VALID.RO")));
  EXPECT_EQ(run("dump NEW.fnd", dir).out, "[]\n");
  Result again = run("create NEW", dir);
  EXPECT_EQ(again.exit, 1);
  EXPECT_EQ(again.err, "kova-ledger: NEW.fnd: A table with that name already exists.\n");
  Result longName = run("create NINECHARS", dir);
  EXPECT_EQ(longName.err, "kova-ledger: NINECHARS: Table name must be 8 characters or less.\n");
  Result noDir = run("create no/x", dir);
  EXPECT_EQ(noDir.exit, 1);
  EXPECT_EQ(noDir.err, "kova-ledger: Cannot create file no/x.fnd\n");

  // The documentation table: a memo field "Document" with the two parts.
  auto admin = px::Table::open(dir.file("admin.ro"), px::OpenMode::ReadOnly);
  ASSERT_EQ(admin->recordCount(), 2u);
  EXPECT_EQ(admin->fields().at(0).name, "Document");
  EXPECT_EQ(admin->read(1)[0].asText().rfind("PART I: PROGRAM USAGE", 0), 0u);
  EXPECT_EQ(admin->read(2)[0].asText().rfind("PART II: ADDITIONAL INFORMATION", 0), 0u);
}

}  // namespace
}  // namespace kova
