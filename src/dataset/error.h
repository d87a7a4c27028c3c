// Errors of the table store.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace kova {

// A refused table store operation; the message says why.
class DatasetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that a field cannot take (not a number, not a date, not one of the boolean texts).
class ConvertError : public DatasetError {
 public:
  using DatasetError::DatasetError;
};

// True when `e` says that the table's files could not be read or written (permission, disk full,
// file-size limit, I/O): a failure of the storage rather than of a value or an operation.
bool isStorageError(const std::exception& e);
// A value that a field cannot take, found before anything was written.  The message is
// "Field '<name>': <reason>".
class FieldValueError : public ConvertError {
 public:
  FieldValueError(const std::string& field, const std::string& reason)
      : ConvertError("Field '" + field + "': " + reason), field_(field), reason_(reason) {}
  const std::string& field() const { return field_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string field_;
  std::string reason_;
};

}  // namespace kova
