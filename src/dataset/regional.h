// The regional settings that govern how dates and money are shown and read.  A plain struct: the
// Qt layer fills it from the system locale at start-up; tests fix the settings they need.
#pragma once

#include <array>
#include <string>

namespace kova {

enum class DateOrder { MDY, DMY, YMD };

struct RegionalSettings {
  // The order and separator of the day, month and year slots of a date typed through an edit
  // mask (derived from the short date format; see dateOrderOf, dateSeparatorOf).
  DateOrder dateOrder = DateOrder::MDY;
  char dateSeparator = '/';
  // A date pattern as Qt writes them: d, dd, M, MM, yy, yyyy; ddd and dddd for day names, MMM
  // and MMMM for month names; text in single quotes ('' is a quote) and any other character
  // copied as it is.
  std::string shortDateFormat = "M/d/yyyy";
  std::array<std::string, 12> shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                "July",    "August",   "September", "October", "November", "December"};
  std::array<std::string, 7> shortDayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  std::array<std::string, 7> longDayNames = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  std::string currencySymbol = "$";
  // Placement codes, with "$" the symbol and "1" the amount: positive 0 "$1", 1 "1$", 2 "$ 1",
  // 3 "1 $"; negative 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-",
  // 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
  int currencyFormat = 0;
  int negativeCurrencyFormat = 0;
  int currencyDecimals = 2;
  // UTF-8; French and Swiss settings group thousands with a character of more than one byte.
  std::string thousandSeparator = ",";
  std::string decimalSeparator = ".";

  static RegionalSettings unitedStates() { return RegionalSettings{}; }
};

// The settings in force for the whole program (United States until someone sets others).
const RegionalSettings& regionalSettings();
void setRegionalSettings(const RegionalSettings& settings);

}  // namespace kova
