// A settings file in the INI format with the semantics of the private-profile service that the
// program's settings rely on: section and key names match without regard to letter case and
// surrounding blanks; a value is the text after the first '=', trimmed of surrounding blanks and
// of one pair of matching quotes; a missing file, section or key reads as the default; values
// are cut to 255 characters on reading unless the caller asks for them whole.  Writing a key replaces its line or adds one at the end
// of its section (adding the section at the end of the file), and leaves every other line of the
// file, comments and blank lines included, as it was.  Backslashes, commas and semicolons in
// values are ordinary characters.
//
// Every write replaces the whole file atomically (a temporary file renamed over it), so a crash
// leaves either the old file or the new one.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

namespace kova::platform {

// A key could not be written.  The message is "Unable to write to <file name as given>".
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
  explicit IniFile(const QString& fileName);

  QString ReadString(const QString& section, const QString& key, const QString& defaultValue,
                     int maxLength = kMaxValueLength) const;
  // Throws IniWriteError when the file cannot be written; the file is then left as it was.
  void WriteString(const QString& section, const QString& key, const QString& value);

  const QString& FileName() const { return fileName_; }
  const QString& Path() const { return path_; }

 private:
  QStringList readLines(bool* crlf) const;

  QString fileName_;
  QString path_;
};

}  // namespace kova::platform
