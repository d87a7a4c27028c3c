#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <optional>

namespace kova::platform {

namespace {

bool sameName(const QString& a, const QString& b) {
  return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The section name of a header line, or nothing when the line is no header.
std::optional<QString> sectionOf(const QString& line) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
  qsizetype close = t.indexOf(QLatin1Char(']'));
  if (close < 0) close = t.size();
  return t.mid(1, close - 1).trimmed();
}

bool isComment(const QString& line) {
  const QString t = line.trimmed();
  return t.startsWith(QLatin1Char(';'));
}

QString keyOf(const QString& line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  return (eq < 0 ? line : line.left(eq)).trimmed();
}

QString valueOf(const QString& line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return {};
  QString value = line.mid(eq + 1).trimmed();
  if (value.size() >= 2) {
    const QChar first = value.front();
    if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
      value = value.mid(1, value.size() - 2);
  }
  return value;
}

// Finds the section's header line and the line of the key in it (-1 where absent).  `end` is the
// index after the last non-blank line of the section.
struct Place {
  qsizetype header = -1;
  qsizetype key = -1;
  qsizetype end = -1;
};

Place find(const QStringList& lines, const QString& section, const QString& key) {
  Place place;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (std::optional<QString> name = sectionOf(lines[i])) {
      if (place.header >= 0) break;  // the section ended
      if (sameName(*name, section)) {
        place.header = i;
        place.end = i + 1;
      }
      continue;
    }
    if (place.header < 0) continue;
    if (!lines[i].trimmed().isEmpty()) place.end = i + 1;
    if (place.key < 0 && !isComment(lines[i]) && !lines[i].trimmed().isEmpty() &&
        sameName(keyOf(lines[i]), key))
      place.key = i;
  }
  return place;
}

}  // namespace

QString ConfigDirectory() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/kova");
}

IniFile::IniFile(const QString& fileName) : fileName_(fileName) {
  if (fileName.contains(QLatin1Char('/')))
    path_ = fileName;
  else
    path_ = ConfigDirectory() + QLatin1Char('/') + fileName;
}

QStringList IniFile::readLines(bool* crlf) const {
  QFile file(path_);
  if (crlf) *crlf = false;
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  // Files written by this program are UTF-8; one brought over from an older system may hold
  // 8-bit text, which is read as Latin-1 rather than lost to replacement characters.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  QStringList lines = text.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();  // the final line break
  for (QString& line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) {
      line.chop(1);
      if (crlf) *crlf = true;
    }
  }
  return lines;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue,
                            int maxLength) const {
  const QStringList lines = readLines(nullptr);
  const Place place = find(lines, section, key);
  const QString value = place.key >= 0 ? valueOf(lines[place.key]) : defaultValue;
  return maxLength == kWhole ? value : value.left(maxLength);
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  // A line break in a value would end its line and start a line of its own.
  QString oneLine = value;
  const qsizetype brk = oneLine.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
  if (brk >= 0) oneLine.truncate(brk);

  bool crlf = false;
  QStringList lines = readLines(&crlf);
  const QString entry = key.trimmed() + QLatin1Char('=') + oneLine;
  const Place place = find(lines, section, key);
  if (place.key >= 0) {
    lines[place.key] = entry;
  } else if (place.header >= 0) {
    lines.insert(place.end, entry);
  } else {
    if (!lines.isEmpty() && !lines.back().trimmed().isEmpty()) lines << QString();
    lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
  }

  const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
  const QByteArray bytes = (lines.join(eol) + eol).toUtf8();
  const QString error = QStringLiteral("Unable to write to %1").arg(fileName_);
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw IniWriteError(error.toStdString());
}

}  // namespace kova::platform
