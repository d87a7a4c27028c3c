// Starting another program beside this one: by file name, detached, without waiting for it, and
// without a shell, so that nothing in the file name or the arguments is read as a command.
#pragma once

#include <QString>
#include <QStringList>

// What LaunchProgram returns: above kLaunchFailureLimit the program was started.
inline constexpr int kLaunchStarted = 33;
inline constexpr int kLaunchFailureLimit = 32;
inline constexpr int kLaunchFileNotFound = 2;
inline constexpr int kLaunchCannotStart = 0;

// The window show code every caller passes: show the window and activate it.  The new program's
// window is shown by the program itself; the code is accepted and has no other effect here.
inline constexpr int kShowNormal = 5;

// The name under which the program asks for the system calculator.
inline constexpr const char* kCalculatorProgram = "CALC.EXE";

// The desktop calculators tried, in order, when no program is named "CALC.EXE".
QStringList DesktopCalculators();

// The program that `fileName` starts: a program of that name found on PATH (or the file itself
// when the name holds a '/'), or for "CALC.EXE" (in any letter case) the first desktop calculator
// found on PATH; empty when there is none.
QString ResolveProgram(const QString& fileName);

// Starts `fileName` with `parameters` (split into arguments at blanks; double quotes keep blanks
// in one argument, and three double quotes in a row stand for one) in `directory` (the current
// one when empty).  Returns kLaunchStarted once the program is started, kLaunchFileNotFound when
// there is no such program, kLaunchCannotStart when it could not be started.
int LaunchProgram(const QString& fileName, const QString& parameters, const QString& directory,
                  int showState);
// The same with the arguments already apart: each reaches the program exactly as given.
int LaunchProgram(const QString& fileName, const QStringList& arguments, const QString& directory);
