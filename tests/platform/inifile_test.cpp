#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "env_guard.h"
#include "qt_printers.h"
#include "platform/IniFile.h"

using kova::platform::ConfigDirectory;
using kova::platform::IniFile;
using kova::platform::IniWriteError;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("KOVA.INI");
  }
  QTemporaryDir dir;
  QString path;
};

TEST_F(IniFileTest, MissingFileSectionOrKeyReadsTheDefault) {
  EXPECT_EQ(IniFile(path).ReadString("MRU", "0", "dflt"), "dflt");
  writeAll(path, "[Other]\n0=x\n[MRU]\n1=y\n");
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString("MRU", "0", ""), "");
  EXPECT_EQ(ini.ReadString("Nope", "1", "d"), "d");
  EXPECT_EQ(ini.ReadString("MRU", "1", ""), "y");
}

TEST_F(IniFileTest, WindowsPathsSurviveARoundTripByteForByte) {
  IniFile ini(path);
  const QStringList values = {R"(C:\KOVA\FUNDS\GROWTH.FND)", "a,b;c=d", "/home/u/my funds/x.fnd",
                              "", R"(\\server\share\x.fnd)"};
  for (int i = 0; i < values.size(); ++i) ini.WriteString("MRU", QString::number(i), values[i]);
  for (int i = 0; i < values.size(); ++i)
    EXPECT_EQ(ini.ReadString("MRU", QString::number(i), "?"), values[i]) << i;
  EXPECT_EQ(readAll(path),
            "[MRU]\n0=C:\\KOVA\\FUNDS\\GROWTH.FND\n1=a,b;c=d\n2=/home/u/my funds/x.fnd\n3=\n"
            "4=\\\\server\\share\\x.fnd\n");
}

// A file edited by hand: odd case and blanks in names, quotes, comments, other sections.
TEST_F(IniFileTest, ReadsHandEditedFilesAsTheProfileServiceDoes) {
  writeAll(path,
           "; my settings\r\n"
           "[Window]\r\n0=not this\r\n\r\n"
           " [ mru ] \r\n"
           "  0  =  C:\\A.FND  \r\n"
           "1=\"  quoted  \"\r\n"
           "1=second copy ignored\r\n"
           "2='x'\r\n"
           "3=\"unbalanced\r\n"
           ";4=commented out\r\n");
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString("MRU", "0", "?"), "C:\\A.FND");
  EXPECT_EQ(ini.ReadString("Mru", "1", "?"), "  quoted  ");
  EXPECT_EQ(ini.ReadString("MRU", "2", "?"), "x");
  EXPECT_EQ(ini.ReadString("MRU", "3", "?"), "\"unbalanced");
  EXPECT_EQ(ini.ReadString("MRU", "4", "?"), "?");
}

TEST_F(IniFileTest, WritingKeepsEveryOtherLineAndTheLineEndings) {
  writeAll(path, "; keep me\r\n[MRU]\r\n0=old\r\nX=other\r\n\r\n[Tail]\r\nk=v\r\n");
  IniFile ini(path);
  ini.WriteString("mru", "0", "new");
  ini.WriteString("MRU", "1", "added");
  ini.WriteString("Fresh", "a", "b");
  EXPECT_EQ(readAll(path),
            "; keep me\r\n[MRU]\r\n0=new\r\nX=other\r\n1=added\r\n\r\n[Tail]\r\nk=v\r\n"
            "\r\n[Fresh]\r\na=b\r\n");
}

// Each line is decoded on its own: an 8-bit line from an older file does not turn the UTF-8
// lines around it into Latin-1.
TEST_F(IniFileTest, EachLineIsDecodedOnItsOwn) {
  writeAll(path, "[MRU]\n0=C:\\FONDS\\\xC9PARGNE.FND\n1=/home/u/\xC3\xA9pargne.fnd\n2=\xE2\x82\xAC \xA4\n");
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString("MRU", "0", ""), QString::fromUtf8("C:\\FONDS\\\u00C9PARGNE.FND"));
  EXPECT_EQ(ini.ReadString("MRU", "1", ""), QString::fromUtf8("/home/u/\u00E9pargne.fnd"));
  // A line that is not valid UTF-8 as a whole is 8-bit text throughout.
  EXPECT_EQ(ini.ReadString("MRU", "2", ""), QString::fromLatin1("\xE2\x82\xAC \xA4"));
}

// A write touches only the line it changes: 8-bit text, a byte order mark, mixed line endings and
// a last line without a line ending all stay as they were.
TEST_F(IniFileTest, LinesTheProgramDoesNotChangeKeepTheirBytes) {
  const QByteArray original =
      "\xEF\xBB\xBF; r\xE9glages\r\n[MRU]\n0=C:\\\xC9PARGNE.FND\r\n1=/home/u/\xC3\xA9t\xC3\xA9.fnd\n"
      "2=  \"quoted\"  \r\n[Tail]\nk=v";
  writeAll(path, original);

  // Writing the values the lines already hold changes nothing, not even the file's time.
  const QDateTime written = QFileInfo(path).lastModified();
  IniFile same(path);
  same.WriteString("MRU", "0", same.ReadString("MRU", "0", ""));
  same.WriteString("MRU", "1", QString::fromUtf8("/home/u/\u00E9t\u00E9.fnd"));
  same.WriteString("MRU", "2", "quoted");
  EXPECT_EQ(readAll(path), original);
  EXPECT_EQ(QFileInfo(path).lastModified(), written);

  IniFile ini(path);
  ini.WriteString("MRU", "1", QString::fromUtf8("/srv/\u00FC.fnd"));
  ini.WriteString("MRU", "3", "new");
  ini.WriteString("Tail", "k2", "w");
  EXPECT_EQ(readAll(path),
            "\xEF\xBB\xBF; r\xE9glages\r\n[MRU]\n0=C:\\\xC9PARGNE.FND\r\n1=/srv/\xC3\xBC.fnd\n"
            "2=  \"quoted\"  \r\n3=new\r\n[Tail]\nk=v\r\nk2=w\r\n");
  IniFile again(path);
  EXPECT_EQ(again.ReadString("MRU", "0", ""), QString::fromLatin1("C:\\\xC9PARGNE.FND"));
  EXPECT_EQ(again.ReadString("MRU", "1", ""), QString::fromUtf8("/srv/\u00FC.fnd"));
}

// The file is read when the object is made, not once per key.
TEST_F(IniFileTest, TheFileIsReadOnce) {
  writeAll(path, "[MRU]\n0=a\n1=b\n");
  IniFile ini(path);
  writeAll(path, "[MRU]\n0=changed\n");
  EXPECT_EQ(ini.ReadString("MRU", "0", ""), "a");
  EXPECT_EQ(ini.ReadString("MRU", "1", ""), "b");
  // A write goes from that copy: what others wrote since is replaced.
  ini.WriteString("MRU", "2", "c");
  EXPECT_EQ(readAll(path), "[MRU]\n0=a\n1=b\n2=c\n");
}

TEST_F(IniFileTest, ValuesAreCutTo255CharactersOnRead) {
  const QString longValue = QString(300, 'p');
  writeAll(path, ("[MRU]\n0=" + longValue + "\n").toUtf8());
  EXPECT_EQ(IniFile(path).ReadString("MRU", "0", ""), QString(255, 'p'));
  EXPECT_EQ(IniFile(path).ReadString("MRU", "0", "", IniFile::kWhole), longValue) << "asked for whole";
}

TEST_F(IniFileTest, ALineBreakInAValueCannotAddLinesToTheFile) {
  IniFile ini(path);
  ini.WriteString("MRU", "0", "first\n[Evil]\n1=x");
  EXPECT_EQ(readAll(path), "[MRU]\n0=first\n");
}

TEST_F(IniFileTest, AFailedWriteRaisesNamingTheFilesPath) {
  // A path under a regular file cannot be created, even by root.
  writeAll(dir.filePath("blocker"), "x");
  IniFile blocked(dir.filePath("blocker/KOVA.INI"));
  try {
    blocked.WriteString("MRU", "0", "x");
    FAIL() << "no error";
  } catch (const IniWriteError& e) {
    EXPECT_STREQ(e.what(), "Unable to write to " + QByteArray(dir.filePath("blocker/KOVA.INI").toUtf8()));
  }
  // The object still answers with what the file holds.
  EXPECT_EQ(blocked.ReadString("MRU", "0", "none"), "none");

  // A file named without a folder is named by its whole path in the message.
  EnvGuard env("XDG_CONFIG_HOME", dir.filePath("blocker").toUtf8());
  IniFile named("KOVA.INI");
  try {
    named.WriteString("MRU", "0", "x");
    FAIL() << "no error";
  } catch (const IniWriteError& e) {
    EXPECT_STREQ(e.what(), "Unable to write to " + QByteArray(dir.filePath("blocker/kova/KOVA.INI").toUtf8()));
  }
}

// Runs `body` in a child process without the rights of root (permissions do not stop root) and
// returns what it printed.
std::string runUnprivileged(const std::function<std::string()>& body) {
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    std::string result;
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      result = "cannot drop privileges";
    else
      result = body();
    (void)!write(out[1], result.data(), result.size());
    _exit(0);
  }
  close(out[1]);
  std::string result;
  char buffer[512];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return result;
}

// A settings folder that takes no new files: the settings file is written in place when it may be
// written; otherwise the error names the file's path.
TEST_F(IniFileTest, AFolderThatTakesNoNewFilesStillLetsTheFileBeWritten) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
  const QString locked = dir.filePath("locked");
  const QString ini = locked + "/KOVA.INI";
  writeAll(ini, "; mine\n[MRU]\n0=old\n");
  QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ReadOther);
  QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);

  auto write = [&](const QString& file, const QString& value = "new") {
    return [file, value] {
      try {
        IniFile(file).WriteString("MRU", "0", value);
        return std::string("written");
      } catch (const IniWriteError& e) {
        return std::string(e.what());
      }
    };
  };
  EXPECT_EQ(runUnprivileged(write(ini)), "written");
  EXPECT_EQ(readAll(ini), "; mine\n[MRU]\n0=new\n");
  EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{"KOVA.INI"});

  // Neither a new file nor the old one can be written.
  EXPECT_EQ(runUnprivileged(write(locked + "/OTHER.INI")),
            "Unable to write to " + (locked + "/OTHER.INI").toStdString());
  QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadOther);
  EXPECT_EQ(runUnprivileged(write(ini, "newer")), "Unable to write to " + ini.toStdString());
  EXPECT_EQ(readAll(ini), "; mine\n[MRU]\n0=new\n");
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(IniFileTest, WritesLeaveNoTemporaryFilesBehind) {
  IniFile ini(path);
  for (int i = 0; i < 6; ++i) ini.WriteString("MRU", QString::number(i), "v");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"KOVA.INI"});
}

TEST(ConfigDirectoryTest, FollowsXdgConfigHomeWithTheUsualDefault) {
  EnvGuard env("XDG_CONFIG_HOME", "/tmp/cfg");
  EXPECT_EQ(ConfigDirectory(), "/tmp/cfg/kova");
  EXPECT_EQ(IniFile("KOVA.INI").Path(), "/tmp/cfg/kova/KOVA.INI");
  qputenv("XDG_CONFIG_HOME", "");
  EXPECT_EQ(ConfigDirectory(), QDir::homePath() + "/.config/kova");
}

TEST_F(IniFileTest, TheConfigFolderIsCreatedOnFirstWrite) {
  EnvGuard env("XDG_CONFIG_HOME", dir.filePath("cfg").toUtf8());
  IniFile ini("KOVA.INI");
  ini.WriteString("MRU", "0", "a");
  EXPECT_EQ(readAll(dir.filePath("cfg/kova/KOVA.INI")), "[MRU]\n0=a\n");
}

}  // namespace
