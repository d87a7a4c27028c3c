// Damaged and foreign files are refused with a message; crashes at any moment and failed writes
// leave the table as it was before or after the change, never torn.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "../support/temp_dir.h"
#include "fixtures.h"
#include "paradox/journal.h"
#include "paradox/block_store.h"
#include "paradox/table.h"

using namespace px;
using kova::test::TempDir;
using kova::test::contents;
using kova::test::sameContents;
using kova::test::slurp;
using kova::test::spit;
namespace fs = std::filesystem;

namespace {

void poke16(std::vector<char>& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

// Opens the table and reads every record; returns the error message, or "" when all went well.
std::string openAndReadAll(const std::string& path) {
  try {
    auto t = Table::open(path, OpenMode::ReadOnly);
    for (uint32_t i = 1; i <= t->recordCount(); ++i) t->read(i);
    return "";
  } catch (const Error& e) {
    return e.what();
  }
}

// A table of 40 fund records in 1 KB blocks (7 blocks) and one memo table.
std::string makeSample(const TempDir& dir, const std::string& name = "s.db") {
  auto t = Table::create(dir.file(name), kova::test::fundFields(), {.blockSizeKB = 1});
  t->beginBatch();
  for (uint32_t i = 0; i < 40; ++i) t->append(kova::test::fundRecord(i));
  t->commit();
  return dir.file(name);
}

}  // namespace

TEST(TableDamage, DamagedFilesAreRefusedWithAReason) {
  TempDir dir;
  const std::string good = makeSample(dir);
  const auto original = slurp(good);
  struct Case {
    const char* name;
    std::function<void(std::vector<char>&)> damage;
    const char* expected;
  } cases[] = {
      {"empty file", [](auto& b) { b.clear(); }, "too short"},
      {"cut inside the header", [](auto& b) { b.resize(0x300); }, "truncated"},
      {"cut inside the blocks", [](auto& b) { b.resize(b.size() - 100); }, "truncated"},
      {"index file", [](auto& b) { b[4] = 1; }, "index file"},
      {"foreign bytes", [](auto& b) { std::fill(b.begin(), b.end(), 'x'); }, "not a readable Paradox table"},
      {"block size 0", [](auto& b) { b[5] = 0; }, "block size"},
      {"unknown field type", [](auto& b) { b[0x78] = 0x7E; }, "unknown type"},
      {"record size mismatch", [](auto& b) { poke16(b, 0, 99); }, "record size"},
      {"circular block list", [](auto& b) { poke16(b, 0x800 + 1024 * 2, 2); }, "circle"},
      {"link past the end", [](auto& b) { poke16(b, 0x800, 900); }, "past the end"},
      {"broken back link", [](auto& b) { poke16(b, 0x800 + 1024 + 2, 5); }, "link back"},
      {"record count mismatch", [](auto& b) { b[6] = 39; }, "counts 39 records"},
      {"impossible block count", [](auto& b) { poke16(b, 0x800 + 4, 0x7000); }, "record count"},
  };
  for (auto& c : cases) {
    auto bytes = original;
    c.damage(bytes);
    const std::string path = dir.file("damaged.db");
    spit(path, bytes);
    std::string message = openAndReadAll(path);
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(slurp(path), bytes) << c.name << ": the file was changed";
  }
}

// Flips bytes of a valid table with memos, one place at a time, and opens and reads the result:
// every outcome must be a clean success or an Error, never a crash or a hang (the sanitizer build
// runs this too).
TEST(TableDamage, SingleByteDamageNeverCrashes) {
  TempDir dir;
  const std::string path = dir.file("m.db");
  {
    auto t = Table::create(path, {{"Id", FieldType::Long, 4}, {"Document", FieldType::Memo, 15}}, {.blockSizeKB = 1});
    for (int i = 0; i < 30; ++i) t->append({Value::integer(i), Value::text(std::string(static_cast<size_t>(i) * 300, 'a' + i % 26))});
  }
  const auto table = slurp(path);
  const auto memo = slurp(dir.file("m.MB"));
  std::mt19937 rng(11);
  for (int round = 0; round < 600; ++round) {
    auto t = table;
    auto m = memo;
    auto& target = round % 3 == 2 ? m : t;
    size_t at = round < 0x200 ? static_cast<size_t>(round) % target.size() : rng() % target.size();
    target[at] = static_cast<char>(rng());
    spit(path, t);
    spit(dir.file("m.MB"), m);
    openAndReadAll(path);
  }
  SUCCEED();
}

// A memo slot whose length would reach past its block, with a length so large that adding the
// slot's start wraps around in 32 bits.
TEST(TableDamage, MemoSlotLengthThatWrapsIsRefused) {
  TempDir dir;
  const std::string path = dir.file("m.db");
  Table::create(path, {{"Name", FieldType::Alpha, 10}, {"Text", FieldType::Memo, 20}})
      ->append({Value::text("a"), Value::text(std::string(6000, 'x'))});
  auto table = slurp(path);
  auto memo = slurp(dir.file("m.MB"));
  const size_t tail = (static_cast<uint8_t>(table[2]) | static_cast<uint8_t>(table[3]) << 8) + 6 + 10 + 10;
  poke16(table, tail, 0x1000);  // block 1, slot 0
  poke16(table, tail + 2, 0);
  poke16(table, tail + 4, 0xFF00);
  poke16(table, tail + 6, 0xFFFF);  // length 0xFFFFFF00
  memo[0x1000] = 3;                 // a block of shared slots
  memo[0x1000 + 12] = 0x15;         // slot 0 starts at 0x150
  spit(path, table);
  spit(dir.file("m.MB"), memo);
  EXPECT_NE(openAndReadAll(path).find("outside its block"), std::string::npos) << openAndReadAll(path);
}

TEST(TableDamage, ReadOnlyKindsExplainWhy) {
  TempDir dir;
  const std::string path = makeSample(dir);
  auto bytes = slurp(path);
  struct Case {
    const char* name;
    std::function<void(std::vector<char>&)> change;
    const char* reason;
  } cases[] = {
      {"keyed", [](auto& b) { b[4] = 0; }, "keyed"},
      {"encrypted", [](auto& b) { b[0x25] = 0x12; }, "encrypted"},
      {"time field", [](auto& b) { b[0x78] = 0x14; }, "type T"},
      {"write-protect flag", [](auto& b) { b[0x38] = 1; }, "write-protected"},
  };
  for (auto& c : cases) {
    auto changed = bytes;
    c.change(changed);
    spit(path, changed);
    auto t = Table::open(path);
    EXPECT_FALSE(t->isWritable()) << c.name;
    EXPECT_NE(t->readOnlyReason().find(c.reason), std::string::npos) << t->readOnlyReason();
    try {
      t->append(kova::test::fundRecord(1));
      ADD_FAILURE() << c.name << " accepted a change";
    } catch (const ReadOnlyError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    t.reset();
    EXPECT_EQ(slurp(path), changed) << c.name;
  }
}

// Runs `writeBatch` on a copy of `seed` once to learn the state after it and its duration, then
// `rounds` times in a child killed at a random moment; after each kill the table must hold exactly
// the state before or after the batch, with no journal left.  Returns how often it was "before".
static int killWriterAtRandomMoments(const TempDir& dir, const std::string& seed,
                              const std::function<void(const std::string&)>& writeBatch, int rounds,
                              unsigned seedForRng) {
  const auto before = contents(seed);
  const std::string ref = dir.file("after.db");
  fs::remove(ref);
  fs::copy_file(seed, ref);
  auto start = std::chrono::steady_clock::now();
  writeBatch(ref);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  const auto after = contents(ref);
  EXPECT_FALSE(sameContents(before, after));
  std::mt19937 rng(seedForRng);
  int sawBefore = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::string path = dir.file("crash.db");
    fs::remove(path);
    fs::copy_file(seed, path);
    pid_t child = fork();
    if (child < 0) {
      ADD_FAILURE() << "fork failed";
      return sawBefore;
    }
    if (child == 0) {
      writeBatch(path);
      _exit(0);
    }
    usleep(static_cast<useconds_t>(rng() % static_cast<uint32_t>(micros * 12 / 10 + 1)));
    kill(child, SIGKILL);
    int status;
    waitpid(child, &status, 0);
    auto now = contents(path);
    const bool isBefore = sameContents(now, before);
    EXPECT_TRUE(isBefore || sameContents(now, after)) << "round " << round << ": torn table with " << now.size() << " records";
    EXPECT_FALSE(px::Journal::pending(path + "-journal"));
    EXPECT_FALSE(fs::exists(path + "-journal-unmatched")) << "a journal of the table itself was refused";
    sawBefore += isBefore;
  }
  return sawBefore;
}

// A child process writes a large batch and is killed at a random moment; the table must then
// open and hold exactly the state before or after the batch.
TEST(TableCrash, KilledWriterLeavesBeforeOrAfter) {
  TempDir dir;
  const std::string seed = makeSample(dir, "seed.db");
  auto writeBatch = [](const std::string& path) {
    auto t = Table::open(path);
    t->beginBatch();
    for (uint32_t i = 40; i >= 1; i -= 2) t->remove(i);
    for (uint32_t i = 0; i < 6000; ++i) t->append(kova::test::fundRecord(100000 + i));
    for (uint32_t i = 1; i <= t->recordCount(); i += 3) t->update(i, kova::test::fundRecord(i));
    t->insert(1, kova::test::fundRecord(7));
    t->commit();
  };
  EXPECT_GT(killWriterAtRandomMoments(dir, seed, writeBatch, 40, 3), 0);
}

// Writes fail part-way (a file-size limit makes write() fail with EFBIG, after a partial write
// when the limit falls inside it).  A failed batch is undone; single changes that succeeded are on
// disk, and the one that failed left nothing behind.
TEST(TableFaults, FailedWritesLeaveTheTableAsItWas) {
  TempDir dir;
  const std::string seed = makeSample(dir, "seed.db");
  const auto before = contents(seed);
  const auto seedSize = fs::file_size(seed);
  for (uint64_t limit : {uint64_t{100}, seedSize + 100, seedSize + 3000, seedSize + 20000, seedSize + 60000}) {
    const std::string path = dir.file("full.db");
    const std::string report = dir.file("report");
    fs::remove(path);
    fs::copy_file(seed, path);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit rl{limit, limit};
      setrlimit(RLIMIT_FSIZE, &rl);
      int code = 0;
      uint32_t stored = 0;
      try {
        auto t = Table::open(path);
        try {
          t->beginBatch();
          for (uint32_t i = 0; i < 5000; ++i) t->append(kova::test::fundRecord(i));
          t->commit();
          code = 3;  // a full disk must not be a success
        } catch (const IoError&) {
          if (t->recordCount() != 40 || t->inBatch()) code = 4;  // undone in memory too
        }
        try {
          for (; stored < 500; ++stored) t->append(kova::test::fundRecord(stored));
          code = code ? code : 5;
        } catch (const IoError&) {
          if (t->recordCount() != 40 + stored) code = 7;
        }
      } catch (const std::exception& e) {
        fprintf(stderr, "limit %llu: %s\n", static_cast<unsigned long long>(limit), e.what());
        code = 6;
      }
      rlimit none{RLIM_INFINITY, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &none);
      std::ofstream(report) << stored;
      _exit(code);
    }
    int status;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "limit " << limit;
    uint32_t stored = 0;
    std::ifstream(report) >> stored;
    auto expected = before;
    for (uint32_t i = 0; i < stored; ++i) expected.push_back(kova::test::fundRecord(i));
    EXPECT_TRUE(sameContents(contents(path), expected)) << "limit " << limit << ", " << stored << " single appends";
  }
}

// Two tables of one base name share the name of a memo file ("x.fnd" has none, "x.db" has
// "x.MB"); undoing an unfinished change of the first must leave the second's memo file alone.
TEST(TableCrash, RecoveryLeavesAnotherTablesMemoFileAlone) {
  TempDir dir;
  {
    auto memo = Table::create(dir.file("x.db"), {{"Document", FieldType::Memo, 11}});
    memo->append({Value::text(std::string(3000, 'm'))});
  }
  Table::create(dir.file("x.fnd"), kova::test::fundFields()).reset();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto t = Table::open(dir.file("x.fnd"));
    t->beginBatch();
    for (uint32_t i = 0; i < 130000; ++i) t->append(kova::test::fundRecord(i));  // past one cache flush
    _exit(std::filesystem::exists(dir.file("x.fnd-journal")) ? 0 : 1);
  }
  int status;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Table::open(dir.file("x.fnd"))->recordCount(), 0u);
  EXPECT_EQ(Table::open(dir.file("x.db"))->read(1)[0].asText(), std::string(3000, 'm'));
}

// With a cache of a few blocks, a batch writes blocks out and changes them again many times
// before it commits; a crash at any moment must still leave the state before or after.
TEST(TableCrash, KilledWriterWithBlocksWrittenOutSeveralTimes) {
  TempDir dir;
  const size_t savedCache = px::gBlockCacheBytes;
  px::gBlockCacheBytes = 8 * 1024;
  const std::string seed = dir.file("seed.db");
  {
    auto t = Table::create(seed, kova::test::fundFields(), {.blockSizeKB = 1});
    t->beginBatch();
    for (uint32_t i = 0; i < 1000; ++i) t->append(kova::test::fundRecord(i));
    t->commit();
  }
  const auto before = contents(seed);
  auto writeBatch = [](const std::string& path) {
    auto t = Table::open(path);
    t->beginBatch();
    Record r;
    for (int pass = 0; pass < 3; ++pass) {
      for (uint32_t i = 1; i <= t->recordCount(); ++i) {
        t->read(i, r);
        r[4 + pass] = Value::number(r[4 + pass].asNumber() + pass + 1);
        if (i % 5 != 0) t->update(i, r);
      }
      for (uint32_t i = 0; i < 200; ++i) t->remove(1 + (i * 7) % t->recordCount());
      for (uint32_t i = 0; i < 300; ++i) t->append(kova::test::fundRecord(5000 + i));
    }
    t->commit();
  };
  EXPECT_GT(killWriterAtRandomMoments(dir, seed, writeBatch, 25, 5), 0);
  // And the same batch undone on purpose.
  const std::string undo = dir.file("undo.db");
  fs::copy_file(seed, undo);
  {
    auto t = Table::open(undo);
    t->beginBatch();
    for (uint32_t i = 1; i <= t->recordCount(); ++i) t->update(i, kova::test::fundRecord(i + 77));
    for (uint32_t i = 0; i < 700; ++i) t->remove(1);
    t->rollback();
    EXPECT_EQ(t->recordCount(), 1000u);
  }
  EXPECT_TRUE(sameContents(contents(undo), before));
  px::gBlockCacheBytes = savedCache;
}
