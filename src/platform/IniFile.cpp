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

template <typename Lines>
Place find(const Lines& lines, const QString& section, const QString& key) {
  Place place;
  for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
    const QString& line = lines[i].text;
    if (std::optional<QString> name = sectionOf(line)) {
      if (place.header >= 0) break;  // the section ended
      if (sameName(*name, section)) {
        place.header = i;
        place.end = i + 1;
      }
      continue;
    }
    if (place.header < 0) continue;
    if (!line.trimmed().isEmpty()) place.end = i + 1;
    if (place.key < 0 && !isComment(line) && !line.trimmed().isEmpty() && sameName(keyOf(line), key))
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

namespace {

// Valid UTF-8 reads as such; anything else as Latin-1, which maps every byte to a character.
QString decodeLine(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

}  // namespace

IniFile::IniFile(const QString& fileName) : fileName_(fileName) {
  if (fileName.contains(QLatin1Char('/')))
    path_ = fileName;
  else
    path_ = ConfigDirectory() + QLatin1Char('/') + fileName;
  read();
}

void IniFile::read() {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return;
  QByteArray bytes = file.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    byteOrderMark_ = bytes.left(3);
    bytes.remove(0, 3);
  }
  qsizetype start = 0;
  while (start < bytes.size()) {
    const qsizetype newline = bytes.indexOf('\n', start);
    Line line;
    if (newline < 0) {
      line.bytes = bytes.mid(start);
      start = bytes.size();
    } else {
      line.bytes = bytes.mid(start, newline - start);
      line.ending = "\n";
      start = newline + 1;
    }
    if (line.bytes.endsWith('\r') && !line.ending.isEmpty()) {
      line.bytes.chop(1);
      line.ending = "\r\n";
    }
    line.text = decodeLine(line.bytes);
    lines_.push_back(std::move(line));
  }
  // New lines follow the file's own line endings.
  for (const Line& line : lines_)
    if (line.ending == "\r\n") newLine_ = line.ending;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue,
                            int maxLength) const {
  const Place place = find(lines_, section, key);
  const QString value = place.key >= 0 ? valueOf(lines_[place.key].text) : defaultValue;
  return maxLength == kWhole ? value : value.left(maxLength);
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  // A line break in a value would end its line and start a line of its own.
  QString oneLine = value;
  const qsizetype brk = oneLine.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
  if (brk >= 0) oneLine.truncate(brk);

  const QString text = key.trimmed() + QLatin1Char('=') + oneLine;
  const Line entry{text.toUtf8(), text, newLine_};
  const Place place = find(lines_, section, key);
  const std::vector<Line> before = lines_;
  if (place.key >= 0) {
    Line& line = lines_[place.key];
    if (valueOf(line.text) == oneLine) return;  // the line stays as it was
    line.bytes = entry.bytes;
    line.text = entry.text;
  } else {
    // A last line without a line ending gets one before anything follows it.
    if (!lines_.empty() && lines_.back().ending.isEmpty()) lines_.back().ending = newLine_;
    if (place.header >= 0) {
      lines_.insert(lines_.begin() + place.end, entry);
    } else {
      if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty())
        lines_.push_back({QByteArray(), QString(), newLine_});
      const QString header = QLatin1Char('[') + section + QLatin1Char(']');
      lines_.push_back({header.toUtf8(), header, newLine_});
      lines_.push_back(entry);
    }
  }
  try {
    save();
  } catch (...) {
    lines_ = before;
    throw;
  }
}

void IniFile::save() const {
  QByteArray bytes = byteOrderMark_;
  for (const Line& line : lines_) bytes += line.bytes + line.ending;
  const QString error = QStringLiteral("Unable to write to %1").arg(path_);
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile file(path_);
  // A folder that takes no new files may still hold a file that can be written.
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw IniWriteError(error.toStdString());
}

}  // namespace kova::platform
