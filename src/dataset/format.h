// Turning numbers and dates into the text a user sees, and typed text back into values, under the
// regional settings.
#pragma once

#include <optional>
#include <string>

#include "dataset/regional.h"
#include "dataset/value.h"

namespace kova {

// A number through a display format of '#' (optional digit), '0' (required digit), ',' (group
// thousands) and '.' (decimal point).  Digits the value does not need are not shown, so 0 under
// "#.##" is the empty text and 0.5 is ".5".  Values needing more than 18 digits fall back to the
// general format.
std::string formatFloat(const std::string& format, double value, const RegionalSettings& rs);

// Money in the regional currency format, rounded to the currency decimals (15 significant digits
// at most).
std::string formatCurrency(double value, const RegionalSettings& rs);

// Fixed point with `decimals` decimals and no grouping, as money is edited.
std::string formatFixed(double value, int decimals, const RegionalSettings& rs);

// The shortest text that reads back as the same double ("-0" for negative zero).
std::string formatShortest(double value);

// Reads a number: blanks around it, an optional sign, digits, the decimal separator and an optional
// exponent.  The thousands separator is taken only where it groups the integer digits in threes
// ("1,234,567"); a currency symbol only before or after the amount; parentheses or a sign before
// or after the amount mean a negative one (the minus sign U+2212 too).  Empty optional for anything
// else.
std::optional<double> parseNumber(const std::string& text, const RegionalSettings& rs);

// A date in the short date format (a Qt date pattern).
std::string formatDate(Date date, const RegionalSettings& rs);

// The date as the edit mask "!99/99/00" shows it: two-position day and month slots in the
// regional order (blank-padded on the left) and a two-digit year.
std::string formatDateForMask(Date date, const RegionalSettings& rs);

// Reads a date typed in the regional order with any of '/', '-', '.' or the regional separator
// between the parts; mask placeholders '_' and blanks are ignored.  A year of one or two digits
// is placed in the hundred years that end 20 years after `currentYear`.
std::optional<Date> parseDate(const std::string& text, const RegionalSettings& rs, int currentYear);

// The order of the day, month and year in a date pattern, and the first character between them
// ('/' when there is none).
DateOrder dateOrderOf(const std::string& pattern);
char dateSeparatorOf(const std::string& pattern);

// ISO "YYYY-MM-DD" and back.
std::string isoDate(Date date);
std::optional<Date> parseIsoDate(const std::string& text);

}  // namespace kova
