// Errors raised by the table engine.  Every failure is an exception carrying a message that says
// what went wrong and, where there is one, which file.
#pragma once

#include <stdexcept>
#include <string>

namespace px {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The file is not a table we can read: truncated, corrupt, cyclic or foreign.
class CorruptError : public Error {
 public:
  using Error::Error;
};

// Another program holds the table's lock.
class LockedError : public Error {
 public:
  using Error::Error;
};

// A change was asked of a table that can only be read (opened read-only, keyed, encrypted, or
// holding fields of types the engine cannot write).
class ReadOnlyError : public Error {
 public:
  using Error::Error;
};

// A value that the field cannot hold: too long, of the wrong kind, out of range, or a character
// the table's code page lacks.  Nothing was changed.
class ValueError : public Error {
 public:
  using Error::Error;
};

// Reading or writing the file failed (disk full, permission, I/O).  The change in progress was
// undone on disk.
class IoError : public Error {
 public:
  using Error::Error;
};

}  // namespace px
