// A journal belongs to one state of one table: every name of the table reaches it, it is applied
// only to the file it was made for, and reading never needs a write.  Power cuts at every sync and
// failed writes at every position leave each table before or after every change.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>

#include "../support/temp_dir.h"
#include "crash_env.h"
#include "fixtures.h"
#include "paradox/crc32c.h"
#include "paradox/journal.h"
#include "paradox/block_store.h"
#include "paradox/notice.h"
#include "paradox/table.h"

using namespace px;
using kova::test::contents;
using kova::test::CrashEnv;
using kova::test::EnvScope;
using kova::test::sameContents;
using kova::test::slurp;
using kova::test::spit;
using kova::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Catches the engine's notices for a scope.
struct Notices {
  std::vector<std::string> seen;
  NoticeHandler previous;
  Notices() : previous(setNoticeHandler([this](const std::string& m) { seen.push_back(m); })) {}
  ~Notices() { setNoticeHandler(previous); }
  std::string all() const {
    std::string s;
    for (auto& m : seen) s += m + "\n";
    return s;
  }
};

std::string makeTable(const std::string& path, uint32_t records, uint32_t first = 0) {
  auto t = Table::create(path, kova::test::fundFields(), {.blockSizeKB = 1});
  t->beginBatch();
  for (uint32_t i = 0; i < records; ++i) t->append(kova::test::fundRecord(first + i));
  t->commit();
  return path;
}

// A batch that changes every record, writing blocks out several times through a small cache.
void bigBatch(const std::string& path) {
  auto t = Table::open(path);
  t->beginBatch();
  Record r;
  for (uint32_t i = 1; i <= t->recordCount(); ++i) {
    t->read(i, r);
    r[4] = Value::number(-1.0 * i);
    t->update(i, r);
  }
  for (uint32_t i = 0; i < 60; ++i) t->remove(1 + (i * 13) % t->recordCount());
  for (uint32_t i = 0; i < 200; ++i) t->append(kova::test::fundRecord(70000 + i));
  t->commit();
}

// Runs the batch through `opener` in a child process that stops before the commit, so that the
// table is left changed in part with its journal beside it.
void leaveUnfinishedChange(const std::string& opener) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    gBlockCacheBytes = 8 * 1024;
    auto t = Table::open(opener);
    t->beginBatch();
    Record r;
    for (uint32_t i = 1; i <= t->recordCount(); ++i) {
      t->read(i, r);
      r[4] = Value::number(-1.0 * i);
      t->update(i, r);
    }
    for (uint32_t i = 0; i < 300; ++i) t->append(kova::test::fundRecord(9000 + i));
    _exit(0);  // no commit, no rollback: as if killed
  }
  int status;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

ino_t inodeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// The checksums side by side are the checksums one by one, for any piece length and count.
TEST(Crc32c, PiecesMatchOneByOne) {
  EXPECT_EQ(crc32c(0, "123456789", 9), 0xE3069283u);  // the published check value
  std::mt19937 rng(5);
  std::vector<uint8_t> data(512 * 9);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  for (size_t length : {512u, 8u, 24u, 13u, 1u}) {
    for (size_t count : {0u, 1u, 3u, 4u, 5u, 9u}) {
      std::vector<uint32_t> side(count + 1, 0xDEADBEEF);
      crc32cPieces(data.data(), length, count, side.data());
      for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(side[i], crc32c(0, data.data() + i * length, length)) << length << " x " << count << " #" << i;
      EXPECT_EQ(side[count], 0xDEADBEEFu) << "wrote past the last piece";
    }
  }
}

// A commit keeps the journal file and the next transaction writes over it from the start.  When
// that transaction is cut short, the entries of the committed one that lie beyond its own are not
// replayed: the table comes back as the commit left it.
TEST(JournalReuse, EntriesOfAFinishedTransactionAreNeverReplayed) {
  TempDir dir;
  const std::string path = makeTable(dir.file("t.db"), 800);
  // Changes the first n records through a cache so small that changed blocks reach the table
  // before the end; both transactions journal the same blocks in the same order, so the shorter
  // one's entries end where an entry of the longer one begins.
  const auto changeFirst = [&](uint32_t n, double factor, bool commit) {
    const size_t savedCache = gBlockCacheBytes;
    gBlockCacheBytes = 4 * 1024;
    auto t = Table::open(path);
    t->beginBatch();
    Record r;
    for (uint32_t i = 1; i <= n; ++i) {
      t->read(i, r);
      r[4] = Value::number(factor * i);
      t->update(i, r);
    }
    if (commit) t->commit();
    gBlockCacheBytes = savedCache;
    return t;
  };
  changeFirst(400, -1.0, true);
  const auto committed = contents(path);
  const auto committedBytes = slurp(path);
  const auto journalSize = fs::file_size(path + "-journal");
  EXPECT_FALSE(Journal::pending(path + "-journal")) << "a finished transaction leaves nothing to undo";

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto t = changeFirst(200, 0.5, false);
    _exit(0);  // no commit: as if killed
  }
  int status;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(Journal::pending(path + "-journal"));
  EXPECT_EQ(fs::file_size(path + "-journal"), journalSize) << "the second journal ends inside the first";
  EXPECT_NE(slurp(path), committedBytes) << "the cut-short change reached the table";
  EXPECT_TRUE(sameContents(contents(path), committed));
  EXPECT_EQ(slurp(path), committedBytes);
  EXPECT_FALSE(Journal::pending(path + "-journal"));
  EXPECT_FALSE(fs::exists(path + "-journal-unmatched"));
}

// The finished journal another user's change left beside a table cannot be opened for writing:
// the next change replaces it with a journal of its own instead of failing.
TEST(JournalReuse, AFinishedJournalThatCannotBeWrittenIsReplaced) {
  TempDir dir;
  const std::string path = makeTable(dir.file("t.db"), 200);
  ASSERT_TRUE(fs::exists(path + "-journal"));
  // The journal on disk may not be opened for writing until it is removed.
  struct OthersJournal : Env {
    std::string journal;
    int removed = 0;
    int open(const char* p, int flags, mode_t mode) override {
      if (p == journal && (flags & (O_WRONLY | O_RDWR)) && removed == 0) {
        errno = EACCES;
        return -1;
      }
      return Env::open(p, flags, mode);
    }
    int unlink(const char* p) override {
      removed += p == journal;
      return Env::unlink(p);
    }
  } env;
  env.journal = path + "-journal";
  {
    EnvScope scope(&env);
    auto t = Table::open(path);
    t->append(kova::test::fundRecord(500));
  }
  EXPECT_EQ(env.removed, 1) << "replaced by a journal of its own";
  EXPECT_FALSE(Journal::pending(path + "-journal"));
  EXPECT_EQ(contents(path).size(), 201u);
}

// A folder where files may be written but none made, renamed or removed (another user's folder
// holding the user's own table): once the table has a journal, a crash is undone and later changes
// go on, all without touching the folder.
TEST(JournalReuse, RecoveryAndChangesNeedNoWriteAccessToTheFolder) {
  TempDir dir;
  const std::string path = makeTable(dir.file("t.db"), 800);
  const auto before = contents(path);
  leaveUnfinishedChange(path);
  ASSERT_TRUE(Journal::pending(path + "-journal"));
  struct LockedFolder : Env {
    int open(const char* p, int flags, mode_t mode) override {
      if ((flags & O_CREAT) && ::access(p, F_OK) != 0) return refuse();
      return Env::open(p, flags, mode);
    }
    int unlink(const char*) override { return refuse(); }
    int rename(const char*, const char*) override { return refuse(); }
    static int refuse() {
      errno = EACCES;
      return -1;
    }
  } folder;
  EnvScope scope(&folder);
  EXPECT_TRUE(sameContents(contents(path), before));
  EXPECT_FALSE(Journal::pending(path + "-journal"));
  Table::open(path)->append(kova::test::fundRecord(900));
  EXPECT_FALSE(Journal::pending(path + "-journal"));
  auto expected = before;
  expected.push_back(kova::test::fundRecord(900));
  EXPECT_TRUE(sameContents(contents(path), expected));
}

// A user copies a backup over a table that has an unfinished change: the journal was made for
// the other content and must never be applied to the backup, whether it came in place (same inode)
// or as a new file.
TEST(JournalBinding, StaleJournalIsSetAsideNotApplied) {
  for (bool sameInode : {true, false}) {
    TempDir dir;
    const std::string path = makeTable(dir.file("FUND.fnd"), 1000);
    const std::string backup = makeTable(dir.file("backup.db"), 1200, 500);
    const auto backupRecords = contents(backup);
    const auto original = contents(path);
    leaveUnfinishedChange(path);
    ASSERT_TRUE(fs::exists(path + "-journal"));
    const ino_t inode = inodeOf(path);
    if (sameInode) {
      spit(path, slurp(backup));  // cp backup.db FUND.fnd
      ASSERT_EQ(inodeOf(path), inode);
    } else {
      fs::copy_file(backup, dir.file("copy.tmp"));
      fs::rename(dir.file("copy.tmp"), path);
    }
    Notices notices;
    {
      auto t = Table::open(path);
      t->append(kova::test::fundRecord(1));
    }
    auto expected = backupRecords;
    expected.push_back(kova::test::fundRecord(1));
    EXPECT_TRUE(sameContents(contents(path), expected)) << "same inode " << sameInode;
    EXPECT_FALSE(px::Journal::pending(path + "-journal"));
    EXPECT_TRUE(fs::exists(path + "-journal-unmatched")) << "the journal is kept for the user";
    ASSERT_EQ(notices.seen.size(), 1u) << notices.all();
    EXPECT_NE(notices.seen[0].find("was not applied"), std::string::npos) << notices.seen[0];
    EXPECT_NE(notices.seen[0].find("FUND.fnd-journal-unmatched"), std::string::npos) << notices.seen[0];
    // The journal beside the table it was made for is applied, and quietly.
    const std::string other = makeTable(dir.file("other.db"), 1000);
    leaveUnfinishedChange(other);
    EXPECT_TRUE(sameContents(contents(other), original));
    EXPECT_EQ(notices.seen.size(), 1u) << notices.all();
  }
}

// A change made through a symbolic link and interrupted must be seen, and undone, through the
// table's real name; and a later open through the link must not undo work finished since.
TEST(JournalBinding, EveryNameOfATableReachesItsJournal) {
  TempDir dir;
  fs::create_directory(dir.file("funds"));
  fs::create_directory(dir.file("desk"));
  const std::string real = makeTable(dir.file("funds/FUND.fnd"), 600);
  const std::string link = dir.file("desk/FUND.fnd");
  fs::create_symlink(real, link);
  const auto before = contents(real);
  leaveUnfinishedChange(link);
  EXPECT_TRUE(fs::exists(real + "-journal"));
  EXPECT_FALSE(fs::exists(link + "-journal"));
  EXPECT_TRUE(sameContents(contents(real, OpenMode::ReadOnly), before));
  // A relative name with ".." reaches the same journal.
  leaveUnfinishedChange(real);
  fs::current_path(dir.file("desk"));
  EXPECT_TRUE(sameContents(contents("../funds/./FUND.fnd"), before));
  // Work finished through the real name stays when the table is next opened through the link.
  bigBatch(real);
  const auto after = contents(real);
  EXPECT_TRUE(sameContents(contents(link), after));
  fs::current_path(fs::temp_directory_path());
}

// A table with a second name (hard link) cannot be protected under both names: it opens for
// reading and refuses changes with the reason.
TEST(JournalBinding, HardLinkedTableRefusesChanges) {
  TempDir dir;
  const std::string path = makeTable(dir.file("a.db"), 10);
  fs::create_hard_link(path, dir.file("b.db"));
  const auto bytes = slurp(path);
  auto t = Table::open(path);
  EXPECT_FALSE(t->isWritable());
  EXPECT_NE(t->readOnlyReason().find("hard links"), std::string::npos) << t->readOnlyReason();
  EXPECT_THROW(t->append(kova::test::fundRecord(1)), ReadOnlyError);
  EXPECT_EQ(t->read(3)[1].asText(), "Purchase 2");
  t.reset();
  EXPECT_EQ(slurp(path), bytes);
}

// Named pipes, folders and devices are refused at once, never waited on.
TEST(JournalBinding, NonFilesAreRefusedWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("pipe.fnd").c_str(), 0644), 0);
  fs::create_directory(dir.file("folder.fnd"));
  struct Case {
    std::string path;
    const char* kind;
  } cases[] = {{dir.file("pipe.fnd"), "named pipe"}, {dir.file("folder.fnd"), "folder"}, {"/dev/zero", "device"}};
  for (auto& c : cases) {
    for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        alarm(5);  // a hang ends the child with SIGALRM
        try {
          Table::open(c.path, mode);
        } catch (const IoError& e) {
          _exit(std::string(e.what()).find(c.kind) != std::string::npos ? 0 : 2);
        } catch (...) {
        }
        _exit(3);
      }
      int status;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.path << " status " << status;
    }
  }
  EXPECT_THROW(Table::create(dir.file("pipe.fnd"), kova::test::fundFields()), IoError);
}

namespace {
// A file system on which this process may not write: read-only media or a file the user may only
// read.
class ReadOnlyEnv : public Env {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0) {
      errno = EROFS;
      return -1;
    }
    return Env::open(path, flags, mode);
  }
  int access(const char* path, int mode) override {
    if (mode & W_OK) {
      errno = EROFS;
      return -1;
    }
    return Env::access(path, mode);
  }
  int unlink(const char*) override { return fail(); }
  int rename(const char*, const char*) override { return fail(); }

 private:
  static int fail() {
    errno = EROFS;
    return -1;
  }
};
}  // namespace

// Reading a table with an unfinished change: the reader rolls it back when it can write, reads it
// as rolled back (writing nothing) when it cannot, and is not stopped by a journal whose header
// never reached the disk.
TEST(JournalBinding, ReadingNeverNeedsAWrite) {
  TempDir dir;
  const std::string path = makeTable(dir.file("t.db"), 800);
  const auto before = contents(path);

  leaveUnfinishedChange(path);
  EXPECT_TRUE(sameContents(contents(path, OpenMode::ReadOnly), before));
  EXPECT_FALSE(px::Journal::pending(path + "-journal")) << "a reader that may write repairs the table";

  leaveUnfinishedChange(path);
  const auto torn = slurp(path);
  const auto journal = slurp(path + "-journal");
  {
    Notices notices;
    ReadOnlyEnv readOnly;
    EnvScope scope(&readOnly);
    EXPECT_TRUE(sameContents(contents(path, OpenMode::ReadOnly), before));
    EXPECT_NE(notices.all().find("could not be undone"), std::string::npos) << notices.all();
    EXPECT_THROW(Table::open(path), IoError);  // and writing says why
  }
  EXPECT_EQ(slurp(path), torn) << "nothing written";
  EXPECT_EQ(slurp(path + "-journal"), journal);
  EXPECT_TRUE(sameContents(contents(path), before));

  for (std::string head : {std::string(), std::string("KOVAJNL3\x01\x02", 10)}) {
    spit(path + "-journal", std::vector<char>(head.begin(), head.end()));
    EXPECT_TRUE(sameContents(contents(path, OpenMode::ReadOnly), before)) << head.size();
    EXPECT_FALSE(px::Journal::pending(path + "-journal"));
  }
}

namespace {

// One way of changing a table, and the states it may leave: before, then after each commit.
struct Scenario {
  const char* name;
  std::function<std::string(const TempDir&)> seed;  // makes the table, returns its name
  std::function<void(const std::string&)> change;
};

std::vector<Scenario> scenarios() {
  auto fundSeed = [](const TempDir& d) { return makeTable(d.file("t.db"), 120); };
  auto memoSeed = [](const TempDir& d) {
    auto t = Table::create(d.file("m.db"), {{"Name", FieldType::Alpha, 10}, {"Text", FieldType::Memo, 20}});
    t->beginBatch();
    for (int i = 0; i < 12; ++i)
      t->append({Value::text("n" + std::to_string(i)), Value::text(std::string(i % 3 ? 5000 + i : 4, 'a' + i))});
    t->commit();
    return d.file("m.db");
  };
  return {
      {"batch", fundSeed, bigBatch},
      {"single posts", fundSeed,
       [](const std::string& p) {
         auto t = Table::open(p);
         t->update(5, kova::test::fundRecord(555));
         t->remove(3);
         t->append(kova::test::fundRecord(777));
       }},
      {"memo batch", memoSeed,
       [](const std::string& p) {
         auto t = Table::open(p);
         t->beginBatch();
         for (uint32_t i = 1; i <= t->recordCount(); i += 2) t->update(i, {Value::text("u"), Value::text(std::string(9000, 'z'))});
         t->remove(2);
         t->append({Value::text("new"), Value::text(std::string(7000, 'q'))});
         t->commit();
       }},
  };
}

// The states a change passes through at its commits, learnt by running it with commits counted.
std::vector<std::vector<Record>> statesOf(const Scenario& s) {
  TempDir dir;
  const std::string path = s.seed(dir);
  std::vector<std::vector<Record>> states{contents(path)};
  // Single posts commit one by one: record the state after each by replaying prefixes.
  if (std::string(s.name) == "single posts") {
    for (int n = 1; n <= 3; ++n) {
      TempDir d2;
      const std::string p2 = s.seed(d2);
      auto t = Table::open(p2);
      if (n >= 1) t->update(5, kova::test::fundRecord(555));
      if (n >= 2) t->remove(3);
      if (n >= 3) t->append(kova::test::fundRecord(777));
      t.reset();
      states.push_back(contents(p2));
    }
  } else {
    s.change(path);
    states.push_back(contents(path));
  }
  return states;
}

}  // namespace

// The power goes at each sync of a change in turn; whatever part of the unsynced writes the disk
// kept, the table opens before or after each commit.  Removing any sync of the journal, of its
// folder or of the table makes this fail.
TEST(JournalPowerCut, EverySyncPointLeavesBeforeOrAfter) {
  const size_t savedCache = gBlockCacheBytes;
  gBlockCacheBytes = 8 * 1024;
  for (const Scenario& s : scenarios()) {
    const auto states = statesOf(s);
    // The journal is made by the change itself, or is the one an earlier change left beside the
    // table (written over from its start).
    for (const bool journalLeft : {false, true}) {
      const auto seed = [&](TempDir& dir) {
        const std::string path = s.seed(dir);
        if (!journalLeft) fs::remove(path + "-journal");
        EXPECT_EQ(fs::exists(path + "-journal"), journalLeft) << s.name;
        return path;
      };
      const std::string label = std::string(s.name) + (journalLeft ? ", journal left" : ", no journal");
      int syncCount = 0;
      {
        TempDir dir;
        const std::string path = seed(dir);
        CrashEnv env(dir.path().string());
        {
          EnvScope scope(&env);
          s.change(path);
        }
        syncCount = env.syncs;
        env.cutPower(nullptr);  // everything was synced: nothing may be lost
        EXPECT_TRUE(sameContents(contents(path), states.back())) << label;
      }
      ASSERT_GT(syncCount, 2) << label;
      std::mt19937 rng(17);
      for (int cut = 1; cut <= syncCount; ++cut) {
        for (int variant = 0; variant < 2; ++variant) {
          TempDir dir;
          const std::string path = seed(dir);
          CrashEnv env(dir.path().string());
          env.cutAtSync = cut;
          {
            EnvScope scope(&env);
            try {
              s.change(path);
            } catch (const Error&) {
            }
          }
          ASSERT_TRUE(env.dead) << label << " cut " << cut;
          env.cutPower(variant == 0 ? nullptr : &rng);
          std::vector<Record> now;
          try {
            now = contents(path);
          } catch (const Error& e) {
            ADD_FAILURE() << label << ", cut at sync " << cut << ": " << e.what();
            continue;
          }
          bool known = false;
          for (auto& st : states) known = known || sameContents(now, st);
          EXPECT_TRUE(known) << label << ", cut at sync " << cut << " of " << syncCount << ", variant " << variant
                             << ": torn table with " << now.size() << " records";
          EXPECT_FALSE(fs::exists(path + "-journal-unmatched")) << label << " cut " << cut;
        }
      }
    }
  }
  gBlockCacheBytes = savedCache;
}

// A write fails (disk full) at each position of a change in turn: the change is undone, the table
// stays usable in the same program, and it holds the state before that commit.
TEST(JournalFaults, FailedWriteAtEveryPositionIsUndone) {
  const size_t savedCache = gBlockCacheBytes;
  gBlockCacheBytes = 8 * 1024;
  for (const Scenario& s : scenarios()) {
    const auto states = statesOf(s);
    int writeCount = 0;
    {
      TempDir dir;
      const std::string path = s.seed(dir);
      CrashEnv env(dir.path().string());
      EnvScope scope(&env);
      s.change(path);
      writeCount = env.writes;
    }
    ASSERT_GT(writeCount, 2) << s.name;
    for (int failing = 1; failing <= writeCount; ++failing) {
      TempDir dir;
      const std::string path = s.seed(dir);
      CrashEnv env(dir.path().string());
      env.failAtWrite = failing;
      std::string error;
      {
        EnvScope scope(&env);
        try {
          s.change(path);
        } catch (const IoError& e) {
          error = e.what();
        }
      }
      EXPECT_NE(error.find("No space left"), std::string::npos) << s.name << " write " << failing << ": " << error;
      const auto now = contents(path);
      bool known = false;
      for (size_t i = 0; i + 1 < states.size(); ++i) known = known || sameContents(now, states[i]);
      EXPECT_TRUE(known) << s.name << ", write " << failing << " of " << writeCount << " failed";
      EXPECT_FALSE(px::Journal::pending(path + "-journal")) << s.name << " write " << failing;
    }
  }
  gBlockCacheBytes = savedCache;
}
