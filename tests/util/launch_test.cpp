#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "platform/env_guard.h"
#include "platform/qt_printers.h"
#include "util/Launch.h"

namespace {

// A folder of fake programs that stands for PATH.  Each program writes its arguments, one a line,
// and the folder it runs in to <name>.out in the output folder.
class LaunchTest : public ::testing::Test {
 protected:
  LaunchTest() : path_("PATH", bin_.path().toUtf8()) {}

  void program(const QString& name, const QByteArray& before = {}) {
    const QString file = bin_.filePath(name);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray target = QFile::encodeName(out_.filePath(name + ".out"));
    f.write("#!/bin/sh\n" + before + "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
            target + ".tmp'\n/bin/mv '" + target + ".tmp' '" + target + "'\n");
    f.close();
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // What the program wrote, once it has (waits up to 10 s); "" when it never ran.
  QStringList output(const QString& name) {
    QFile f(out_.filePath(name + ".out"));
    for (int i = 0; i < 200 && !f.exists(); ++i) QThread::msleep(50);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    lines.removeLast();
    return lines;
  }

  QTemporaryDir bin_;
  QTemporaryDir out_;
  EnvGuard path_;
};

// "CALC.EXE" runs a program of that name when there is one, else the first desktop calculator
// of the list that is on PATH.
TEST_F(LaunchTest, TheCalculatorIsTheProgramOfThatNameOrTheFirstDesktopCalculator) {
  EXPECT_EQ(ResolveProgram("CALC.EXE"), "");
  EXPECT_LE(LaunchProgram("CALC.EXE", "", "", kShowNormal), kLaunchFailureLimit);

  program("xcalc");
  program("kcalc");
  EXPECT_EQ(ResolveProgram("CALC.EXE"), bin_.filePath("kcalc"));
  EXPECT_EQ(ResolveProgram("calc.exe"), bin_.filePath("kcalc"));
  program("speedcrunch");
  EXPECT_EQ(ResolveProgram("CALC.EXE"), bin_.filePath("speedcrunch"));
  program("CALC.EXE");
  EXPECT_EQ(ResolveProgram("CALC.EXE"), bin_.filePath("CALC.EXE"));
  // Other names are not calculators.
  EXPECT_EQ(ResolveProgram("NOTEPAD.EXE"), "");

  EXPECT_GT(LaunchProgram("CALC.EXE", "", "", kShowNormal), kLaunchFailureLimit);
  EXPECT_EQ(output("CALC.EXE"), QStringList{QDir::currentPath()});
  EXPECT_FALSE(QFile::exists(out_.filePath("speedcrunch.out")));
}

// The arguments reach the program as they are, never through a shell.
TEST_F(LaunchTest, ArgumentsReachTheProgramWhole) {
  program("dump");
  const QStringList arguments = {"two words", "it's \"quoted\"", "$(touch pwned); `id` > x", ""};
  ASSERT_GT(LaunchProgram("dump", arguments, out_.path()), kLaunchFailureLimit);
  EXPECT_EQ(output("dump"), QStringList{out_.path()} + arguments);
  EXPECT_FALSE(QFile::exists(out_.filePath("pwned")));
  EXPECT_FALSE(QFile::exists(out_.filePath("x")));

  // A text of parameters is split at blanks outside double quotes.
  QFile::remove(out_.filePath("dump.out"));
  ASSERT_GT(LaunchProgram("dump", "\"my funds/a b.fnd\" plain \"say \"\"\"hi\"\"\"\" ;ls", out_.path(),
                          kShowNormal),
            kLaunchFailureLimit);
  EXPECT_EQ(output("dump"),
            (QStringList{out_.path(), "my funds/a b.fnd", "plain", "say \"hi\"", ";ls"}));
}

// The launch returns as soon as the program is started; it does not wait for it to end.
TEST_F(LaunchTest, NothingWaitsForTheProgram) {
  program("slow", "/bin/sleep 3\n");
  QElapsedTimer clock;
  clock.start();
  ASSERT_GT(LaunchProgram("slow", QStringList{"late"}, QString()), kLaunchFailureLimit);
  EXPECT_LT(clock.elapsed(), 1500);
  EXPECT_FALSE(QFile::exists(out_.filePath("slow.out")));
  EXPECT_EQ(output("slow").value(1), "late");
  EXPECT_GE(clock.elapsed(), 2900);
}

TEST_F(LaunchTest, AFileThatIsNoProgramIsNotStarted) {
  QFile plain(bin_.filePath("readme"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  EXPECT_EQ(LaunchProgram("readme", QStringList{}, QString()), kLaunchFileNotFound);
  EXPECT_EQ(LaunchProgram(bin_.filePath("readme"), QStringList{}, QString()), kLaunchFileNotFound);
  program("real");
  EXPECT_GT(LaunchProgram(bin_.filePath("real"), QStringList{}, QString()), kLaunchFailureLimit);
  EXPECT_EQ(output("real").size(), 1);
}

}  // namespace
