// How kova-ledger spells stored values in its JSON and CSV output, and reads the CSV spelling
// back, so that every value a table can hold comes back from export and import unchanged.
//
//   number  the shortest text that reads back as the same double ("-0" for negative zero);
//           "Infinity", "-Infinity" and "NaN" for what has no decimal spelling (in JSON, as
//           strings).  A table cannot store NaN, so import refuses it.
//   date    YYYY-MM-DD for the years 1 to 9999; any other day as "day:N", its day number
//           (0001-01-01 is day 1).
//   empty   an empty CSV field; null in JSON.
#pragma once

#include <optional>
#include <string>

#include "dataset/value.h"

namespace kova::spelling {

std::string number(double value);
void appendNumber(std::string& to, double value);  // number(value), appended to `to`
std::string date(kova::Date date);

// Empty optional when the text is no such spelling.
std::optional<double> readNumber(const std::string& text);
std::optional<kova::Date> readDate(const std::string& text);

// `text` in single quotes for a message: control characters and NUL escaped (\n, \0, \x1b), and
// cut after `maxCharacters` characters with "..." so that a huge input does not flood the screen.
std::string quoted(const std::string& text, size_t maxCharacters = 80);

}  // namespace kova::spelling
