/*
 * Tests the fund recalculation pass and the 6-byte real narrowing it stores values through. The
 * derived fields are compared bit for bit, both in the open table and on disk. Failing passes are
 * checked for where they stop, which records were committed, the table state and cursor
 * afterwards, and the notices the controls hear. Storage failures, a read-only table and the
 * handler wrapper RecalculateFundTable are covered too. recalculate() is checked against
 * recalculateRecordByRecord byte for byte on a large generated table.
 */
#include "ledger/recalc.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <limits>
#include <memory>

#include "fundfixture.h"
#include "ledger/real48.h"
#include "paradox/journal.h"
#include "tempdir.h"

namespace kova {
namespace {

using testing::bits;
using testing::derived;
using testing::Entry;
using testing::TempDir;

// Derived values in record order: Net Investment, Purch Shs, Sale Shs, Cost of Shares Sold,
// Share Balance, Market Value, Cumulative Tax Cost, Avg Cost per Share.
using Derived = std::vector<double>;

// Record 1 buys 1000 at 10 with Self true: 100 shares, cost 1000, average 10. Record 2 buys 50 at
// 12.5 with Self false: 4 more shares, 104 held worth 1300, cost 1050, while Net Investment stays
// 1000. Record 3 redeems 520 at 13: 40 shares sold at the carried average, 64 left worth 832, Net
// Investment 480. Record 4 redeems 1000 at 12.5, which is 80 shares, so the balance ends at -16.
const std::vector<Entry> kWorkedExample = {
    {true, 1000, {}, 10},
    {false, 50, {}, 12.5},
    {true, {}, 520, 13},
    {true, {}, 1000, 12.5},
};

// Compares bit patterns rather than values, so a last-bit difference or the sign of a zero is
// caught; derived() turns an empty field into NaN, and each mismatch is printed to 17 digits.
void expectDerived(const Record& r, const Derived& expected, int seq) {
  const Derived got = derived(r);
  static const char* names[] = {"Net Investment", "Purch Shs", "Sale Shs", "Cost of Shares Sold",
                                "Share Balance", "Market Value", "Cumulative Tax Cost", "Avg Cost"};
  for (size_t i = 0; i < 8; ++i)
    EXPECT_EQ(bits(got[i]), bits(expected[i]))
        << "record " << seq << " " << names[i] << ": got " << std::setprecision(17) << got[i] << " expected "
        << expected[i];
}

// Reads the records back through a separate read-only table, so the checks see what actually
// reached the file.
std::vector<Record> readAll(const std::string& path) {
  Table t;
  t.setTableName(path);
  t.setReadOnly(true);
  t.open();
  std::vector<Record> out;
  for (uint32_t i = 1; i <= t.rowCount(); ++i) out.push_back(t.rowValues(i));
  return out;
}

class RecalcTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir.file("FUND.fnd");
};

TEST_F(RecalcTest, SuccessfulPassesMatchTheLedgerToTheLastBit) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::vector<Derived> expected;
  };
  // These are exact bit patterns. From record 3 on, the last digits differ from plain double
  // arithmetic because carried values pass through the 6-byte real, as the ledger average in the
  // Real48 test shows.
  const Derived r1 = {1000, 100, 0, 0, 100, 1000, 1000, 10};
  const Derived r2 = {1000, 4, 0, 0, 104, 1300, 1050, 10.096153846153847};
  const Derived r3 = {480, 0, 40, 403.8461538462434, 64, 832, 646.1538461537566, 10.096153846152447};
  const std::vector<Case> cases = {
      {"worked example", kWorkedExample,
       {r1, r2, r3, {0, 0, 80, 807.6923076924868, -16, -200, -161.53846153849736, 10.096153846156085}}},
      {"revaluation record after the first",
       {kWorkedExample[0], kWorkedExample[1], kWorkedExample[2], {true, 0, 0, 14}},
       {r1, r2, r3, {480, 0, 0, 0, 64, 896, 646.1538461539894, 10.096153846156085}}},
      {"empty Self counts as false",
       {{{}, 1000, {}, 10}, {{}, 50, {}, 12.5}},
       {{0, 100, 0, 0, 100, 1000, 1000, 10}, {0, 4, 0, 0, 104, 1300, 1050, 10.096153846153847}}},
      {"purchase and redemption in one record",
       {{true, 1000, {}, 10}, {true, 200, 100, 10}},
       {r1, {1100, 20, 10, 100, 110, 1100, 1100, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::writeFund(path, c.entries);
    {
      Table t;
      testing::openFund(t, path);
      RecalcOutcome out = recalculate(t);
      ASSERT_TRUE(out.ok) << out.message;
      EXPECT_EQ(t.state(), DataSetState::Browse);
      EXPECT_EQ(t.recNo(), 1u) << "the record current before the pass is current again";
      for (size_t i = 0; i < c.expected.size(); ++i) expectDerived(t.rowValues(i + 1), c.expected[i], int(i + 1));
    }
    auto onDisk = readAll(path);
    ASSERT_EQ(onDisk.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) expectDerived(onDisk[i], c.expected[i], int(i + 1));
    // Once the pass has committed, no journal is left pending.
    EXPECT_FALSE(px::Journal::pending(path + "-journal"));
  }
}

TEST_F(RecalcTest, HandTypedDerivedValuesAreOverwrittenAndASecondPassChangesNothing) {
  testing::writeFund(path, kWorkedExample);
  {
    Table typed;
    testing::openFund(typed, path);
    // Only the record current after opening, record 1, gets the hand-typed values.
    typed.edit();
    for (const auto& f : typed.fields())
      if (isDerivedField(f->name())) f->setAsFloat(123456.789);
    typed.post();
  }
  Table t;
  testing::openFund(t, path);
  ASSERT_TRUE(recalculate(t).ok);
  std::vector<Record> first;
  for (uint32_t i = 1; i <= 4; ++i) first.push_back(t.rowValues(i));
  expectDerived(first[0], {1000, 100, 0, 0, 100, 1000, 1000, 10}, 1);
  // A second pass over its own results must reproduce every stored value exactly.
  ASSERT_TRUE(recalculate(t).ok);
  for (uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(t.rowValues(i), first[i - 1]) << "record " << i;
}

struct FailureCase {
  const char* name;
  std::vector<Entry> entries;
  uint32_t failing;  // 1-based
  const char* message;
  bool failsAfterPost = false;  // step l narrows the stored values after the post
};

TEST_F(RecalcTest, AFailureStopsAtTheRecordAndCommitsThoseBefore) {
  // The fourth record redeems 832 at 13, exactly the 64 shares held, so balance and cost reach 0
  // and the average is 0/0. A purchase at NAV 0 divides by zero. 1e300/1e-300 is beyond any
  // double. 2e38 of net investment is past 2^127, where the Real48 test shows narrowing fails.
  // 1e39 shares at NAV 1 on record 1 get past the post but fail when narrowed afterwards.
  const std::vector<FailureCase> cases = {
      {"full redemption leaves no shares", {kWorkedExample[0], kWorkedExample[1], kWorkedExample[2], {true, {}, 832, 13}},
       4, "Invalid floating point operation"},
      {"empty record in the middle", {kWorkedExample[0], {}, kWorkedExample[1]}, 2, "Invalid floating point operation"},
      {"zero NAV with a purchase", {kWorkedExample[0], {true, 50, {}, 0}}, 2, "Floating point division by zero"},
      {"first record with only a NAV", {{true, {}, {}, 10}}, 1, "Invalid floating point operation"},
      {"quotient beyond a double", {{true, 1e300, {}, 1e-300}}, 1, "Floating point overflow"},
      {"net investment beyond the 6-byte real", {{true, 2e38, {}, 1}}, 1, "Floating point overflow"},
      {"carried balance beyond the 6-byte real", {{false, 1e39, {}, 1}, {true, 1, {}, 1}}, 1,
       "Floating point overflow", true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::writeFund(path, c.entries);
    const auto before = readAll(path);
    // The table is held by unique_ptr so it can be destroyed inside the loop, before its file is
    // read back.
    auto t = std::make_unique<Table>();
    testing::openFund(*t, path);
    std::vector<DataEvent> events;
    DataSource ds(t.get());
    ds.setHandler([&](DataEvent e, const Field*) { events.push_back(e); });
    // Moving to record 1 first and then clearing the list means only the notices raised by the
    // pass are counted.
    t->moveTo(1);
    events.clear();

    RecalcOutcome out = recalculate(*t);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.record, c.failing);
    EXPECT_EQ(out.message, c.message);
    EXPECT_FALSE(out.storage) << "a record's values are at fault";
    EXPECT_EQ(t->recNo(), c.failing);
    EXPECT_FALSE(t->controlsDisabled());
    EXPECT_EQ(t->state(), c.failsAfterPost ? DataSetState::Browse : DataSetState::Edit);
    // The resume refreshes the controls once; that notice covers the state as well.
    EXPECT_EQ(events, (std::vector<DataEvent>{DataEvent::DataSetChanged}));
    // The source is detached before the table is destroyed, so it holds no pointer to a table that
    // no longer exists.
    ds.setDataSet(nullptr);
    t.reset();  // closing drops the failing record's unposted values

    const auto after = readAll(path);
    ASSERT_EQ(after.size(), before.size());
    for (uint32_t i = 1; i <= after.size(); ++i) {
      // Records before the failing one were posted and differ from the snapshot. The failing
      // record matches the snapshot unless its failure came after its post. Later records were
      // never reached.
      if (i < c.failing || (i == c.failing && c.failsAfterPost)) EXPECT_NE(after[i - 1], before[i - 1]) << "record " << i << " was posted";
      else EXPECT_EQ(after[i - 1], before[i - 1]) << "record " << i << " left as it was";
    }
    EXPECT_FALSE(px::Journal::pending(path + "-journal"));
  }
}

TEST_F(RecalcTest, FullRedemptionLeavesTheFailingRecordHalfWritten) {
  // The pass stops on record 4, with the values of the steps before the fault written into the
  // edit buffer but not posted.
  testing::writeFund(path, {kWorkedExample[0], kWorkedExample[1], kWorkedExample[2], {true, {}, 832, 13}});
  Table t;
  testing::openFund(t, path);
  ASSERT_FALSE(recalculate(t).ok);
  const Record& r = t.activeRecord();
  // Steps b to i wrote their values; "Avg Cost per Share" keeps its old (empty) value.
  EXPECT_EQ(r[8].asNumber(), 64);
  EXPECT_EQ(r[10].asNumber(), 0);
  EXPECT_EQ(r[11].asNumber(), 0);
  EXPECT_EQ(r[12].asNumber(), 0);  // so step j is 0 / 0
  EXPECT_TRUE(r[13].isNull());
  EXPECT_TRUE(t.modified());
  // The view's ordinary editing decides afterwards: cancelling restores the stored record.
  t.cancel();
  EXPECT_TRUE(t.fieldByName("Sale Shs this Trans").isNull());
}

TEST_F(RecalcTest, EmptyTableBeginsANewRecordAndFails) {
  // With no records the pass begins an insert whose empty fields fail at once; closing discards
  // the unposted insert, so the file stays empty.
  testing::writeFund(path, {});
  Table t;
  testing::openFund(t, path);
  RecalcOutcome out = recalculate(t);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.message, "Invalid floating point operation");
  EXPECT_EQ(out.record, 1u);
  EXPECT_EQ(t.state(), DataSetState::Insert);
  EXPECT_EQ(t.recordCount(), 0u);
  t.close();
  EXPECT_EQ(readAll(path).size(), 0u);
}

TEST_F(RecalcTest, EditInProgressIsEndedAndTheLastRecordStaysCurrent) {
  struct Case {
    const char* name;
    std::function<void(Table&)> begin;
    uint32_t records;  // after the pass
    double nav2;       // NAV of record 2 after the pass
  };
  // A changed NAV of 25 is posted, so record 2's purchase of 50 becomes 2 shares; an unchanged
  // edit or insert is dropped, which leaves NAV 12.5 and 4 shares.
  const Case cases[] = {
      {"changed edit is posted", [](Table& t) { t.moveTo(2); t.edit(); t.fieldByName("NAV").setAsFloat(25); }, 4, 25},
      {"unchanged edit is dropped", [](Table& t) { t.moveTo(2); t.edit(); }, 4, 12.5},
      {"unchanged insert is dropped", [](Table& t) { t.moveTo(2); t.insert(); }, 4, 12.5},
      {"browsing on record 2 returns there", [](Table& t) { t.moveTo(2); }, 4, 12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::writeFund(path, kWorkedExample);
    Table t;
    testing::openFund(t, path);
    c.begin(t);
    const bool browsing = t.state() == DataSetState::Browse;
    ASSERT_TRUE(recalculate(t).ok);
    EXPECT_EQ(t.state(), DataSetState::Browse);
    EXPECT_EQ(t.recordCount(), c.records);
    // Only a pass that began while browsing returns to its record; otherwise the last record, 4,
    // is current afterwards.
    EXPECT_EQ(t.recNo(), browsing ? 2u : 4u);
    EXPECT_EQ(t.rowValues(2)[6].asNumber(), c.nav2);
    EXPECT_EQ(t.rowValues(2)[7].asNumber(), 50 / c.nav2);
  }
}

TEST_F(RecalcTest, ControlsHearOneNoticeAtTheEnd) {
  testing::writeFund(path, kWorkedExample);
  Table t;
  testing::openFund(t, path);
  std::vector<DataEvent> events;
  DataSource ds(&t);
  ds.setHandler([&](DataEvent e, const Field*) { events.push_back(e); });
  int failures = 0;
  // The handler only counts failures; the controls get a single DataSetChanged for the whole pass,
  // not one for each record.
  RecalculateFundTable(t, [&](const RecalcOutcome&) { ++failures; });
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(events, std::vector<DataEvent>{DataEvent::DataSetChanged});
}

TEST_F(RecalcTest, FailureReachesTheHandlerOnce) {
  // Buying 10 at NAV 0 fails on the only record, and the handler must see that message exactly
  // once.
  testing::writeFund(path, {{true, 10, {}, 0}});
  Table t;
  testing::openFund(t, path);
  std::vector<std::string> messages;
  RecalculateFundTable(t, [&](const RecalcOutcome& o) { messages.push_back(o.message); });
  EXPECT_EQ(messages, std::vector<std::string>{"Floating point division by zero"});
}

TEST_F(RecalcTest, ReadOnlyTableFailsWithoutWriting) {
  testing::writeFund(path, kWorkedExample);
  const auto before = readAll(path);
  Table t;
  t.setReadOnly(true);
  testing::openFund(t, path);
  RecalcOutcome out = recalculate(t);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.record, 1u);
  t.close();
  EXPECT_EQ(readAll(path), before);
}

// A write that fails (here the file-size limit, as a full disk would) is the storage's failure,
// not the record's; the table stays as it was.
TEST_F(RecalcTest, AFailedWriteIsReportedAsAStorageFailure) {
  // 2000 identical rows make the file large enough that half its size falls below what the pass's
  // journal needs.
  testing::writeRecords(path, std::vector<Record>(2000, testing::fundRecord(kWorkedExample[0], 1)));
  const std::string before = testing::readFile(path);
  Table t;
  testing::openFund(t, path);
  // With SIGXFSZ ignored, going over the limit makes the write fail with EFBIG instead of ending
  // the process, and the text from strerror must appear in the message.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = std::filesystem::file_size(path) / 2;  // the journal of the pass outgrows it
  ::setrlimit(RLIMIT_FSIZE, &small);
  RecalcOutcome out = recalculate(t);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.storage) << out.message;
  EXPECT_NE(out.message.find(std::strerror(EFBIG)), std::string::npos) << out.message;
  t.close();
  // Byte-for-byte equality shows that the failed pass left the table file as it was.
  EXPECT_EQ(testing::readFile(path), before);
}

// The walk of recalculate() and the record-by-record pass leave the very same file, outcome and
// cursor on a large varied table: plain, with a failing record in the middle (done the cursor's
// way from there), and a second pass over the result.
TEST_F(RecalcTest, TheWalkMatchesTheRecordByRecordPassByteForByte) {
  std::vector<Record> records;
  uint32_t state = 12345;
  // A fixed seed makes the 6000 records the same on every run. Self is left empty about one time
  // in five, each record either purchases or redeems, and every NAV lies between 1 and 51.
  auto rnd = [&] { return state = state * 1103515245u + 12345u; };
  for (int i = 0; i < 6000; ++i) {
    Entry e;
    if (rnd() % 5) e.self = rnd() % 4 != 0;
    if (rnd() % 3) e.purchase = (rnd() % 1000000) / 100.0;
    else e.redemption = (rnd() % 30000) / 100.0;
    e.nav = 1 + (rnd() % 500000) / 10000.0;
    Record r = testing::fundRecord(e, 1 + i % 28);
    if (i % 17 == 0) r[13] = Value::number(123.456);  // hand-typed derived values are overwritten
    records.push_back(r);
  }
  auto failing = records;
  // Record 4000 gets a purchase of 10 at NAV 0, so the failing run stops there and both methods
  // must handle the stop alike.
  failing[3999][6] = Value::number(0);  // a purchase at a NAV of 0: division by zero
  failing[3999][4] = Value::number(10);
  for (const auto* table : {&records, &failing}) {
    std::filesystem::create_directories(dir.file("walk"));
    std::filesystem::create_directories(dir.file("cursor"));
    const std::string a = dir.file("walk/F.fnd"), b = dir.file("cursor/F.fnd");  // one name: the header holds it
    testing::writeRecords(a, *table);
    testing::writeRecords(b, *table);
    // The second pass runs over the first pass's output, so each method's handling of its own
    // results is compared as well.
    for (int pass = 0; pass < 2; ++pass) {
      Table ta, tb;
      testing::openFund(ta, a);
      testing::openFund(tb, b);
      // Starting on record 77 checks that both methods put the cursor back the same way, not only
      // when they start from record 1.
      ta.moveTo(77);
      tb.moveTo(77);
      const RecalcOutcome oa = recalculate(ta), ob = recalculateRecordByRecord(tb);
      EXPECT_EQ(oa.ok, ob.ok);
      EXPECT_EQ(oa.record, ob.record);
      EXPECT_EQ(oa.message, ob.message);
      EXPECT_EQ(ta.recNo(), tb.recNo());
      EXPECT_EQ(ta.state(), tb.state());
      EXPECT_EQ(ta.eof(), tb.eof());
      EXPECT_TRUE(ta.activeRecord() == tb.activeRecord()) << "the current record as the controls show it";
      ta.close();
      tb.close();
      const std::string fa = testing::readFile(a), fb = testing::readFile(b);
      size_t at = 0;
      while (at < fa.size() && at < fb.size() && fa[at] == fb[at]) ++at;
      EXPECT_TRUE(fa == fb) << "pass " << pass << (table == &failing ? " failing" : "") << ": sizes " << fa.size() << " "
                            << fb.size() << ", first difference at byte " << at;
    }
  }
}

TEST(Real48, NarrowsTo40BitsRoundingHalfAwayFromZero) {
  struct Case {
    long double in, out;
  };
  const long double ulp = std::ldexp(1.0L, -39);  // one unit in the last kept place of [1, 2)
  // Near 1 the last kept bit is 2^-39, so half of it rounds up, anything just below half rounds
  // down, and 2 - ulp/2 carries up to exactly 2. Below 2^-128 the result is +0, whichever the sign
  // of the input.
  const Case cases[] = {
      {0, 0},
      {1, 1},
      {1 + ulp, 1 + ulp},
      {1 + ulp / 2, 1 + ulp},                                   // halfway: away from zero
      {-(1 + ulp / 2), -(1 + ulp)},                             // same for negatives
      {1 + ulp / 2 - std::ldexp(1.0L, -63), 1},                 // just below halfway
      {2 - ulp / 2, 2},                                         // carry out of the top
      {static_cast<long double>(10.096153846153847), static_cast<long double>(10.096153846156085)},               // the carried average of the ledger
      {std::ldexp(1.0L, -128), std::ldexp(1.0L, -128)},         // smallest magnitude
      {std::ldexp(1.0L, -129), 0},                              // underflow to +0
      {-std::ldexp(1.0L, -129), 0},
  };
  for (const Case& c : cases) {
    const long double got = narrowToReal48(c.in);
    EXPECT_EQ(got, c.out) << static_cast<double>(c.in);
    EXPECT_FALSE(std::signbit(got) && got == 0) << "zero is positive";
    unsigned char b[6];
    encodeReal48(got, b);
    EXPECT_EQ(decodeReal48(b), got) << "representable in six bytes";
  }
    // At the top of the range the last kept step is 2^87. So 2^127 - 2^86 lies exactly halfway,
    // rounds up to 2^127 and overflows, while 2^127 - 2^87 is kept unchanged.
    EXPECT_THROW(narrowToReal48(std::ldexp(1.0L, 127)), FloatError);
  EXPECT_THROW(narrowToReal48(std::ldexp(1.0L, 127) - std::ldexp(1.0L, 127 - 41)), FloatError)
      << "rounds up to 2^127";
  EXPECT_EQ(narrowToReal48(std::ldexp(1.0L, 127) - std::ldexp(1.0L, 127 - 40)),
            std::ldexp(1.0L, 127) - std::ldexp(1.0L, 127 - 40));
}

// The double overload works on the double's bits; it must give what the extended one gives for
// the same value, fault for fault.
TEST(Real48, NarrowingADoubleMatchesNarrowingItsExtendedValue) {
  // Gives the result's bit pattern as text, or the fault's message, so a value and a fault can be
  // compared in the same string.
  auto outcome = [](auto x) -> std::string {
    try {
      const double r = static_cast<double>(narrowToReal48(x));
      uint64_t b;
      std::memcpy(&b, &r, 8);
      return std::to_string(b);
    } catch (const FloatError& e) {
      return e.what();
    }
  };
  auto fromBits = [](uint64_t b) {
    double d;
    std::memcpy(&d, &b, 8);
    return d;
  };
  std::vector<double> inputs = {0.0, -0.0, 1.0, -1.0, std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                                std::ldexp(1.0, 127), std::ldexp(1.0, 127) - std::ldexp(1.0, 127 - 41),
                                std::ldexp(1.0, 127) - std::ldexp(1.0, 127 - 40), std::ldexp(1.0, -128),
                                std::ldexp(1.0, -128) - std::ldexp(1.0, -128 - 41), std::ldexp(1.0, -129),
                                -std::ldexp(1.0, -129), 10.096153846153847};
  uint64_t state = 0x9E3779B97F4A7C15u;
  auto rnd = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // Random bits anywhere; then exponents around the 6-byte real's range, with the 13 bits cut off
  // random, at or next to the halfway point, or all ones (the carry into the exponent).
  const uint64_t tails[] = {0x1000, 0x0FFF, 0x1001, 0x1FFF, 0};
  for (int i = 0; i < 200000; ++i) {
    inputs.push_back(fromBits(rnd()));
    // Unbiased exponents run from -140 to 140, so they straddle both ends of the 6-byte real's
    // range, 2^-128 and 2^127.
    const uint64_t exponent = static_cast<uint64_t>(1023 - 140 + static_cast<int>(rnd() % 281));
    uint64_t fraction = rnd() & ((uint64_t{1} << 52) - 1);
    if (i % 2) fraction = (fraction & ~uint64_t{0x1FFF}) | tails[rnd() % 5];
    // Every seventh input has all of its kept fraction bits set, so rounding up carries into the
    // exponent.
    if (i % 7 == 0) fraction |= ~uint64_t{0x1FFF} & ((uint64_t{1} << 52) - 1);
    inputs.push_back(fromBits((rnd() & (uint64_t{1} << 63)) | exponent << 52 | fraction));
  }
  for (double x : inputs) {
    ASSERT_EQ(outcome(x), outcome(static_cast<long double>(x))) << std::hexfloat << x;
  }
  EXPECT_EQ(outcome(std::numeric_limits<double>::quiet_NaN()), "Invalid floating point operation");
  EXPECT_EQ(outcome(std::numeric_limits<double>::infinity()), "Floating point overflow");
}

}  // namespace
}  // namespace kova
