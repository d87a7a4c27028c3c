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

// Copies `source` to `destination` byte for byte in 8192-byte chunks.  The destination name is
// kept to its first 79 characters.  While the copy runs the source holds a shared lock, so a
// program that holds it locked for writing makes the open fail.  The bytes go to a temporary
// file beside the destination that replaces it only when complete and flushed: a failed copy
// leaves the destination as it was and no partial file behind.
void CopyFile(const std::string& source, const std::string& destination);

// True only for an existing ordinary file (a directory counts as absent).
bool fileExists(const std::string& path);

}  // namespace kova
