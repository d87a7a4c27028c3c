// Comma-separated values as RFC 4180 describes them: fields quoted when they hold a comma, a
// quote or a line break, quotes doubled inside quotes, records ended by CRLF (LF accepted).
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kova::csv {

void writeRow(std::ostream& out, const std::vector<std::string>& fields);
// Appends one field (quoted when it must be) to a row being built in `out`.
void appendField(std::string& out, const std::string& field);

class Reader {
 public:
  explicit Reader(std::istream& in) : in_(in) {}
  // The next record, or none at the end.  `line` gets the 1-based line the record starts on.
  // Throws std::runtime_error for a quote left open.
  std::optional<std::vector<std::string>> next(size_t& line);

 private:
  std::istream& in_;
  size_t line_ = 1;
};

}  // namespace kova::csv
