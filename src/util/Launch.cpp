/*
 * Turns a program name into an executable path and starts that program as a detached process.
 * ResolveProgram takes a name containing '/' as a file path and otherwise searches PATH. It maps
 * the calculator name onto the first desktop calculator installed. Both LaunchProgram overloads go
 * through it; the string form first splits its parameters into arguments.
 */
#include "util/Launch.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QStringList DesktopCalculators() {
  return {QStringLiteral("speedcrunch"),  QStringLiteral("gnome-calculator"),
          QStringLiteral("kcalc"),        QStringLiteral("galculator"),
          QStringLiteral("mate-calc"),    QStringLiteral("qalculate-gtk"),
          QStringLiteral("xcalc")};
}

QString ResolveProgram(const QString& fileName) {
  if (fileName.isEmpty()) return {};
  // A name with a slash is a path, relative to the current directory when it has no leading '/'.
  // It is never looked up on PATH and must be an executable regular file.
  if (fileName.contains(QLatin1Char('/'))) {
    const QFileInfo file(fileName);
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
  }
  QString found = QStandardPaths::findExecutable(fileName);
  if (!found.isEmpty()) return found;
  // The calculator list is tried only when no program of exactly this name is on PATH, so a real
  // CALC.EXE there is used first.
  if (fileName.compare(QLatin1String(kCalculatorProgram), Qt::CaseInsensitive) == 0) {
    for (const QString& calculator : DesktopCalculators()) {
      found = QStandardPaths::findExecutable(calculator);
      if (!found.isEmpty()) return found;
    }
  }
  return {};
}

int LaunchProgram(const QString& fileName, const QStringList& arguments, const QString& directory) {
  const QString program = ResolveProgram(fileName);
  if (program.isEmpty()) return kLaunchFileNotFound;
  // Started straight from its file (no shell), as a process of its own that this one neither
  // waits for nor keeps.
  return QProcess::startDetached(program, arguments, directory) ? kLaunchStarted
                                                                  : kLaunchCannotStart;
}

int LaunchProgram(const QString& fileName, const QString& parameters, const QString& directory,
                  int /*showState*/) {
  // For example, the parameters `a "b c"` become the two arguments a and b c. showState is
  // dropped.
  return LaunchProgram(fileName, QProcess::splitCommand(parameters), directory);
}
