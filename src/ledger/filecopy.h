// Copying a file whole, the way new fund tables are made from their templates.
#pragma once

#include <stdexcept>
#include <string>

namespace kova {

// A file-system failure; the message names the file.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Cannot open file %s": the source could not be opened (missing, unreadable, or locked for
// writing by another program).
class FileOpenError : public FileError {
 public:
  using FileError::FileError;
};

// "Cannot create file %s": the destination could not be created.
class FileCreateError : public FileError {
 public:
  using FileError::FileError;
};

// Reading the source or writing the destination failed part-way ("Cannot read file %s",
// "Cannot write file %s").
class FileIoError : public FileError {
 public:
  using FileError::FileError;
};

// A file written under a temporary name beside `destination` that replaces the destination only
// at commit(), once its bytes are on disk.  Destroyed without commit(), it removes the temporary
// file and leaves the destination as it was.
//
// The temporary name is ".<name>.kova-tmp-XXXXXX" in the destination's folder.  Creating one first
// removes files of exactly that pattern for the same destination that a stopped program left
// behind: ordinary files of this user, untouched for kStaleTemporaryMinutes.
class ReplacingFile {
 public:
  static constexpr int kStaleTemporaryMinutes = 15;

  // Throws FileCreateError "Cannot create file %s" (the destination's name) when the temporary
  // file cannot be made.  The new file gets the permissions of the file it replaces, or those an
  // ordinary create would give.
  explicit ReplacingFile(const std::string& destination);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The temporary file's descriptor, open for writing.
  int fd() const { return fd_; }
  const std::string& temporaryPath() const { return temp_; }
  // Flushes the file to disk, renames it over the destination and flushes the folder.  Throws
  // FileIoError "Cannot write file %s" or FileCreateError "Cannot create file %s"; errorNumber()
  // then gives the system's reason.
  void commit();
  int errorNumber() const { return error_; }

 private:
  std::string destination_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
};

// Removes what ReplacingFile leaves for `destination` when a program stops before it finishes
// (see there); returns how many files it removed.
int removeStaleTemporaries(const std::string& destination, int olderThanMinutes);

// Copies `source` to `destination` byte for byte in 8192-byte chunks.  The destination name is
// kept to its first 79 characters.  While the copy runs the source holds a shared lock, so a
// program that holds it locked for writing makes the open fail.  The bytes go to a ReplacingFile:
// a failed copy leaves the destination as it was and no partial file behind.
void CopyFile(const std::string& source, const std::string& destination);

// True only for an existing ordinary file (a directory counts as absent).
bool fileExists(const std::string& path);

}  // namespace kova
