// Round trips, positional changes across block boundaries, memos, batches, locks and the
// refusals of the table engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <thread>

#include "../support/temp_dir.h"
#include "fixtures.h"
#include "paradox/block_store.h"
#include "paradox/env.h"
#include "paradox/journal.h"
#include "paradox/table.h"

using namespace px;
using kova::test::TempDir;

namespace {

// One field for each type the engine writes. Index 3 is Money and index 7, the last, is a memo
// stored outside the record.
std::vector<FieldDef> allWritableFields() {
  return {{"Name", FieldType::Alpha, 20},  {"When", FieldType::Date, 4},   {"Flag", FieldType::Logical, 1},
          {"Amount", FieldType::Money, 8}, {"Ratio", FieldType::Number, 8}, {"Small", FieldType::Short, 2},
          {"Big", FieldType::Long, 4},     {"Notes", FieldType::Memo, 20}};
}

// The ASSERT returns only from this helper. The per-field EXPECTs report every field that differs,
// not just the first.
void expectSameRecord(const Record& a, const Record& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i] == b[i]) << "field " << i << ": " << a[i].debugString() << " vs " << b[i].debugString();
}

// Reads positions 1 to recordCount in order, so the vector index is one less than the position.
std::vector<Record> readAll(const Table& t) {
  std::vector<Record> out;
  for (uint32_t i = 1; i <= t.recordCount(); ++i) out.push_back(t.read(i));
  return out;
}

}  // namespace

TEST(TableRoundTrip, EveryWritableTypeKeepsItsExactValue) {
  TempDir dir;
  // Covers both zero signs, the smallest subnormal, the most negative finite value and infinity,
  // each of which must come back bit for bit.
  const double nastyDoubles[] = {0.0, -0.0, 1000.0, -1000.0, 1.0 / 3.0, 5e-324, -std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::infinity(), 10.096153846156085};
  std::vector<Record> written;
  {
    auto t = Table::create(dir.file("all.db"), allWritableFields());
    for (double d : nastyDoubles) {
      // Field 4 gets -d, so d = 0.0 stores -0.0 there. The flag is false for -0.0, because -0.0 <
      // 0 is false.
      Record r = {Value::text("Zürich café"), Value::date(2024, 1, 15), Value::logical(d < 0), Value::number(d),
                  Value::number(-d), Value::integer(-32767), Value::integer(2147483647), Value::text("")};
      t->append(r);
      written.push_back(r);
    }
    // Record(8) has every field empty, which must stay distinct from zero, false and empty text.
    Record empty(8);
    t->append(empty);
    written.push_back(empty);
  }
  auto t = Table::open(dir.file("all.db"), OpenMode::ReadOnly);
  ASSERT_EQ(t->recordCount(), written.size());
  for (size_t i = 0; i < written.size(); ++i) expectSameRecord(t->read(static_cast<uint32_t>(i + 1)), written[i]);
  // Empty is distinct from 0, false and the empty memo text.
  Record last = t->read(t->recordCount());
  for (auto& v : last) EXPECT_TRUE(v.isNull());
  // An empty memo text comes back as Text, not as an empty value.
  EXPECT_EQ(t->read(1)[7].kind(), Value::Kind::Text);
  // Record 2 was written with d = -0.0, so its Money field must keep the negative sign.
  EXPECT_TRUE(std::signbit(t->read(2)[3].asNumber()));
}

TEST(TableRoundTrip, DatesAndNumbersUseTheDocumentedBytes) {
  TempDir dir;
  {
    auto t = Table::create(dir.file("b.db"), {{"D", FieldType::Date, 4}, {"N", FieldType::Number, 8}});
    t->append({Value::date(2024, 1, 15), Value::number(1000.0)});
    t->append({Value(), Value::number(-0.0)});
  }
  std::ifstream in(dir.file("b.db"), std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  // The first record starts right after the 0x800-byte header and the 6-byte head of the first
  // block.
  const size_t block = 0x800 + 6;  // header size, then the first block's head
  // Record size is 4 + 8 = 12, so record 1 fills the first 12 bytes and record 2 the next 12. The
  // expected bytes are fixed by the format.
  const std::vector<unsigned char> first = {0x80, 0x0B, 0x46, 0x54, 0xC0, 0x8F, 0x40, 0, 0, 0, 0, 0};
  ASSERT_GE(bytes.size(), block + 24);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), bytes.begin() + block));
  // Record 2's empty date is four zero bytes, followed by the stored form of -0.0.
  const std::vector<unsigned char> second = {0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(std::equal(second.begin(), second.end(), bytes.begin() + block + 12));
}

TEST(TableRoundTrip, ValuesTheFieldCannotHoldAreRefusedAndNothingChanges) {
  TempDir dir;
  // Code page 437 is chosen so that the '€' case below has no encoding.
  auto t = Table::create(dir.file("v.db"), allWritableFields(), {.codePage = 437});
  // Only Name is set, so each case below changes exactly one field of a record that is otherwise
  // valid.
  Record ok = {Value::text("ok"), Value(), Value(), Value(), Value(), Value(), Value(), Value()};
  t->append(ok);
  struct Case {
    size_t field;
    Value value;
    const char* expected;
  } cases[] = {
      {0, Value::text(std::string(21, 'x')), "at most 20"},
      {0, Value::text("price in €"), "'€' cannot be stored in code page 437"},
      {0, Value::text(std::string("bad \xC3", 5)), "not valid UTF-8"},
      {0, Value::number(1), "holds text"},
      {3, Value::number(std::nan("")), "NaN"},
      {5, Value::integer(40000), "out of range"},
      {7, Value::text("漢字"), "cannot be stored"},
  };
  for (auto& c : cases) {
    Record r = ok;
    r[c.field] = c.value;
    try {
      t->append(r);
      ADD_FAILURE() << "accepted " << c.value.debugString();
    } catch (const ValueError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  // None of the refused appends left a record behind.
  EXPECT_EQ(t->recordCount(), 1u);
  // A record with 3 values against 8 fields is refused as well.
  EXPECT_THROW(t->append(Record(3)), ValueError);
}

TEST(TableRoundTrip, CodePagesConvertText) {
  // The same accented text must come back unchanged through each of the three code pages, and the
  // page must be kept in the file.
  for (int cp : {437, 850, 1252}) {
    TempDir dir;
    const std::string text = "Müller ñ é Å ß";
    {
      auto t = Table::create(dir.file("cp.db"), {{"Name", FieldType::Alpha, 30}}, {.codePage = cp});
      t->append({Value::text(text)});
    }
    auto t = Table::open(dir.file("cp.db"));
    EXPECT_EQ(t->codePage(), cp);
    EXPECT_EQ(t->read(1)[0].asText(), text) << "code page " << cp;
  }
}

// Applies the same random changes to a table and to a vector and compares them, with small blocks
// so that the changes cross many block boundaries, then reopens the file and compares again.
TEST(TablePositions, RandomChangesMatchAModel) {
  TempDir dir;
  const std::string path = dir.file("model.db");
  std::vector<Record> model;
  std::mt19937 rng(7);
  {
    auto t = Table::create(path, kova::test::fundFields(), {.blockSizeKB = 1});
    ASSERT_EQ(t->blockSize(), 1024);  // 6 records a block
    uint32_t next = 0;
    for (int step = 0; step < 3000; ++step) {
      // Ops 0–3 append (40%), 4–6 insert (30%), 7–8 remove (20%) and 9 updates (10%). An empty
      // model always appends.
      int op = static_cast<int>(rng() % 10);
      uint32_t n = static_cast<uint32_t>(model.size());
      if (op < 4 || n == 0) {
        model.push_back(kova::test::fundRecord(next));
        t->append(model.back());
      } else if (op < 7) {
        // at runs from 1 to n+1; n+1 inserts after the last record.
        uint32_t at = 1 + rng() % (n + 1);
        model.insert(model.begin() + (at - 1), kova::test::fundRecord(next));
        t->insert(at, model[at - 1]);
      } else if (op < 9) {
        uint32_t at = 1 + rng() % n;
        model.erase(model.begin() + (at - 1));
        t->remove(at);
      } else {
        uint32_t at = 1 + rng() % n;
        model[at - 1] = kova::test::fundRecord(next);
        t->update(at, model[at - 1]);
      }
      ++next;
      ASSERT_EQ(t->recordCount(), model.size());
      // The count is checked at every step, but all records are compared only every 250 steps to
      // keep the test fast.
      if (step % 250 == 0) {
        for (uint32_t i = 1; i <= model.size(); ++i) expectSameRecord(t->read(i), model[i - 1]);
      }
    }
  }
  auto t = Table::open(path);
  ASSERT_EQ(t->recordCount(), model.size());
  for (uint32_t i = 1; i <= model.size(); ++i) expectSameRecord(t->read(i), model[i - 1]);
  // Deleting everything empties and frees every block: the file shrinks to its header.
  t->beginBatch();
  while (t->recordCount() > 0) t->remove(t->recordCount() % 2 ? 1 : t->recordCount());
  t->commit();
  t.reset();
  // 0x800 is the header size; no block may remain once every record is gone.
  EXPECT_EQ(std::filesystem::file_size(path), 0x800u);
  EXPECT_EQ(Table::open(path)->recordCount(), 0u);
}

TEST(TablePositions, BoundaryInsertsAndDeletes) {
  TempDir dir;
  auto t = Table::create(dir.file("b.db"), kova::test::fundFields(), {.blockSizeKB = 1});
  std::vector<Record> model;
  // Twelve records fill exactly two 1 KB blocks of six records each.
  for (uint32_t i = 0; i < 12; ++i) {  // exactly two full blocks
    model.push_back(kova::test::fundRecord(i));
    t->append(model.back());
  }
  auto check = [&] {
    ASSERT_EQ(t->recordCount(), model.size());
    for (uint32_t i = 1; i <= model.size(); ++i) expectSameRecord(t->read(i), model[i - 1]);
  };
  // Inserts at the start, just past the first block, inside the full tail, at a block boundary and
  // at the start again.
  for (uint32_t at : {1u, 7u, 13u, 6u, 1u}) {
    model.insert(model.begin() + (at - 1), kova::test::fundRecord(100 + at));
    t->insert(at, model[at - 1]);
    check();
  }
  // 0 stands for the last position, read at the time of the removal.
  for (uint32_t at : {1u, 6u, 7u, 0u}) {
    if (at == 0) at = static_cast<uint32_t>(model.size());
    model.erase(model.begin() + (at - 1));
    t->remove(at);
    check();
  }
  EXPECT_THROW(t->read(0), Error);
  EXPECT_THROW(t->read(t->recordCount() + 1), Error);
  // A count+1 position would append; count+2 leaves a gap and is refused.
  EXPECT_THROW(t->insert(t->recordCount() + 2, model[0]), Error);
}

// Memos from empty to 100 KB, then checks that freed memo space is reused rather than appended to
// the .MB file.
TEST(TableMemo, TextsOfAllSizesRoundTripAndFreedSpaceIsReused) {
  TempDir dir;
  const std::string path = dir.file("memo.ro");
  std::vector<std::string> texts = {"", "a", std::string(2048, 'b'), std::string(100 * 1024, 'c'), "ten bytes."};
  // Puts two high bytes into the large text, making it one byte longer, so non-ASCII bytes pass
  // through the multi-block memo path.
  texts[3][5000] = '\xC3';  // keep some non-ASCII text inside the large one
  texts[3].insert(5001, "\xA9");
  {
    auto t = Table::create(path, {{"Id", FieldType::Long, 4}, {"Document", FieldType::Memo, 20}});
    for (size_t i = 0; i < texts.size(); ++i) t->append({Value::integer(static_cast<int64_t>(i)), Value::text(texts[i])});
  }
  auto t = Table::open(path);
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(t->read(static_cast<uint32_t>(i + 1))[1].asText(), texts[i]);
  const std::string mb = dir.file("memo.MB");
  ASSERT_TRUE(std::filesystem::exists(mb));
  const auto sizeBefore = std::filesystem::file_size(mb);
  // Replacing a large memo by another of the same size reuses the freed blocks.
  t->update(4, {Value::integer(3), Value::text(std::string(100 * 1024, 'd'))});
  // Removing record 3 frees its 2048-byte memo, and the 1500-byte memo inserted next must fit into
  // that space.
  t->remove(3);
  t->insert(1, {Value::integer(9), Value::text(std::string(1500, 'e'))});
  EXPECT_EQ(std::filesystem::file_size(mb), sizeBefore);
  t.reset();
  t = Table::open(path, OpenMode::ReadOnly);
  EXPECT_EQ(t->read(1)[1].asText(), std::string(1500, 'e'));
  EXPECT_EQ(t->read(4)[1].asText(), std::string(100 * 1024, 'd'));
  // The order is now: "e" memo, "", "a", 100 KB 'd', "ten bytes." — so position 3 holds "a" and
  // position 4 the 'd' memo.
  EXPECT_EQ(t->read(3)[1].asText(), "a");
}

TEST(TableBatch, CommitKeepsAndRollbackUndoesEverything) {
  TempDir dir;
  const std::string path = dir.file("batch.db");
  auto t = Table::create(path, kova::test::fundFields());
  for (uint32_t i = 0; i < 100; ++i) t->append(kova::test::fundRecord(i));
  auto before = readAll(*t);
  t->beginBatch();
  // Batches do not nest; a second begin is refused while one is open.
  EXPECT_THROW(t->beginBatch(), Error);
  for (uint32_t i = 1; i <= 100; ++i) t->update(i, kova::test::fundRecord(1000 + i));
  for (uint32_t i = 0; i < 500; ++i) t->append(kova::test::fundRecord(i));
  t->remove(1);
  t->rollback();
  EXPECT_FALSE(t->inBatch());
  ASSERT_EQ(t->recordCount(), 100u);
  EXPECT_EQ(readAll(*t).size(), before.size());
  for (uint32_t i = 1; i <= 100; ++i) expectSameRecord(t->read(i), before[i - 1]);
  // Rollback also removes the journal, leaving nothing to recover on the next open.
  EXPECT_FALSE(px::Journal::pending(path + "-journal"));

  t->beginBatch();
  for (uint32_t i = 1; i <= 100; ++i) t->update(i, kova::test::fundRecord(2000 + i));
  t->commit();
  t.reset();
  t = Table::open(path);
  for (uint32_t i = 1; i <= 100; ++i) expectSameRecord(t->read(i), kova::test::fundRecord(2000 + i));
  // There is no open batch to commit after reopening.
  EXPECT_THROW(t->commit(), Error);
}

TEST(TableBatch, ClosingWithAnOpenBatchDiscardsIt) {
  TempDir dir;
  const std::string path = dir.file("drop.db");
  {
    auto t = Table::create(path, kova::test::fundFields());
    t->append(kova::test::fundRecord(1));
    t->beginBatch();
    t->append(kova::test::fundRecord(2));
  }
  // Destroying the table with its batch still open drops the second append and keeps only the
  // first.
  EXPECT_EQ(Table::open(path)->recordCount(), 1u);
}

TEST(TableLock, WritersExcludeEveryoneAndReadersShare) {
  TempDir dir;
  const std::string path = dir.file("lock.db");
  // reset closes the new table at once, so the lock checks below start from a table that nobody
  // holds.
  Table::create(path, kova::test::fundFields()).reset();
  {
    auto writer = Table::open(path);
    // A table held for writing refuses a second writer, and also a reader.
    EXPECT_THROW(Table::open(path), LockedError);
    try {
      Table::open(path, OpenMode::ReadOnly);
      ADD_FAILURE() << "a reader opened a table held for writing";
    } catch (const LockedError& e) {
      EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos);
    }
  }
  {
    auto writer = Table::open(path);
    // Creating over a table that is held for writing is refused too.
    EXPECT_THROW(Table::create(path, kova::test::fundFields()), LockedError);
  }
  auto r1 = Table::open(path, OpenMode::ReadOnly);
  auto r2 = Table::open(path, OpenMode::ReadOnly);
  // While readers hold it, a writer is refused, but further readers are not.
  EXPECT_THROW(Table::open(path), LockedError);
  EXPECT_FALSE(r1->isWritable());
  EXPECT_THROW(r1->append(kova::test::fundRecord(1)), ReadOnlyError);
}

TEST(TableFormats, EveryVersionAndBlockSizeRoundTrips) {
  for (int version : {3, 4, 5, 6, 7}) {
    for (int kb : {1, 2, 4, 16, 32}) {
      TempDir dir;
      const std::string path = dir.file("v.db");
      {
        // Every pairing of five versions and five block sizes writes 300 records in one batch.
        auto t = Table::create(path, kova::test::fundFields(), {.formatVersion = version, .blockSizeKB = kb});
        t->beginBatch();
        for (uint32_t i = 0; i < 300; ++i) t->append(kova::test::fundRecord(i));
        t->commit();
      }
      auto t = Table::open(path);
      ASSERT_EQ(t->recordCount(), 300u) << version << "/" << kb;
      EXPECT_EQ(t->blockSize(), kb * 1024);
      expectSameRecord(t->read(300), kova::test::fundRecord(299));
      expectSameRecord(t->read(1), kova::test::fundRecord(0));
    }
  }
}

TEST(TableFormats, FundTablesGetBlocksOfAtLeastFourKilobytes) {
  TempDir dir;
  auto t = Table::create(dir.file("f.fnd"), kova::test::fundFields());
  // No block size is asked for here, yet the .fnd table still gets at least 4 KB.
  EXPECT_GE(t->blockSize(), 4096);
  // Lookups by name ignore case and give -1 for an unknown name.
  EXPECT_EQ(t->fieldIndex("transaction date"), 0);
  EXPECT_EQ(t->fieldIndex("AVG COST PER SHARE"), 13);
  EXPECT_EQ(t->fieldIndex("Nope"), -1);
}

TEST(TableUpdate, UpdateFieldsChangesOnlyTheFlaggedFields) {
  TempDir dir;
  auto t = Table::create(dir.file("u.db"), allWritableFields());
  Record original = {Value::text("keep"), Value::date(2020, 2, 29), Value::logical(true), Value::number(1.5),
                     Value::number(2.5), Value::integer(3), Value::integer(4), Value::text(std::string(500, 'n'))};
  t->append(original);
  Record other = {Value::text("other"), Value::date(1999, 1, 1), Value(), Value::number(-7), Value::number(8),
                  Value::integer(9), Value::integer(10), Value::text("short memo")};
  // Only fields 2, 3 and 7 are taken from other; the rest keep their values from original.
  std::vector<bool> which = {false, false, true, true, false, false, false, true};
  t->updateFields(1, other, which);
  Record expected = original;
  expected[2] = other[2];
  expected[3] = other[3];
  expected[7] = other[7];
  expectSameRecord(t->read(1), expected);
  which.assign(8, false);
  which[0] = true;
  t->updateFields(1, other, which);
  expected[0] = other[0];
  t.reset();
  expectSameRecord(Table::open(dir.file("u.db"))->read(1), expected);
  // A flag vector shorter than the field list is refused.
  EXPECT_THROW(Table::open(dir.file("u.db"))->updateFields(1, other, {true}), ValueError);
}

TEST(TableUpdate, AnUnchangedRecordIsNotWritten) {
  TempDir dir;
  const std::string path = dir.file("same.db");
  auto t = Table::create(path, kova::test::fundFields());
  for (uint32_t i = 0; i < 10; ++i) t->append(kova::test::fundRecord(i));
  const auto before = std::filesystem::last_write_time(path);
  // The pause makes any write change the timestamp by a measurable amount.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  t->beginBatch();
  for (uint32_t i = 1; i <= 10; ++i) t->update(i, t->read(i));
  t->commit();
  // Writing back identical values inside a batch leaves the file untouched.
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
  Record changed = t->read(5);
  changed[13] = Value::number(-0.0);  // differs from +0.0 only in its sign
  t->update(5, changed);
  EXPECT_NE(std::filesystem::last_write_time(path), before);
  EXPECT_TRUE(std::signbit(t->read(5)[13].asNumber()));
}

namespace {
// Counts the reads of the engine, to see how much of a file an operation touches.
class CountingEnv : public Env {
 public:
  // Counts preadv calls, not blocks: one call that fills several buffers counts as one.
  int reads = 0;
  ssize_t preadv(int fd, const iovec* iov, int count, off_t offset) override {
    ++reads;
    return Env::preadv(fd, iov, count, offset);
  }
};
}  // namespace

// A large table is indexed from its two ends as far as the records asked for: its first and last
// records cost a few reads, any order of reads finds the right records, and damage in the middle
// of the block list is found once the two walks meet, or at once by a change.
TEST(TableIndex, LargeTablesAreIndexedLazilyFromBothEnds) {
  TempDir dir;
  const std::string path = dir.file("big.db");
  const uint32_t n = 9000;  // about 1,300 blocks of 1 KB
  {
    auto t = Table::create(path, kova::test::fundFields(), {.blockSizeKB = 1});
    t->beginBatch();
    for (uint32_t i = 0; i < n; ++i) t->append(kova::test::fundRecord(i));
    t->commit();
  }
  {
    CountingEnv counting;
    // Env::set returns the engine's previous Env, which is put back before asserting so that only
    // these three reads are counted.
    Env* previous = Env::set(&counting);
    auto t = Table::open(path, OpenMode::ReadOnly);
    expectSameRecord(t->read(1), kova::test::fundRecord(0));
    expectSameRecord(t->read(n), kova::test::fundRecord(n - 1));
    expectSameRecord(t->read(n - 40), kova::test::fundRecord(n - 41));
    Env::set(previous);
    // With 9000 records in about 1,300 blocks, the three lookups must stay near the two ends of
    // the list, not walk it.
    EXPECT_LT(counting.reads, 40) << "reads for the first and last records";
  }
  {
    auto t = Table::open(path, OpenMode::ReadOnly);
    std::mt19937 rng(3);
    for (int k = 0; k < 300; ++k) {
      const uint32_t seq = 1 + rng() % n;
      ASSERT_EQ(t->read(seq)[1].asText(), "Purchase " + std::to_string(seq - 1)) << "record " << seq;
    }
    // After the random lookups, a full pass in order must still find each record in its place.
    for (uint32_t seq = 1; seq <= n; ++seq) ASSERT_EQ(t->read(seq)[1].asText(), "Purchase " + std::to_string(seq - 1));
  }
  // Break the back link of a block in the middle of the list.
  auto bytes = kova::test::slurp(path);
  // The header size is a little-endian 16-bit value at offset 2.
  const size_t headerSize = static_cast<uint8_t>(bytes[2]) | static_cast<uint8_t>(bytes[3]) << 8;
  // Block 650 of the 1 KB blocks, about halfway through the list.
  const size_t middle = headerSize + 650 * 1024;
  // Shifts that block's back link by 7, so it no longer points to its true predecessor.
  bytes[middle + 2] = static_cast<char>(bytes[middle + 2] + 7);
  kova::test::spit(path, bytes);
  {
    auto t = Table::open(path, OpenMode::ReadOnly);
    // The last record is reached by the walk from the end, which stops before the damaged block.
    EXPECT_EQ(t->read(n)[1].asText(), "Purchase " + std::to_string(n - 1));
    try {
      for (uint32_t seq = 1; seq <= n; ++seq) t->read(seq);
      ADD_FAILURE() << "the broken link went unseen";
    } catch (const CorruptError& e) {
      EXPECT_NE(std::string(e.what()).find("link back"), std::string::npos) << e.what();
    }
  }
  auto t = Table::open(path);
  // A change needs the whole list, so it finds the damage before writing anything.
  EXPECT_THROW(t->append(kova::test::fundRecord(1)), CorruptError);
  EXPECT_EQ(kova::test::slurp(path), bytes) << "nothing written";
  // A walk that changes every record meets the damage half-way, after it has written blocks out:
  // the batch is undone.
  t.reset();
  t = Table::open(path);
  const size_t savedCache = gBlockCacheBytes;
  // A cache of eight 1 KB blocks forces the walk to write changed blocks out well before it
  // reaches the damage.
  gBlockCacheBytes = 8 * 1024;
  // Only field 4 is read and written.
  std::vector<bool> read(t->fields().size(), false), write(t->fields().size(), false);
  read[4] = write[4] = true;
  t->beginBatch();
  // The walk throws on meeting the broken link. The file must go back to its earlier bytes and the
  // batch must be closed.
  EXPECT_THROW(t->rewrite(1, read, write, [](uint32_t, Record& r) { r[4] = Value::number(-1); }), CorruptError);
  gBlockCacheBytes = savedCache;
  EXPECT_FALSE(t->inBatch());
  EXPECT_EQ(kova::test::slurp(path), bytes) << "the walk was undone";
}

// A new table is written under a hidden temporary name and renamed into place; temporary files
// that a killed writer left behind are removed once they are old, a recent one (perhaps another
// program's, still being written) and other files are left alone.
TEST(TableCreate, LeavesNoTemporaryFilesAndClearsStaleOnes) {
  TempDir dir;
  const std::string path = dir.file("t.db");
  // stale and fresh follow the temporary naming pattern; other does not, so it is never removed,
  // however old it is.
  const std::string stale = dir.file(".t.db.kova-new-1-1"), fresh = dir.file(".t.db.kova-new-2-1"),
                    other = dir.file(".t.db.mine");
  for (const std::string& f : {stale, fresh, other}) std::ofstream(f) << "x";
  // An hour old counts as stale here; fresh keeps its current time.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(stale, old);
  std::filesystem::last_write_time(other, old);
  Table::create(path, kova::test::fundFields()).reset();
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Only the stale temporary file is gone, and no temporary file of this create remains.
  EXPECT_EQ(names, (std::vector<std::string>{".t.db.kova-new-2-1", ".t.db.mine", "t.db"}));
}

namespace {

// A record of every writable in-record type, its values following from n; memos stay empty.
Record walkRecord(uint32_t n) {
  // All eight fields start empty; field 7, the memo, is never set.
  Record r(8);
  r[0] = Value::text("name " + std::to_string(n));
  r[1] = Value::date(Date{730000 + static_cast<int32_t>(n)});
  // Empty when n % 4 == 0, true when n % 4 == 1, and false otherwise: n = 5 gives true, 6 false, 8
  // empty.
  if (n % 4) r[2] = Value::logical(n % 4 == 1);
  // Empty for multiples of 5; n = 6 gives 6 * 0.25 - 10 = -8.5, and n = 40 gives +0.0.
  if (n % 5) r[3] = Value::number(n * 0.25 - 10);
  if (n % 6) r[4] = Value::number(n / 3.0);
  // Keeps the Short between -150 and 149.
  r[5] = Value::integer(static_cast<int64_t>(n % 300) - 150);
  r[6] = Value::integer(n * 1000);
  return r;
}

// What the test's walk makes of record `seq` from the values it read: changes of every kind, and
// records it leaves as they were (among them a +0.0 written over a +0.0 and a -0.0 over a +0.0).
void walkChange(uint32_t seq, Record& r) {
  // seq % 7 picks the change, so neighbouring records get different kinds and some stay as they
  // were.
  switch (seq % 7) {
    case 0: break;  // the values read are written back
    // Field 4 is empty for multiples of 6, which makes field 3 -0.0. Field 4 itself is never
    // written back.
    case 1: r[3] = Value::number(r[4].isNull() ? -0.0 : r[4].asNumber() * 2); break;
    case 2: r[3] = Value(); r[0] = Value::text("renamed"); break;
    // Empty or true becomes false, and false becomes true.
    case 3: r[2] = Value::logical(!(r[2].isNull() || r[2].asLogical())); break;
    // -32767 and infinity are both values the fields can hold.
    case 4: r[5] = Value::integer(-32767); r[3] = Value::number(std::numeric_limits<double>::infinity()); break;
    // A record that already holds +0.0 here comes out unchanged.
    case 5: r[3] = Value::number(0.0); break;
    default: r[1] = Value::date(2000, 2, 29); break;
  }
}

class TableRewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved so that TearDown can restore the global after every test.
    savedCache_ = gBlockCacheBytes;
    gBlockCacheBytes = 8 * 1024;  // the walk writes blocks out and drops them as it goes
  }
  void TearDown() override { gBlockCacheBytes = savedCache_; }

  // A table of 1 KB blocks filled unevenly: records removed here and there, so that blocks end
  // at different places.
  std::unique_ptr<Table> makeTable(const std::string& path, uint32_t records) {
    auto t = Table::create(path, allWritableFields(), {.blockSizeKB = 1});
    t->beginBatch();
    for (uint32_t i = 0; i < records; ++i) t->append(walkRecord(i));
    // Removes from the top down, so lower positions stay valid. With 300 records this takes out
    // positions 299, 290, ... 11, which is 33 records, leaving 267.
    for (uint32_t i = records - 1; i >= 9; i -= 9) t->remove(i);
    t->commit();
    return t;
  }

  TempDir dir;
  // Fields 6 and 7 (Big and the memo) are not read. Field 4 is read but not written.
  std::vector<bool> reads = {true, true, true, true, true, true, false, false};
  std::vector<bool> writes = {true, true, true, true, false, true, false, false};

 private:
  size_t savedCache_ = 0;
};

}  // namespace

// The walk from a record in the middle sees each record's stored values and leaves the table as
// updating the written fields record by record does.
TEST_F(TableRewrite, MatchesUpdatingTheWrittenFieldsOneRecordAtATime) {
  // Reopened, so that the walk finds the block list of its table (over 1,024 blocks) known only
  // at its two ends and extends it as it goes.
  makeTable(dir.file("walk.db"), 24000).reset();
  // Built the same way as walk.db, so the two files begin identical.
  makeTable(dir.file("update.db"), 24000).reset();
  auto walked = Table::open(dir.file("walk.db"));
  auto updated = Table::open(dir.file("update.db"));
  // More than 1100 KB means well over 1,024 blocks.
  ASSERT_GT(std::filesystem::file_size(dir.file("walk.db")), 1100u * 1024);
  const uint32_t from = 45;
  std::vector<uint32_t> seen;
  walked->beginBatch();
  // The visit compares each value it was given with the untouched copy, which the walk never
  // changes, and then applies the same change.
  walked->rewrite(from, reads, writes, [&](uint32_t seq, Record& values) {
    seen.push_back(seq);
    const Record stored = updated->read(seq);
    for (size_t i = 0; i < reads.size(); ++i) {
      if (!reads[i]) continue;
      EXPECT_TRUE(values[i] == stored[i]) << "record " << seq << " field " << i;
    }
    walkChange(seq, values);
  });
  walked->commit();
  updated->beginBatch();
  for (uint32_t seq = from; seq <= updated->recordCount(); ++seq) {
    Record r = updated->read(seq);
    walkChange(seq, r);
    // The same write flags are used, so only fields the walk may write can differ from what was
    // read.
    updated->updateFields(seq, r, writes);
  }
  updated->commit();
  ASSERT_EQ(seen.size(), walked->recordCount() - from + 1);
  // The visit saw every position from `from` to the end, once each and in order.
  for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], from + i);
  walked.reset();
  updated.reset();
  // Both ways of changing the records must give the same contents.
  EXPECT_TRUE(kova::test::sameContents(kova::test::contents(dir.file("walk.db")), kova::test::contents(dir.file("update.db"))));
}

TEST_F(TableRewrite, RecordsThatComeOutTheSameAreNotWritten) {
  const std::string path = dir.file("same.db");
  auto t = makeTable(path, 300);
  const auto before = kova::test::slurp(path);
  const auto stamp = std::filesystem::last_write_time(path);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  t->beginBatch();
  // An empty visit writes every record back as it was read, so nothing may reach the file.
  t->rewrite(1, reads, writes, [](uint32_t, Record&) {});
  t->commit();
  EXPECT_EQ(std::filesystem::last_write_time(path), stamp);
  t->beginBatch();
  t->rewrite(1, reads, writes, [](uint32_t seq, Record& r) {
    if (seq == 250) r[3] = Value::number(-0.0);  // record 250 holds +0.0: only the sign differs
  });
  t->commit();
  const auto after = kova::test::slurp(path);
  ASSERT_EQ(after.size(), before.size());
  std::vector<size_t> differing;
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) differing.push_back(i);
  ASSERT_FALSE(differing.empty());
  // All changed bytes lie within one 8-byte Money field.
  EXPECT_LT(differing.back() - differing.front(), 8u) << "only the one field's bytes change";
  EXPECT_TRUE(std::signbit(t->read(250)[3].asNumber()));
}

// A visit that throws, or a value the field cannot hold, stops the walk at that record: it stays
// as it was, the records before it are changed and the batch stays open.
TEST_F(TableRewrite, AFailingRecordStopsTheWalkUntouched) {
  struct Case {
    const char* name;
    std::function<void(Record&)> spoil;
    bool valueError;
  };
  const Case cases[] = {
      {"visit throws", [](Record&) { throw std::runtime_error("stop"); }, false},
      {"NaN in a money field", [](Record& r) { r[3] = Value::number(std::nan("")); }, true},
      {"text in a money field", [](Record& r) { r[3] = Value::text("12"); }, true},
      {"text too long", [](Record& r) { r[0] = Value::text(std::string(21, 'x')); }, true},
      {"whole number out of range, after a number", [](Record& r) { r[5] = Value::integer(40000); }, true},
  };
  // Records before 150 take the change; record 150 fails, and the walk stops there.
  const uint32_t failing = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir here;
    auto t = makeTable(here.file("f.db"), 300);
    const auto before = readAll(*t);
    t->beginBatch();
    auto walk = [&] {
      t->rewrite(1, reads, writes, [&](uint32_t seq, Record& r) {
        // Every visited record gets seq + 0.5 in its Money field before the case spoils record
        // 150.
        r[3] = Value::number(seq + 0.5);
        if (seq == failing) c.spoil(r);
      });
    };
    if (c.valueError) {
      EXPECT_THROW(walk(), ValueError);
    } else {
      EXPECT_THROW(walk(), std::runtime_error);
    }
    // A failed walk leaves the batch open, unlike the corrupt-list case, so the caller decides
    // whether to commit.
    EXPECT_TRUE(t->inBatch());
    // Committing keeps records 1 to 149, which were changed before the failure.
    t->commit();
    const auto after = readAll(*t);
    for (uint32_t seq = 1; seq <= after.size(); ++seq) {
      // Record 150 and every record after it must match their values from before the walk.
      if (seq < failing) EXPECT_EQ(after[seq - 1][3].asNumber(), seq + 0.5) << "record " << seq;
      else expectSameRecord(after[seq - 1], before[seq - 1]);
    }
  }
}

TEST_F(TableRewrite, RefusesMemoWritesAndAWalkOutsideABatch) {
  auto t = makeTable(dir.file("m.db"), 10);
  auto none = [](uint32_t, Record&) {};
  // A walk is refused outside a batch.
  EXPECT_THROW(t->rewrite(1, reads, writes, none), Error) << "no batch";
  t->beginBatch();
  std::vector<bool> memo(8, false);
  memo[7] = true;
  // The memo field may be read but not written by a walk.
  EXPECT_THROW(t->rewrite(1, reads, memo, none), Error);
  // A flag vector of the wrong length gives a ValueError.
  EXPECT_THROW(t->rewrite(1, reads, {true}, none), ValueError);
  // Ends the batch the refusals left open.
  t->rollback();
}
