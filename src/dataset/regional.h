// The regional settings that govern how dates and money are shown and read.  A plain struct: the
// Qt layer fills it from the system locale at start-up; tests fix United States settings.
#pragma once

#include <string>

namespace kova {

enum class DateOrder { MDY, DMY, YMD };

struct RegionalSettings {
  DateOrder dateOrder = DateOrder::MDY;
  char dateSeparator = '/';
  // Tokens: d, dd, M, MM, yy, yyyy; any other character is copied (the separator shows as '/').
  std::string shortDateFormat = "M/d/yyyy";
  std::string currencySymbol = "$";
  // Windows-style codes: positive 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"; negative 0 "($1)" to 15 "(1 $)".
  int currencyFormat = 0;
  int negativeCurrencyFormat = 0;
  int currencyDecimals = 2;
  char thousandSeparator = ',';
  char decimalSeparator = '.';

  static RegionalSettings unitedStates() { return RegionalSettings{}; }
};

// The settings in force for the whole program (United States until someone sets others).
const RegionalSettings& regionalSettings();
void setRegionalSettings(const RegionalSettings& settings);

}  // namespace kova
