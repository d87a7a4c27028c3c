// What the About box tells of the system it runs on, read from the system each time it is asked:
// the operating system, the kernel and the processor's mode, whether the processor has a floating
// point unit, the free memory and the share of the processors' capacity that is free.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct SystemInfo {
  QString system;       // the operating system and its version, "Debian GNU/Linux 12 (bookworm)"
  QString kernel;       // "Linux 6.1"
  QString mode;         // the processor's architecture and word size, "x86_64, 64-bit mode"
  QString coprocessor;  // "Present" or "Not Present"
  QString memory;       // "1,234,567 KB Free", or "#######" when unknown
  QString resources;    // "97% Free", or "#######" when unknown
};

// Reads the files under /proc and the system's release file; quick, and never waits on anything.
SystemInfo ReadSystemInfo();

// The parts of ReadSystemInfo that read the texts of /proc/meminfo, /proc/cpuinfo and
// /proc/loadavg.
std::optional<qint64> AvailableMemoryKb(const QByteArray& meminfo);
bool HasFloatingPointUnit(const QByteArray& cpuinfo);
// The share of the processors' capacity that the last minute's load average leaves free, 0 to 100.
std::optional<int> FreeCapacityPercent(const QByteArray& loadavg, int processors);
