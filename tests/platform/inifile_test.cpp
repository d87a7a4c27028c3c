#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString("MRU", "0", "dflt"), "dflt");
  writeAll(path, "[Other]\n0=x\n[MRU]\n1=y\n");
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

TEST_F(IniFileTest, EightBitTextFromAnOlderFileIsNotLost) {
  writeAll(path, "[MRU]\n0=C:\\FONDS\\\xC9PARGNE.FND\n1=/home/u/\xC3\xA9pargne.fnd\n");
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString("MRU", "0", ""), QString::fromUtf8("C:\\FONDS\\\u00C9PARGNE.FND"));
  // A file that is not valid UTF-8 as a whole is read as 8-bit text throughout.
  EXPECT_EQ(ini.ReadString("MRU", "1", ""), QString::fromLatin1("/home/u/\xC3\xA9pargne.fnd"));
  writeAll(path, "[MRU]\n1=/home/u/\xC3\xA9pargne.fnd\n");
  EXPECT_EQ(ini.ReadString("MRU", "1", ""), QString::fromUtf8("/home/u/\u00E9pargne.fnd"));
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

TEST_F(IniFileTest, AFailedWriteRaisesAndLeavesTheFileAsItWas) {
  // A path under a regular file cannot be created, even by root.
  writeAll(dir.filePath("blocker"), "x");
  IniFile blocked(dir.filePath("blocker/KOVA.INI"));
  try {
    blocked.WriteString("MRU", "0", "x");
    FAIL() << "no error";
  } catch (const IniWriteError& e) {
    EXPECT_STREQ(e.what(), "Unable to write to " + QByteArray(dir.filePath("blocker/KOVA.INI").toUtf8()));
  }

  // The error names the file as the program named it.
  EnvGuard env("XDG_CONFIG_HOME", dir.filePath("blocker").toUtf8());
  IniFile named("KOVA.INI");
  EXPECT_THROW(
      {
        try {
          named.WriteString("MRU", "0", "x");
        } catch (const IniWriteError& e) {
          EXPECT_STREQ(e.what(), "Unable to write to KOVA.INI");
          throw;
        }
      },
      IniWriteError);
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
