/*
 * Gathers the About box's system facts from QSysInfo and from the text of three /proc files. The
 * parsers take the file text as an argument rather than reading it, so any text can be handed to
 * them. ReadSystemInfo reads each file once, passes it to its parser, and writes kUnknown where a
 * parser finds no value.
 */
#include "util/SystemInfo.h"

#include <QFile>
#include <QList>
#include <QLocale>
#include <QSysInfo>
#include <QVersionNumber>
#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// Shown in place of a memory or capacity figure that could not be read.
const QString kUnknown = QStringLiteral("#######");

QByteArray readProcFile(const char* path) {
  QFile file(QString::fromLatin1(path));
  // Files under /proc report no size: read until the end.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of the first "name: value" line called `name`.
std::optional<QByteArray> field(const QByteArray& text, const QByteArray& name) {
  // Lines with no colon, or with the colon first, are skipped. Both sides are trimmed before
  // comparing, so "MemFree:     123 kB" matches "MemFree" and gives "123 kB", and cpuinfo's
  // tab-padded "flags\t\t: ..." matches "flags".
  for (const QByteArray& line : text.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed() == name) return line.mid(colon + 1).trimmed();
  }
  return std::nullopt;
}

}  // namespace

std::optional<qint64> AvailableMemoryKb(const QByteArray& meminfo) {
  // Older kernels have no estimate of the memory available; their free memory is the nearest.
  for (const char* name : {"MemAvailable", "MemFree"}) {
    // MemFree is used only when MemAvailable is absent or its number does not parse.
    if (std::optional<QByteArray> value = field(meminfo, name)) {
      bool ok = false;
      // The first word is the number; the unit that follows it is dropped.
      const qint64 kb = value->split(' ').first().toLongLong(&ok);
      if (ok) return kb;
    }
  }
  return std::nullopt;
}

bool HasFloatingPointUnit(const QByteArray& cpuinfo) {
  // x86 lists "fpu" among its flags, ARM "fp" (or "vfp") among its features.
  for (const char* name : {"flags", "Features"}) {
    // Only the first "flags" line and the first "Features" line are looked at.
    if (std::optional<QByteArray> value = field(cpuinfo, name)) {
      // Whole words are compared, so a flag such as "fpu_exception" does not count as "fpu".
      const QList<QByteArray> words = value->split(' ');
      for (const char* unit : {"fpu", "fp", "vfp"})
        if (words.contains(QByteArray(unit))) return true;
    }
  }
  return false;
}

// Returns nullopt when the text cannot be used; otherwise the free share, clamped to 0 through
// 100.
std::optional<int> FreeCapacityPercent(const QByteArray& loadavg, int processors) {
  bool ok = false;
  // /proc/loadavg starts with the one-minute average, as in "0.52 0.48 0.40 1/345 6789", and only
  // that first number is read.
  const double load = loadavg.trimmed().split(' ').first().toDouble(&ok);
  // A count below 1 is rejected so that the division below never divides by zero. An unparsable,
  // infinite, NaN or negative load is rejected as well.
  if (!ok || processors < 1 || !std::isfinite(load) || load < 0) return std::nullopt;
  // Example: a load of 0.52 on 4 processors gives used = 13 and 87 free. A load of 6 on 4 gives
  // used = 150, and 100 - 150 = -50, which is clamped to 0.
  const double used = 100.0 * load / processors;
  return std::clamp(int(std::lround(100.0 - used)), 0, 100);
}

SystemInfo ReadSystemInfo() {
  SystemInfo info;
  info.system = QSysInfo::prettyProductName();
  // Only the leading numeric parts are read, so a kernel version of "6.1.0-13-amd64" gives major 6
  // and minor 1.
  const QVersionNumber kernel = QVersionNumber::fromString(QSysInfo::kernelVersion());
  info.kernel = QStringLiteral("%1 %2.%3")
                    .arg(QSysInfo::kernelType() == QLatin1String("linux") ? QStringLiteral("Linux")
                                                                         : QSysInfo::kernelType())
                    .arg(kernel.majorVersion())
                    .arg(kernel.minorVersion());
  // QSysInfo::WordSize is the pointer width of this build, so a 32-bit build running on a 64-bit
  // system reports 32.
  info.mode = QStringLiteral("%1, %2-bit mode")
                  .arg(QSysInfo::currentCpuArchitecture())
                  .arg(QSysInfo::WordSize);
  info.coprocessor = HasFloatingPointUnit(readProcFile("/proc/cpuinfo")) ? QStringLiteral("Present")
                                                                         : QStringLiteral("Not Present");
  const QLocale locale;
  // The count is grouped in the user's locale, for example 1234567 becomes "1,234,567" in English.
  if (std::optional<qint64> kb = AvailableMemoryKb(readProcFile("/proc/meminfo")))
    info.memory = locale.toString(*kb) + QStringLiteral(" KB Free");
  else
    info.memory = kUnknown;
  // hardware_concurrency() returns 0 when the count is unknown; max turns that into 1.
  const int processors = int(std::max(1u, std::thread::hardware_concurrency()));
  if (std::optional<int> free = FreeCapacityPercent(readProcFile("/proc/loadavg"), processors))
    info.resources = QString::number(*free) + QStringLiteral("% Free");
  else
    info.resources = kUnknown;
  return info;
}
