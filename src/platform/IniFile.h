// A settings file in the INI format with the semantics of the private-profile service that the
// program's settings rely on: section and key names match without regard to letter case and
// surrounding blanks; a value is the text after the first '=', trimmed of surrounding blanks and
// of one pair of matching quotes; a missing file, section or key reads as the default; values
// are cut to 255 characters on reading unless the caller asks for them whole.  Backslashes, commas
// and semicolons in values are ordinary characters.
//
// The file is read once, when the object is made; reads answer from that copy.  Each line is
// decoded on its own: as UTF-8 when it is valid UTF-8, else as 8-bit Latin-1 text (a line brought
// over from an older system), so one such line does not change how the others read.
//
// Writing a key replaces its line, or adds one at the end of its section (adding the section at
// the end of the file), and writes the file.  Every other line, comments, blank lines, line
// endings and 8-bit text included, is written back byte for byte as it was read; so is the key's
// own line when it already holds the value.  A write that changes nothing leaves the file alone.
//
// The file is replaced atomically (a temporary file renamed over it), so a crash leaves either the
// old file or the new one; when the folder does not let a temporary file be made but the file
// itself may be written, it is written in place.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>
#include <vector>

namespace kova::platform {

// A key could not be written.  The message is "Unable to write to <the file's path>".
class IniWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder that holds the program's settings files: $XDG_CONFIG_HOME/kova, or ~/.config/kova
// when XDG_CONFIG_HOME is unset or empty.
QString ConfigDirectory();

class IniFile {
 public:
  // The longest value a read returns by default; kWhole asks for the value as it stands.
  static constexpr int kMaxValueLength = 255;
  static constexpr int kWhole = -1;

  // A name without a directory part lives in ConfigDirectory(); any other path is used as given.
  // Reads the file; a missing or unreadable file reads as empty.
  explicit IniFile(const QString& fileName);

  QString ReadString(const QString& section, const QString& key, const QString& defaultValue,
                     int maxLength = kMaxValueLength) const;
  // Throws IniWriteError when the file cannot be written; the file and this object are then left
  // as they were.
  void WriteString(const QString& section, const QString& key, const QString& value);

  const QString& FileName() const { return fileName_; }
  const QString& Path() const { return path_; }

 private:
  // One line of the file: its bytes as read (without the line ending), the text they decode to
  // and the line ending that followed them ("\n", "\r\n", or nothing at the end of the file).
  struct Line {
    QByteArray bytes;
    QString text;
    QByteArray ending;
  };

  void read();
  void save() const;

  QString fileName_;
  QString path_;
  QByteArray byteOrderMark_;
  QByteArray newLine_ = "\n";
  std::vector<Line> lines_;
};

}  // namespace kova::platform
