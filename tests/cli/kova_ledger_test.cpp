// Runs the kova-ledger program as a user would and checks its output, exit codes and files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "../ledger/fundfixture.h"
#include "../ledger/tempdir.h"

namespace kova {
namespace {

using testing::readFile;
using testing::fileCount;
using testing::TempDir;
using testing::writeFile;

// The outcome of one run: the exit status (or -1 when the program did not exit normally),
// everything written to standard output, and everything written to standard error.
struct Result {
  int exit;
  std::string out, err;
};

// Runs kova-ledger in `dir`; `prefix` is a command that starts it (prlimit, setpriv).
Result run(const std::string& args, const TempDir& dir, const std::string& prefix = "") {
  // popen captures only standard output, so standard error is sent to this file inside the working
  // folder and read back after the run.
  const std::string errFile = dir.file(".stderr");
  // The arguments are pasted in unquoted, so the shell splits them as a user's shell would;
  // "create ''" therefore passes one empty argument. The prefix runs in front of the program, so
  // prlimit and setpriv apply to it alone.
  const std::string cmd =
      "cd '" + dir.path().string() + "' && " + prefix + " '" KOVA_LEDGER "' " + args + " 2>'" + errFile + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  // pclose gives a wait status. A program ended by a signal, such as SIGXFSZ on a file-size limit,
  // is reported as -1 rather than 1. The "not ended by SIGXFSZ" checks rely on that difference.
  Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, readFile(errFile)};
  // Removed so that it does not count in fileCount and is not taken for a file the program left
  // behind.
  std::filesystem::remove(errFile);
  return r;
}

// Four ledger entries. The expected dump follows from them. 1000 at NAV 10 buys 100 shares and 50
// at 12.5 buys 4, so 104 shares cost 1050. Redeeming 520 at 13 sells 40 shares and leaves 64. Net
// Investment is 480 = 1000 - 520, because the entry with Self false is left out.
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
  // Cost of Shares Sold is 40 × 1050/104 ≈ 403.846 and Cumulative Tax Cost is 1050 - 403.846 ≈
  // 646.154. The trailing digits show the exact doubles the program prints.
  EXPECT_NE(d.out.find(
                "{\"Transaction Date\":\"2024-01-03\",\"Transaction\":null,\"Self\":true,\"Net Investment\":480,"
                "\"Purchase Amount\":null,\"Redemption Amount\":520,\"NAV\":13,\"Purch Shs this Trans\":0,"
                "\"Sale Shs this Trans\":40,\"Cost of Shares Sold\":403.8461538462434,\"Share Balance\":64,"
                "\"Market Value\":832,\"Cumulative Tax Cost\":646.1538461537566,"
                "\"Avg Cost per Share\":10.096153846152447},\n"),
            std::string::npos)
      << d.out;
  // The fourth entry redeems 1000 at 12.5, which is 80 shares. The balance falls to 64 - 80 = -16,
  // the market value is -16 × 12.5 = -200, and the tax cost is 646.154 - 80 × 10.096 ≈ -161.538.
  // The test expects negative balances to be kept rather than refused.
  EXPECT_NE(d.out.find("\"Share Balance\":-16,\"Market Value\":-200,\"Cumulative Tax Cost\":-161.53846153849736"),
            std::string::npos);
  EXPECT_EQ(d.out.front(), '[');
  // The dump is a JSON array with one record per line, closed by "]" on its own line.
  EXPECT_EQ(d.out.substr(d.out.size() - 4), "}\n]\n");
}

TEST(KovaLedger, FailedRecalcNamesTheRecordAndKeepsTheRestOnDisk) {
  TempDir dir;
  // The third record is empty and has no NAV to divide by, so recalculation stops there.
  testing::writeFund(dir.file("F.fnd"), {kLedger[0], kLedger[1], {}, kLedger[2]});
  Result r = run("recalc F.fnd", dir);
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "kova-ledger: record 3: Invalid floating point operation\n");
  const auto rows = testing::readRecords(dir.file("F.fnd"));
  // Column 13, Avg Cost per Share, of record 2 (index 1) holds 1050/104. The records before the
  // failure are recalculated and written. Column 7, Purch Shs this Trans, stays null from the
  // failing record onward.
  EXPECT_EQ(rows[1][13].asNumber(), 1050.0 / 104);
  EXPECT_TRUE(rows[2][7].isNull());
  EXPECT_TRUE(rows[3][7].isNull());
}

TEST(KovaLedger, EmptyTableDumpsAnEmptyArrayAndFailsRecalc) {
  TempDir dir;
  testing::writeFund(dir.file("E.fnd"), {});
  EXPECT_EQ(run("dump E.fnd", dir).out, "[]\n");
  Result r = run("recalc E.fnd", dir);
  EXPECT_EQ(r.exit, 1);
  // With no records at all, recalculation still reports a failure at record 1 and leaves the table
  // as it was.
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
    // Cuts out the table name from just after the first space through ".fnd". For "dump junk.fnd"
    // the space is at 4 and ".fnd" at 9, so substr(5, 9 - 4 + 3 = 8) gives "junk.fnd".
    const std::string file = std::string(args).substr(std::string(args).find(' ') + 1, std::string(args).find(".fnd") - std::string(args).find(' ') + 3);
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
  }
}

TEST(KovaLedger, ExportAndImportRoundTripExactly) {
  TempDir dir;
  {
    // Fourteen fields, with values at the edges of what text, dates and doubles can hold: a comma,
    // quotes and a newline in text, negative zero, 0.1 + 0.2, a tiny normal number and the largest
    // double.
    Record r(14);
    r[0] = Value::date(1999, 12, 31);
    r[1] = Value::text("Split, \"2 for 1\"\nsecond line");
    r[2] = Value::logical(false);
    r[3] = Value::number(-0.0);
    r[4] = Value::number(0.1 + 0.2);
    r[5] = Value::number(1e-300);
    r[6] = Value::number(-123456789.125);
    r[13] = Value::number(1.7976931348623157e308);
    // The second record has all fourteen fields null, so null also goes through the export and
    // back.
    testing::writeRecords(dir.file("A.fnd"), {r, Record(14)});
  }
  // "templates" writes MASTER.RO and the other templates into the folder. "create" copies
  // MASTER.RO, so it cannot run without them (see TemplatesAndCreate).
  ASSERT_EQ(run("templates .", dir).exit, 0);
  ASSERT_EQ(run("create B", dir).exit, 0);
  Result e = run("export A.fnd a.csv", dir);
  ASSERT_EQ(e.exit, 0) << e.err;
  // Export with no output file writes the same CSV bytes to standard output.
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
  // The table held two records, and the second import adds two more.
  EXPECT_EQ(testing::readRecords(dir.file("B.fnd")).size(), 4u);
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
    // Every refused import leaves the table dumping exactly as it did before.
    EXPECT_EQ(run("dump F.fnd", dir).out, before);
  }
  // A UTF-8 byte-order mark before the header and a blank line between records are both accepted.
  // The result is 1 existing record plus 2 imported, which makes 3.
  writeFile(dir.file("in.csv"), "\xEF\xBB\xBF" + header + good + "\r\n" + good);
  ASSERT_EQ(run("import F.fnd in.csv", dir).exit, 0);
  EXPECT_EQ(testing::readRecords(dir.file("F.fnd")).size(), 3u);
}

TEST(KovaLedger, TemplatesAndCreate) {
  TempDir dir;
  Result none = run("create NEW", dir);
  EXPECT_EQ(none.exit, 1);
  // The folder has no templates yet, so create fails before writing anything.
  EXPECT_EQ(none.err, "kova-ledger: Administrative file MASTER.RO not found.\n");
  ASSERT_EQ(run("templates .", dir).exit, 0);
  EXPECT_EQ(run("create NEW", dir).exit, 0);
  // A new table and its validity file are byte-for-byte copies of the templates.
  EXPECT_EQ(readFile(dir.file("NEW.fnd")), readFile(dir.file("MASTER.RO")));
  EXPECT_EQ(readFile(dir.file("NEW.val")), readFile(dir.file("VALID.RO")));
  EXPECT_EQ(run("dump NEW.fnd", dir).out, "[]\n");
  Result again = run("create NEW", dir);
  EXPECT_EQ(again.exit, 1);
  EXPECT_EQ(again.err, "kova-ledger: NEW.fnd: A table with that name already exists.\n");
  Result longName = run("create NINECHARS", dir);
  // Nine characters are one too many for a table name.
  EXPECT_EQ(longName.err, "kova-ledger: NINECHARS: Table name must be 8 characters or less.\n");
  Result noDir = run("create no/x", dir);
  EXPECT_EQ(noDir.exit, 1);
  EXPECT_EQ(noDir.err, "kova-ledger: Cannot create file no/x.fnd\n");

  // The documentation table: a memo field "Document" with the two parts.
  Table admin;
  // admin.ro, written by "templates", holds the documentation. It is opened read-only so that the
  // check cannot change it.
  admin.setTableName(dir.file("admin.ro"));
  admin.setReadOnly(true);
  admin.open();
  ASSERT_EQ(admin.rowCount(), 2u);
  ASSERT_EQ(admin.columns().size(), 1u);
  EXPECT_EQ(admin.columns()[0].name, "Document");
  // rowValues counts from 1, so rows 1 and 2 are the two parts.
  EXPECT_EQ(admin.rowValues(1)[0].asText().rfind("PART I: PROGRAM USAGE", 0), 0u);
  EXPECT_EQ(admin.rowValues(2)[0].asText().rfind("PART II: ADDITIONAL INFORMATION", 0), 0u);
}

// A fund table of `n` records, large enough to cross a small file-size limit.
void writeLongFund(const std::string& path, int n) {
  std::vector<Record> records;
  // The amounts differ (100, 101, …) from record to record, and 3000 of them make a table larger
  // than the file-size limits used below.
  for (int i = 0; i < n; ++i) records.push_back(testing::fundRecord({true, 100.0 + i, {}, 10}, 1));
  testing::writeRecords(path, records);
}

TEST(KovaLedger, ExportNeverDestroysItsOutputOrTheTable) {
  TempDir dir;
  testing::writeFund(dir.file("F.fnd"), kLedger);
  writeFile(dir.file("F.val"), "validity");
  // The same table reached by other names. The refusals below must see through both the symbolic
  // and the hard link.
  std::filesystem::create_symlink("F.fnd", dir.file("link.fnd"));
  std::filesystem::create_hard_link(dir.file("F.fnd"), dir.file("hard.fnd"));
  writeFile(dir.file("old.csv"), "old");
  writeLongFund(dir.file("L.fnd"), 3000);
  const std::string table = readFile(dir.file("F.fnd"));
  // The number of files before any export runs. A failed export must leave no temporary file
  // behind.
  const size_t files = fileCount(dir.path());

  // A missing table is reported before the output file is touched.
  Result missing = run("export missing.fnd old.csv", dir);
  EXPECT_EQ(missing.exit, 1);
  EXPECT_NE(missing.err.find("missing.fnd"), std::string::npos) << missing.err;

  struct Case {
    std::string args, what;
  };
  // Each output path would overwrite the table itself, or the memo, journal or validity file that
  // belongs to it. The reason names the table as the user gave it, e.g. link.fnd rather than
  // F.fnd.
  const Case cases[] = {
      {"export F.fnd F.fnd", "it is the table F.fnd itself"},
      {"export F.fnd ./F.fnd", "it is the table F.fnd itself"},
      {"export link.fnd F.fnd", "it is the table link.fnd itself"},
      {"export F.fnd hard.fnd", "it is the table F.fnd itself"},
      {"export F.fnd F.MB", "it is the memo file of the table F.fnd"},
      {"export F.fnd F.fnd-journal", "it is the journal of the table F.fnd"},
      {"export link.fnd F.fnd-journal", "it is the journal of the table link.fnd"},
      {"export F.fnd F.val", "it is the validity file of the table F.fnd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = run(c.args, dir);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err.rfind("kova-ledger: Refusing to write the CSV to ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.what), std::string::npos) << r.err;
  }

  // A file another program holds open for writing (as a table being recalculated is held).
  const int busy = ::open(dir.file("busy.csv").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(::write(busy, "busy", 4), 4);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  Result locked = run("export F.fnd busy.csv", dir);
  ::close(busy);
  EXPECT_EQ(locked.exit, 1);
  EXPECT_NE(locked.err.find("another program has it open for writing"), std::string::npos) << locked.err;
  EXPECT_EQ(readFile(dir.file("busy.csv")), "busy");

  // A write that fails part-way: the old file stays, and nothing is left beside it.
  Result tooLarge = run("export L.fnd old.csv", dir, "prlimit --fsize=20000");
  EXPECT_EQ(tooLarge.exit, 1) << "not ended by SIGXFSZ";
  EXPECT_EQ(tooLarge.err, "kova-ledger: Cannot write file old.csv: " + std::string(std::strerror(EFBIG)) +
                              ". old.csv was left as it was.\n");

  EXPECT_EQ(readFile(dir.file("F.fnd")), table);
  EXPECT_EQ(readFile(dir.file("F.val")), "validity");
  EXPECT_EQ(readFile(dir.file("old.csv")), "old");
  // Counts every file in the folder: busy.csv is the only new one, so no partial output was left.
  EXPECT_EQ(fileCount(dir.path()), files + 1) << "only busy.csv was added";

  // Through a symlink the file it names is replaced, keeping its permissions; the link stays.
  ::chmod(dir.file("old.csv").c_str(), 0600);
  std::filesystem::create_symlink("old.csv", dir.file("out.csv"));
  ASSERT_EQ(run("export F.fnd out.csv", dir).exit, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("out.csv")));
  // The target named by the link now holds the full CSV of F.fnd, the same as export writes to
  // standard output.
  EXPECT_EQ(readFile(dir.file("old.csv")), run("export F.fnd", dir).out);
  struct stat st;
  ASSERT_EQ(::stat(dir.file("old.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A failed write names the file and what to do; it is no fault of a record, and the table stays.
TEST(KovaLedger, WriteFailuresNameTheFileNotARecord) {
  TempDir dir;
  writeLongFund(dir.file("L.fnd"), 3000);
  std::string rows = "Transaction Date,Transaction,Self,Purchase Amount,NAV\r\n";
  for (int i = 0; i < 3000; ++i) rows += "2024-02-01,Buy,true,100,10\r\n";
  writeFile(dir.file("rows.csv"), rows);
  const std::string before = readFile(dir.file("L.fnd"));
  // Half the table's size, so any rewrite of L.fnd runs past the limit before it ends.
  const std::string limit = "prlimit --fsize=" + std::to_string(before.size() / 2);
  for (const char* args : {"recalc L.fnd", "import L.fnd rows.csv"}) {
    SCOPED_TRACE(args);
    Result r = run(args, dir, limit);
    EXPECT_EQ(r.exit, 1) << "not ended by SIGXFSZ";
    EXPECT_EQ(r.err.rfind("kova-ledger: Cannot write ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("L.fnd"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::strerror(EFBIG)), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("record "), std::string::npos) << r.err;
    // The failed write left the table byte-for-byte unchanged, so the table is not written in
    // place.
    EXPECT_EQ(readFile(dir.file("L.fnd")), before);
  }
}

// Permissions bind only a user other than root: as root the commands run as "nobody".
TEST(KovaLedger, AnUnwritableTableOrFolderSaysWhatWritingNeeds) {
  std::string prefix;
  // root bypasses file permissions, so under root the program is run as user and group 65534 with
  // no extra groups. Without setpriv the test cannot run as intended and is skipped.
  if (::geteuid() == 0) {
    if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is needed to drop root";
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  }
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string folder = dir.file("ro");
  std::filesystem::create_directory(folder);
  testing::writeFund(folder + "/F.fnd", kLedger);
  writeFile(folder + "/in.csv", "Transaction\r\nx\r\n");
  const std::string before = readFile(folder + "/F.fnd");
  ::chmod(folder.c_str(), 0555);
  for (mode_t mode : {0666, 0444}) {
    ::chmod((folder + "/F.fnd").c_str(), mode);
    for (const char* args : {"recalc ro/F.fnd", "import ro/F.fnd ro/in.csv"}) {
      // The message names what writing needs rather than a record, and the table stays unchanged.
      SCOPED_TRACE(std::string(args) + (mode == 0444 ? ", read-only file" : ", read-only folder"));
      Result r = run(args, dir, prefix);
      EXPECT_EQ(r.exit, 1);
      EXPECT_NE(r.err.find("ro/F.fnd"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Writing needs write access to the table and its folder."), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("record "), std::string::npos) << r.err;
      EXPECT_EQ(readFile(folder + "/F.fnd"), before);
    }
  }
  ::chmod(folder.c_str(), 0755);
}

TEST(KovaLedger, AKeyedTableIsRefusedWithTheReason) {
  TempDir dir;
  testing::writeFund(dir.file("K.fnd"), {kLedger[0]});
  {
    std::fstream f(dir.file("K.fnd"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4);
    f.put('\0');  // file type 0: a keyed table
  }
  writeFile(dir.file("in.csv"), "Transaction\r\nx\r\n");
  const std::string before = readFile(dir.file("K.fnd"));
  for (const char* args : {"import K.fnd in.csv", "recalc K.fnd"}) {
    SCOPED_TRACE(args);
    Result r = run(args, dir);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err,
              "kova-ledger: Cannot change the table K.fnd: it is a keyed table, and keyed tables are read-only in KOVA.\n");
    EXPECT_EQ(readFile(dir.file("K.fnd")), before);
  }
}

TEST(KovaLedger, ImportMessagesShowTheValueReadably) {
  TempDir dir;
  testing::writeFund(dir.file("F.fnd"), {kLedger[0]});
  const std::string header = "Transaction Date,Transaction,Self,Purchase Amount,NAV\r\n";
  // A string of one NUL byte. A literal "\0" inside the string pieces would end them early.
  const std::string nul(1, '\0');
  struct Case {
    std::string csv, message;
  };
  // A 10-million-character header name is cut to 80 characters plus "..." in the message, and a
  // NUL is shown as the two characters \0. Each message quotes the value readably while naming the
  // line and the field.
  const Case cases[] = {
      {std::string(10'000'000, 'x') + "\r\n", "line 1: unknown field '" + std::string(80, 'x') + "...'"},
      {"NAV,n" + nul + "av\r\n", "line 1: unknown field 'n\\0av'"},
      {header + "2024-01-0" + nul + "1,Buy,true,1,1\r\n", "line 2: field 'Transaction Date': '2024-01-0\\01' is not a date (YYYY-MM-DD)"},
      {header + "day:1x,Buy,true,1,1\r\n", "line 2: field 'Transaction Date': 'day:1x' is not a date (YYYY-MM-DD)"},
      {header + "2024-01-01,Bu" + nul + "y,true,1,1\r\n", "line 2: field 'Transaction': the text holds a NUL character"},
      {header + "2024-01-01,\xe6\xbc\xa2,true,1,1\r\n",
       "line 2: field 'Transaction': the character '\xe6\xbc\xa2' cannot be stored in code page 1252"},
      {header + "2024-01-01,Buy,true,1,NaN\r\n", "line 2: field 'NAV': NaN cannot be stored"},
      {header + "2024-01-01,Buy,true,1,inf\r\n", "line 2: field 'NAV': 'inf' is not a number"},
  };
  const std::string before = readFile(dir.file("F.fnd"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 100));
    writeFile(dir.file("in.csv"), c.csv);
    Result r = run("import F.fnd in.csv", dir);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "kova-ledger: in.csv: " + c.message + "\n");
  }
  // None of the eight refused imports changed the table.
  EXPECT_EQ(readFile(dir.file("F.fnd")), before);
}

// Values that JSON and CSV have no plain spelling for: dump shows them apart from an empty field,
// and import reads back what export writes to the very same stored value.
TEST(KovaLedger, ValuesWithoutAPlainSpellingRoundTrip) {
  TempDir dir;
  // Dates are given as day numbers. Day 1 dumps as 0001-01-01 and day 3652059 as 9999-12-31. Day
  // 3652060, day 0 and the negative days fall outside that range and dump as "day:N".
  const Date days[] = {{0}, {-1}, {-2147483647}, {3652060}, {INT32_MAX}, {1}, {3652059}};
  const double numbers[] = {INFINITY, -INFINITY, -0.0, 5e-324, -1.7976931348623157e308};
  {
    std::vector<Record> records;
    for (size_t i = 0; i < std::size(days); ++i) {
      Record r(14);
      r[0] = Value::date(days[i]);
      // The number used is rotated by record and column. For record 0, column 3 gets numbers[3] =
      // 5e-324 and column 5 gets numbers[0] = INFINITY, so every special value lands in several
      // columns.
      for (size_t c : {3u, 4u, 5u, 6u, 13u}) r[c] = Value::number(numbers[(i + c) % std::size(numbers)]);
      records.push_back(r);
    }
    // An all-null record, whose dump must spell null and not a date or number.
    records.push_back(Record(14));
    testing::writeRecords(dir.file("A.fnd"), records);
  }
  ASSERT_EQ(run("templates .", dir).exit, 0);
  ASSERT_EQ(run("create B", dir).exit, 0);
  Result e = run("export A.fnd a.csv", dir);
  ASSERT_EQ(e.exit, 0) << e.err;
  Result i = run("import B.fnd a.csv", dir);
  ASSERT_EQ(i.exit, 0) << i.err;
  {
    const auto a = testing::readRecords(dir.file("A.fnd"));
    const auto b = testing::readRecords(dir.file("B.fnd"));
    ASSERT_EQ(b.size(), a.size());
    // Each record of B must equal the same record of A, so no value is changed by export and
    // import.
    for (size_t n = 0; n < a.size(); ++n) EXPECT_EQ(b[n], a[n]) << "record " << n + 1;  // bitwise
  }
  const std::string dump = run("dump A.fnd", dir).out;
  for (const char* shown : {"{\"Transaction Date\":\"day:0\",", "\"day:-1\"", "\"day:-2147483647\"", "\"day:3652060\"",
                            "\"day:2147483647\"", "\"0001-01-01\"", "\"9999-12-31\"", ":\"Infinity\",", ":\"-Infinity\",",
                            ":-0,", ":5e-324,", "{\"Transaction Date\":null,\"Transaction\":null,\"Self\":null,\"Net Investment\":null,"}) {
    EXPECT_NE(dump.find(shown), std::string::npos) << shown << "\n" << dump;
  }

  // The engine never stores NaN, but a table written elsewhere may hold one.
  testing::writeFund(dir.file("N.fnd"), {{true, 100, {}, 12345.678}});
  std::string bytes = readFile(dir.file("N.fnd"));
  // Writes the 64 bits most significant byte first.
  auto encoded = [](uint64_t bits) {
    std::string s;
    for (int k = 7; k >= 0; --k) s.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
    return s;
  };
  // The table is expected to hold 12345.678 as its bits with the top bit set, most significant
  // byte first. A NaN is put in its place in the same form.
  const size_t at = bytes.find(encoded(std::bit_cast<uint64_t>(12345.678) | (uint64_t{1} << 63)));
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 8, encoded(std::bit_cast<uint64_t>(std::nan("")) | (uint64_t{1} << 63)));
  writeFile(dir.file("N.fnd"), bytes);
  // dump spells NaN as the string "NaN" and export writes NaN unquoted, but import refuses it, so
  // the value cannot be written back.
  EXPECT_NE(run("dump N.fnd", dir).out.find("\"NAV\":\"NaN\""), std::string::npos);
  ASSERT_EQ(run("export N.fnd n.csv", dir).exit, 0);
  EXPECT_NE(readFile(dir.file("n.csv")).find(",NaN,"), std::string::npos);
  Result nan = run("import B.fnd n.csv", dir);
  EXPECT_EQ(nan.exit, 1);
  EXPECT_EQ(nan.err, "kova-ledger: n.csv: line 2: field 'NAV': NaN cannot be stored\n");
}

TEST(KovaLedger, TemplatesKeepExistingFilesUnlessForced) {
  TempDir dir;
  ASSERT_EQ(run("templates .", dir).exit, 0);
  const std::string master = readFile(dir.file("MASTER.RO"));
  writeFile(dir.file("VALID.RO"), "the user's own");
  Result again = run("templates .", dir);
  EXPECT_EQ(again.exit, 1);
  // A second "templates" stops at the first existing file and writes none of them, so the user's
  // VALID.RO survives. "--force" replaces them.
  EXPECT_EQ(again.err, "kova-ledger: ./MASTER.RO: The file already exists; nothing was written. "
                       "Use 'kova-ledger templates --force .' to replace the templates.\n");
  EXPECT_EQ(readFile(dir.file("VALID.RO")), "the user's own");
  ASSERT_EQ(run("templates --force .", dir).exit, 0);
  EXPECT_EQ(readFile(dir.file("MASTER.RO")), master);
  EXPECT_NE(readFile(dir.file("VALID.RO")), "the user's own");
  EXPECT_EQ(run("create NEW", dir).exit, 0);
}

// Two programs on one table: while another holds it open for writing, every command says so and
// changes nothing; afterwards the same command goes through.
TEST(KovaLedger, ATableInUseByAnotherProgramIsRefusedWithTheReason) {
  TempDir dir;
  testing::writeFund(dir.file("F.fnd"), kLedger);
  writeFile(dir.file("one.csv"), "Transaction,Purchase Amount,NAV\r\nBuy,10,5\r\n");
  // "ready" tells the parent that the child has the table open, and "release" tells the child to
  // let go. Without the first, the commands could run before the table is held.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    Table t;
    testing::openFund(t, dir.file("F.fnd"));
    char c = 1;
    (void)!::write(ready[1], &c, 1);
    (void)!::read(release[0], &c, 1);
    // _exit ends the child without running exit handlers or static destructors, so the copy of the
    // test process does not do the parent's work a second time.
    _exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  const std::string before = readFile(dir.file("F.fnd"));
  // dump only reads, yet it is refused as well while the other program holds the table.
  for (const char* args : {"recalc F.fnd", "import F.fnd one.csv", "dump F.fnd"}) {
    SCOPED_TRACE(args);
    Result r = run(args, dir);
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("F.fnd is in use by another program"), std::string::npos) << r.err;
  }
  EXPECT_EQ(readFile(dir.file("F.fnd")), before);
  (void)!::write(release[1], &c, 1);
  int status;
  ::waitpid(other, &status, 0);
  // Once the child has exited, the same import goes through.
  EXPECT_EQ(run("import F.fnd one.csv", dir).exit, 0);
}

// A backup copied over a table that a killed command had left half changed: the old journal is
// not applied to the backup; the command says so on standard error and keeps the journal aside.
TEST(KovaLedger, AStaleJournalIsReportedAndNeverApplied) {
  TempDir dir;
  writeLongFund(dir.file("F.fnd"), 2000);
  writeLongFund(dir.file("backup.fnd"), 2500);
  pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    Table t;
    testing::openFund(t, dir.file("F.fnd"));
    // Edits and appends under one batch, then the child exits without finishing it. The 130000
    // appended records push the batch past a cache flush, so a journal is left on disk.
    t.beginBatch();
    for (t.first(); !t.eof(); t.next()) {
      t.edit();
      t.fieldByName("Purchase Amount").setAsFloat(1.0 * t.recNo());
      t.post();
    }
    for (int i = 0; i < 130000; ++i) t.appendRecord(testing::fundRecord({true, 1, {}, 1}, 3));  // past one cache flush
    _exit(0);
  }
  int status;
  ::waitpid(killed, &status, 0);
  ASSERT_TRUE(std::filesystem::exists(dir.file("F.fnd-journal")));
  // The backup replaces the half-changed table, while the journal written against the old contents
  // stays beside it.
  writeFile(dir.file("F.fnd"), readFile(dir.file("backup.fnd")));  // cp backup.fnd F.fnd
  writeFile(dir.file("one.csv"), "Transaction,Purchase Amount,NAV\r\nBuy,10,5\r\n");
  Result r = run("import F.fnd one.csv", dir);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find("kova-ledger: The journal "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("was not applied"), std::string::npos) << r.err;
  // The stale journal is moved aside under a new name, not deleted.
  EXPECT_TRUE(std::filesystem::exists(dir.file("F.fnd-journal-unmatched")));
  const auto table = testing::readRecords(dir.file("F.fnd"));
  const auto backup = testing::readRecords(dir.file("backup.fnd"));
  // 2500 backup records plus the 1 imported row. Each backup record is unchanged, so no journaled
  // edit reached it.
  ASSERT_EQ(table.size(), 2501u);
  for (size_t i = 0; i < backup.size(); ++i) ASSERT_TRUE(table[i] == backup[i]) << "record " << i + 1;
}

// dump shows a window of the records; numbers come in the fewest digits that read back exactly,
// padded with zeros rather than with the digits of their binary value.
TEST(KovaLedger, DumpShowsTheAskedRecordsInTheFewestDigits) {
  TempDir dir;
  const double navs[] = {-2.3187660419671642e+19, 1e21, 1e-7, 0.000001, 123.456, 0.1 + 0.2, 1.7976931348623157e308};
  // Shortest spellings that read back exactly. -2.3187660419671642e+19 has 17 significant digits,
  // so it is padded with three zeros. 1e21 and 1e-7 switch to an exponent, while 0.000001 does
  // not.
  const char* shown[] = {"-23187660419671642000", "1e+21", "1e-7", "0.000001", "123.456", "0.30000000000000004",
                         "1.7976931348623157e+308"};
  std::vector<Record> records;
  for (double nav : navs) {
    Record r(14);
    r[6] = Value::number(nav);
    records.push_back(r);
  }
  testing::writeRecords(dir.file("N.fnd"), records);
  const std::string all = run("dump N.fnd", dir).out;
  for (const char* s : shown) EXPECT_NE(all.find(std::string("\"NAV\":") + s + ","), std::string::npos) << s << "\n" << all;
  // Every spelling reads back to its double: export, import into a copy, compare bit for bit.
  ASSERT_EQ(run("export N.fnd n.csv", dir).exit, 0);
  // An empty table to import the CSV into, so the comparison covers only what went through the
  // CSV.
  testing::writeRecords(dir.file("M.fnd"), {});
  ASSERT_EQ(run("import M.fnd n.csv", dir).exit, 0);
  EXPECT_EQ(testing::readRecords(dir.file("M.fnd")), testing::readRecords(dir.file("N.fnd")));

  struct Case {
    const char* args;
    int exit;
    size_t records;
    const char* firstNav;
  } cases[] = {
      {"--from 3 --count 2", 0, 2, "1e-7"},
      {"--count 1", 0, 1, "-23187660419671642000"},
      {"--from 7", 0, 1, "1.7976931348623157e+308"},
      {"--from 8", 0, 0, ""},
      {"--from 0", 2, 0, ""},
      {"--count x", 2, 0, ""},
      {"--from", 2, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = run(std::string("dump N.fnd ") + c.args, dir);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    if (c.exit) continue;
    size_t n = 0;
    // Counts records by their opening braces; no value in this table contains a brace.
    for (size_t at = r.out.find("{"); at != std::string::npos; at = r.out.find("{", at + 1)) ++n;
    EXPECT_EQ(n, c.records) << r.out;
    if (c.records) EXPECT_NE(r.out.find(std::string("\"NAV\":") + c.firstNav + ","), std::string::npos) << r.out;
    else EXPECT_EQ(r.out, "[]\n");
  }
}

}  // namespace
}  // namespace kova
