/*
 * Tests the file copy that new funds are made from, and the name check and template copy built on
 * it. CopyFile is run across chunk sizes, over an existing destination, against refused sources
 * and destinations with their error types and messages, through a write cut short by the file-size
 * limit, and past stale temporary files left by an interrupted copy. The FundName tests check the
 * order in which checkFundName reports problems and what copyFundTemplates leaves behind when its
 * second copy fails. Tests built on TempDir(true) use relative names, which the file counts of
 * dir.path() expect to land inside the temporary directory.
 */
#include "ledger/filecopy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>

#include "ledger/fundcreate.h"
#include "tempdir.h"

namespace kova {
namespace {

using testing::TempDir;
using testing::fileCount;
using testing::readFile;
using testing::writeFile;

// Each byte depends on its position (i*131 plus i/7, low eight bits kept), so a chunk that is
// written twice, skipped or misplaced changes the content.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return s;
}

TEST(CopyFile, CopiesEveryByteWhateverTheChunkBoundary) {
  // The sizes cover empty, one byte, one below, at and above a multiple of 8192, and a larger
  // uneven size, so every shape of last chunk is copied.
  for (size_t size : {0u, 1u, 8191u, 8192u, 8193u, 16384u, 40000u}) {
    SCOPED_TRACE(size);
    TempDir dir;
    const std::string bytes = pattern(size);
    writeFile(dir.file("src"), bytes);
    CopyFile(dir.file("src"), dir.file("dst"));
    EXPECT_EQ(readFile(dir.file("dst")), bytes);
    EXPECT_EQ(fileCount(dir.path()), 2u) << "no temporary file left behind";
  }
}

TEST(CopyFile, ReplacesAnExistingDestination) {
  TempDir dir;
  writeFile(dir.file("src"), "new");
  writeFile(dir.file("dst"), "an older and longer content");
  CopyFile(dir.file("src"), dir.file("dst"));
  EXPECT_EQ(readFile(dir.file("dst")), "new");
}

// A long name is kept whole (a shortened one would be another file); a name beyond the system's
// limit is refused; a named pipe in the source's place is refused without waiting for a writer.
TEST(CopyFile, KeepsTheDestinationWholeAndRefusesOddSources) {
  TempDir dir(true);
  const std::string name(120, 'a');
  writeFile("src", "x");
  CopyFile("src", name);
  EXPECT_TRUE(fileExists(name));
  EXPECT_EQ(fileCount(dir.path()), 2u);
  // A name ten characters longer than PATH_MAX cannot be created at all.
  EXPECT_THROW(CopyFile("src", std::string(PATH_MAX + 10, 'b')), FileCreateError);
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  // Opening a FIFO for reading would block until a writer appears, so if CopyFile opened it the
  // test would hang instead of seeing the throw.
  EXPECT_THROW(CopyFile("pipe", "out"), FileOpenError);
  EXPECT_FALSE(fileExists("out"));
}

TEST(CopyFile, MissingSourceIsAnOpenErrorNamingIt) {
  TempDir dir(true);
  try {
    CopyFile("MASTER.RO", "x.fnd");
    FAIL();
  } catch (const FileOpenError& e) {
    EXPECT_STREQ(e.what(), "Cannot open file MASTER.RO");
  }
  EXPECT_FALSE(fileExists("x.fnd"));
}

TEST(CopyFile, SourceLockedForWritingCannotBeOpened) {
  TempDir dir(true);
  writeFile("VALID.RO", "v");
  int fd = ::open("VALID.RO", O_RDWR);
  // An exclusive flock on a separate descriptor is enough to make the copy's open fail; after the
  // descriptor is closed, the same copy goes through.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_THROW(CopyFile("VALID.RO", "x.val"), FileOpenError);
  ::close(fd);
  EXPECT_FALSE(fileExists("x.val"));
  CopyFile("VALID.RO", "x.val");
  EXPECT_EQ(readFile("x.val"), "v");
}

TEST(CopyFile, UncreatableDestinationIsACreateErrorNamingIt) {
  TempDir dir(true);
  writeFile("src", "x");
  std::filesystem::create_directory("adir");
  // The three destinations are a path through missing directories, an existing directory and an
  // empty name; each message repeats the destination exactly as it was given.
  for (std::string dest : {"no/such/dir/x.fnd", "adir", ""}) {
    SCOPED_TRACE(dest);
    try {
      CopyFile("src", dest);
      FAIL();
    } catch (const FileCreateError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + dest);
    }
  }
  // Only src and adir remain, so no failed attempt left a temporary file behind.
  EXPECT_EQ(fileCount(dir.path()), 2u);
}

// A write that fails part-way (here: the file-size limit, as a full disk would) is reported and
// leaves the old destination in place with no partial file beside it.
TEST(CopyFile, FailedWriteLeavesDestinationUntouched) {
  TempDir dir(true);
  writeFile("src", pattern(50000));
  writeFile("dst", "old");
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process; the 20000-byte limit cuts the 50000-byte copy part-way.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 20000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  bool threw = false;
  try {
    CopyFile("src", "dst");
  } catch (const FileIoError& e) {
    threw = true;
    EXPECT_STREQ(e.what(), "Cannot write file dst");
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(threw);
  EXPECT_EQ(readFile("dst"), "old");
  EXPECT_EQ(fileCount(dir.path()), 2u);
}

// A copy stopped part-way leaves its temporary file; the next copy to that destination removes it
// once it is old, and nothing else that merely looks alike.
TEST(CopyFile, RemovesOnlyItsOwnStaleTemporaryFiles) {
  namespace fs = std::filesystem;
  TempDir dir(true);
  writeFile("src", "new");
  // The child makes the replacing file and leaves through _exit, so its temporary file stays
  // behind as after a crash; the parent waits for it before looking.
  const pid_t child = ::fork();
  if (child == 0) {
    ReplacingFile stopped("NEW.fnd");
    ::write(stopped.fd(), "part", 4);
    ::_exit(0);  // no destructor: as if killed
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(fileCount(dir.path()), 2u) << "the stopped copy left its temporary file";
  std::string leftover;
  for (auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename() != "src") leftover = e.path().filename().string();

  // These look-alikes must all survive: a directory and a symlink with the right shape of name,
  // and files that each break one rule of the name.
  fs::create_directory(".NEW.fnd.kova-tmp-dir123");
  fs::create_symlink("src", ".NEW.fnd.kova-tmp-lnk123");
  const std::vector<std::string> others = {
      ".NEW.fnd.kova-tmp-abc12",   // not six random characters
      ".NEW.fnd.kova-tmp-abc12!",  // not from mkostemp's alphabet
      ".NEW.fnd.abc123",           // no mark: could be anyone's
      ".OTHER.fnd.kova-tmp-abc123",
      "NEW.fnd.kova-tmp-abc123",   // not hidden
  };
  for (const auto& name : others) writeFile(name, "user");
  // Everything present, the real leftover included, is aged two hours, so only the name and the
  // type decide what is removed.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  for (auto& e : fs::directory_iterator(dir.path())) {
    std::error_code ec;
    fs::last_write_time(e.path(), old, ec);
  }
  // This file is created after the aging, so it is recent and must stay even though its name fits
  // the pattern.
  writeFile(".NEW.fnd.kova-tmp-fresh1", "another copy running now");

  CopyFile("src", "NEW.fnd");
  EXPECT_FALSE(fs::exists(leftover)) << leftover;
  for (const auto& name : others) EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_TRUE(fs::exists(".NEW.fnd.kova-tmp-fresh1"));
  EXPECT_TRUE(fs::is_directory(".NEW.fnd.kova-tmp-dir123"));
  EXPECT_TRUE(fs::is_symlink(".NEW.fnd.kova-tmp-lnk123"));
  EXPECT_EQ(readFile("NEW.fnd"), "new");
}

TEST(FundName, ChecksInOrder) {
  TempDir dir(true);
  struct Case {
    std::string name;
    bool master, valid;
    FundNameCheck expected;
  };
  writeFile("HAVE.fnd", "");
  writeFile("VALONLY.val", "");
  std::filesystem::create_directory("DIRFUND.fnd");
  // The cases show the order. HAVE reports Exists even with neither template present, so existence
  // is checked before the templates. NEW reports NoMaster even when VALID.RO exists. A lone .val
  // file or a directory named .fnd is not an existing table, and the length limit counts
  // characters, not bytes.
  const Case cases[] = {
      {"ABCDEFGH", true, true, FundNameCheck::Ok},
      {"ABCDEFGHI", true, true, FundNameCheck::TooLong},
      {"ÄÖÜäöüßé", true, true, FundNameCheck::Ok},  // eight characters, sixteen bytes
      {"", true, true, FundNameCheck::Empty},
      {"HAVE", false, false, FundNameCheck::Exists},
      {"VALONLY", true, true, FundNameCheck::Ok},
      {"DIRFUND", true, true, FundNameCheck::Ok},  // a directory is not a table
      {"NEW", false, false, FundNameCheck::NoMaster},
      {"NEW", false, true, FundNameCheck::NoMaster},
      {"NEW", true, false, FundNameCheck::NoValid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.master ? " M" : "") + (c.valid ? " V" : ""));
    // Both templates are removed and then recreated as each case asks, so no case sees files left
    // by the one before it.
    std::filesystem::remove("MASTER.RO");
    std::filesystem::remove("VALID.RO");
    if (c.master) writeFile("MASTER.RO", "m");
    if (c.valid) writeFile("VALID.RO", "v");
    EXPECT_EQ(checkFundName(c.name), c.expected);
  }
  EXPECT_STREQ(fundNameMessage(FundNameCheck::TooLong), "Table name must be 8 characters or less.");
  EXPECT_STREQ(fundNameMessage(FundNameCheck::Exists), "A table with that name already exists.");
  EXPECT_STREQ(fundNameMessage(FundNameCheck::NoMaster), "Administrative file MASTER.RO not found.");
  EXPECT_STREQ(fundNameMessage(FundNameCheck::NoValid), "Administrative file VALID.RO not found.");
  EXPECT_STREQ(fundNameMessage(FundNameCheck::Ok), "");
}

TEST(FundName, CopiesBothTemplatesAndReplacesALoneVal) {
  TempDir dir(true);
  // A master two multiples of 8192 long and a short valid file are each checked byte for byte; the
  // stale F.val on its own does not block the name and is replaced.
  writeFile("MASTER.RO", pattern(8192 * 2));
  writeFile("VALID.RO", pattern(300));
  writeFile("F.val", "stale");
  ASSERT_EQ(checkFundName("F"), FundNameCheck::Ok);
  copyFundTemplates("F");
  EXPECT_EQ(readFile("F.fnd"), pattern(8192 * 2));
  EXPECT_EQ(readFile("F.val"), pattern(300));
  EXPECT_EQ(checkFundName("F"), FundNameCheck::Exists);
}

TEST(FundName, SecondCopyFailingLeavesTheFnd) {
  TempDir dir(true);
  writeFile("MASTER.RO", "m");
  // A directory at G.val makes the second copy fail after G.fnd has been written; the .fnd is not
  // removed, so the name now reports Exists.
  std::filesystem::create_directory("G.val");  // cannot be replaced by a file
  writeFile("VALID.RO", "v");
  EXPECT_THROW(copyFundTemplates("G"), FileCreateError);
  EXPECT_TRUE(fileExists("G.fnd"));
  EXPECT_EQ(checkFundName("G"), FundNameCheck::Exists);
}

}  // namespace
}  // namespace kova
