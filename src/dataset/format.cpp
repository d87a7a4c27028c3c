/*
 * Converts numbers and dates to the text a user sees and parses typed text back, under the given
 * regional settings. Number output goes through `toDecimal`, which uses a C formatted print to get
 * significant digits, then `roundTo`, which rounds those decimal digits half away from zero, then
 * `group` for thousands. The three number formatters differ in where the decimals come from and
 * how the sign and symbol are added. `parseNumber` strips marks, parentheses, a sign and the
 * currency symbol, checks the digit layout, and only then converts with `from_chars`. Dates go
 * through `Date::toYmd` and `Date::fromYmd`: `formatDate` expands pattern letters, and `parseDate`
 * splits the text into three digit runs in the regional order.
 */
#include "dataset/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kova {
namespace {

// A value as decimal digits: 0.d1d2d3... × 10^(exp + 1), at most `precision` significant digits.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zeros; empty for zero
  int exp = 0;         // decimal exponent of the first digit
};

// The print rounds to `precision` significant digits. The digits before 'e' become `digits`, with
// the '.' skipped and trailing zeros dropped. For 1234.5 this gives digits "12345" and exp 3. Zero
// returns empty digits and exp 0.
Decimal toDecimal(double value, int precision) {
  Decimal d;
  d.negative = std::signbit(value);
  if (value == 0) return d;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
  // buf: d.ddddde[+-]xx
  const char* e = std::strchr(buf, 'e');
  d.exp = std::atoi(e + 1);
  for (const char* p = buf; p < e; ++p)
    if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Rounds half away from zero to `decimals` places; returns the integer digits (possibly empty for
// values below 1) and exactly `decimals` fraction digits.
void roundTo(const Decimal& d, int decimals, std::string& integerPart, std::string& fraction) {
  integerPart.clear();
  // The outputs are reset each call, and the fraction starts as all zeros so positions without a
  // digit read 0.
  fraction.assign(static_cast<size_t>(decimals), '0');
  if (d.digits.empty()) return;
  // Position of each digit relative to the decimal point: digit i has weight 10^(exp - i).
  const int kept = d.exp + 1 + decimals;  // digits that survive
  // Below 10^-(decimals+1) the value rounds to zero, which is the preset output.
  if (kept < 0) return;
  std::string digits = d.digits;
  int exp = d.exp;
  if (kept < static_cast<int>(digits.size())) {
    // Half away from zero on the magnitude, decided by the first dropped digit. Nines carry: 1.995
    // to 2 places gives "199", then "200" (2.00). 0.999 becomes "00" with a '1' inserted and exp
    // raised, giving 1.00.
    bool up = digits[static_cast<size_t>(kept)] >= '5';
    digits.resize(static_cast<size_t>(kept));
    if (up) {
      int i = kept - 1;
      while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
      if (i < 0) {
        digits.insert(digits.begin(), '1');
        ++exp;
      } else {
        ++digits[static_cast<size_t>(i)];
      }
    }
  }
  // The integer string is sized when its first digit is placed, so lower places nobody fills stay
  // '0'. For 1200 (digits "12", exp 3) it is sized "0000" and becomes "1200".
  for (size_t i = 0; i < digits.size(); ++i) {
    int weight = exp - static_cast<int>(i);
    if (weight >= 0) {
      if (integerPart.empty()) integerPart.assign(static_cast<size_t>(weight + 1), '0');
      integerPart[integerPart.size() - 1 - static_cast<size_t>(weight)] = digits[i];
    } else if (-weight <= decimals) {
      fraction[static_cast<size_t>(-weight - 1)] = digits[i];
    }
  }
  // An integer part that starts below the first digit (values of 10 and more with trailing zeros
  // already placed) is complete; for values below 1 it stays empty.
  while (integerPart.size() > 1 && integerPart[0] == '0') integerPart.erase(0, 1);
}

// A separator goes before each position where the count of remaining digits is a multiple of
// three: "1234567" becomes "1,234,567".
std::string group(const std::string& integerPart, const std::string& separator) {
  std::string out;
  const size_t n = integerPart.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += separator;
    out.push_back(integerPart[i]);
  }
  return out;
}

// True for the empty string too.
bool allZero(const std::string& s) { return s.find_first_not_of('0') == std::string::npos; }

// Up to 15 significant digits, switching to exponent form for very large or small values, in upper
// case (E, INF, NAN). The '.' becomes the regional decimal separator.
std::string general(double value, const RegionalSettings& rs) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", value);
  std::string s(buf);
  const size_t point = s.find('.');
  if (point != std::string::npos) s.replace(point, 1, rs.decimalSeparator);
  return s;
}

int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap years. `month` must be 1..12 because it indexes the table.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

// The month range is checked before `daysInMonth`, and `&&` stops early, so the table is never
// indexed out of range.
bool validYmd(int y, int m, int d) { return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m); }

}  // namespace

// Only the first ';' section is used. For "##,##0.0#" the integer part has thousands on and
// minInteger 1. After the point, maxDecimals is 2 and minDecimals is 1. 1234.567 gives "1,234.57",
// 1234.5 gives "1,234.5", and 0 gives "0.0".
std::string formatFloat(const std::string& format, double value, const RegionalSettings& rs) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e18) return general(value, rs);
  std::string section = format.substr(0, format.find(';'));
  const size_t point = section.find('.');
  const std::string before = section.substr(0, point);
  const std::string after = point == std::string::npos ? std::string() : section.substr(point + 1);
  const bool thousands = before.find(',') != std::string::npos;
  int minInteger = 0, maxDecimals = 0, minDecimals = 0;
  // Leading '0's count from the first one to the point.
  size_t firstZero = before.find('0');
  if (firstZero != std::string::npos)
    for (size_t i = firstZero; i < before.size(); ++i)
      if (before[i] == '0' || before[i] == '#') ++minInteger;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == '0' || after[i] == '#') {
      ++maxDecimals;
      if (after[i] == '0') minDecimals = maxDecimals;
    }
  }
  std::string integerPart, fraction;
  // 18 significant digits, matching the 1e18 cutoff above.
  roundTo(toDecimal(value, 18), maxDecimals, integerPart, fraction);
  while (static_cast<int>(fraction.size()) > minDecimals && fraction.back() == '0') fraction.pop_back();
  // A zero integer part is dropped, so "#.##" gives ".5". A '0' placeholder then pads it back.
  if (allZero(integerPart)) integerPart.clear();
  while (static_cast<int>(integerPart.size()) < minInteger) integerPart.insert(integerPart.begin(), '0');
  std::string out = thousands ? group(integerPart, rs.thousandSeparator) : integerPart;
  if (!fraction.empty()) out += rs.decimalSeparator + fraction;
  const bool zero = allZero(integerPart) && allZero(fraction);
  // The minus sign is added only when a nonzero digit is shown, so -0.001 under "0.00" gives
  // "0.00".
  if (value < 0 && !zero) out.insert(out.begin(), '-');
  return out;
}

std::string formatCurrency(double value, const RegionalSettings& rs) {
  // Every finite amount, however large, keeps the currency format.
  if (!std::isfinite(value)) return general(value, rs);
  std::string integerPart, fraction;
  // 15 significant digits. An amount that rounds below 1 still shows "0".
  Decimal d = toDecimal(value, 15);
  roundTo(d, rs.currencyDecimals, integerPart, fraction);
  if (integerPart.empty()) integerPart = "0";
  std::string n = group(integerPart, rs.thousandSeparator);
  if (!fraction.empty()) n += rs.decimalSeparator + fraction;
  const std::string& c = rs.currencySymbol;
  // An amount that rounds to zero takes the positive layout.
  const bool negative = value < 0 && !(allZero(integerPart) && allZero(fraction));
  if (!negative) {
    // Layout codes 1-3 are listed, and any other code puts the symbol straight before the amount.
    // With "$", "," grouping and 2 decimals, 1234.5 gives "$1,234.50".
    switch (rs.currencyFormat) {
      case 1: return n + c;
      case 2: return c + " " + n;
      case 3: return n + " " + c;
      default: return c + n;
    }
  }
  // With code 1, -1234.5 gives "-$1,234.50". Any unlisted code gives "($1,234.50)".
  switch (rs.negativeCurrencyFormat) {
    case 1: return "-" + c + n;
    case 2: return c + "-" + n;
    case 3: return c + n + "-";
    case 4: return "(" + n + c + ")";
    case 5: return "-" + n + c;
    case 6: return n + "-" + c;
    case 7: return n + c + "-";
    case 8: return "-" + n + " " + c;
    case 9: return "-" + c + " " + n;
    case 10: return n + " " + c + "-";
    case 11: return c + " " + n + "-";
    case 12: return c + " -" + n;
    case 13: return n + "- " + c;
    case 14: return "(" + c + " " + n + ")";
    case 15: return "(" + n + " " + c + ")";
    default: return "(" + c + n + ")";
  }
}

// With 2 decimals, 3.14159 gives "3.14". With 0 decimals the fraction is empty and no separator is
// written.
std::string formatFixed(double value, int decimals, const RegionalSettings& rs) {
  if (!std::isfinite(value)) return general(value, rs);
  std::string integerPart, fraction;
  roundTo(toDecimal(value, 15), decimals, integerPart, fraction);
  if (integerPart.empty()) integerPart = "0";
  std::string out = integerPart;
  if (!fraction.empty()) out += rs.decimalSeparator + fraction;
  if (value < 0 && !(allZero(integerPart) && allZero(fraction))) out.insert(out.begin(), '-');
  return out;
}

std::string formatShortest(double value) {
  char buf[64];
  // `to_chars` without a format gives the shortest text that reads back as the same double.
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

namespace {

// An empty pattern never matches, so an empty currency symbol or separator is never stripped or
// taken.
bool startsWith(std::string_view s, std::string_view p) { return !p.empty() && s.substr(0, p.size()) == p; }
bool endsWith(std::string_view s, std::string_view p) {
  return !p.empty() && s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// Blanks: the space and the no-break spaces that regional formats put between digits and symbols.
constexpr std::string_view kBlanks[] = {" ", "\xC2\xA0", "\xE2\x80\xAF"};

bool isBlankSeparator(std::string_view sep) {
  for (std::string_view b : kBlanks)
    if (sep == b) return true;
  return false;
}

// Repeats until no blank is left at either end, so mixed runs of different blanks are removed.
void trimBlanks(std::string_view& s) {
  for (bool again = true; again;) {
    again = false;
    for (std::string_view b : kBlanks) {
      if (startsWith(s, b)) s.remove_prefix(b.size()), again = true;
      if (endsWith(s, b)) s.remove_suffix(b.size()), again = true;
    }
  }
}

// The length of a thousands separator at the start of `s`, 0 for none.  Where the regional
// separator is a blank, any of the blanks counts: a user cannot tell them apart.
size_t separatorAt(std::string_view s, const std::string& sep) {
  // An empty thousands separator means no grouping is accepted.
  if (sep.empty()) return 0;
  if (isBlankSeparator(sep)) {
    for (std::string_view b : kBlanks)
      if (startsWith(s, b)) return b.size();
    return 0;
  }
  return startsWith(s, sep) ? sep.size() : 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> parseNumber(const std::string& text, const RegionalSettings& rs) {
  // Some regional formats write the minus sign U+2212, or put a direction mark before the sign.
  std::string cleaned = text;
  // These marks are deleted wherever they occur, not only at the ends.
  for (const char* mark : {"\xE2\x80\x8E", "\xE2\x80\x8F", "\xD8\x9C"})
    for (size_t at; (at = cleaned.find(mark)) != std::string::npos;) cleaned.erase(at, std::strlen(mark));
  for (size_t at; (at = cleaned.find("\xE2\x88\x92")) != std::string::npos;) cleaned.replace(at, 3, "-");
  std::string_view s = cleaned;
  trimBlanks(s);
  bool negative = false;
  // Parentheses mean negative, and they also count as the sign, so "(-5)" is rejected later.
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    negative = true;
    s = s.substr(1, s.size() - 2);
    trimBlanks(s);
  }
  // A sign and the currency symbol, each at most once, before or after the amount.
  bool symbolSeen = false, signSeen = negative;
  // Stripping repeats until nothing changes, so "-$5", "$-5" and "5$-" are all accepted, each part
  // at most once. A symbol at both ends removes only the leading one, and the trailing one then
  // fails the layout check.
  for (bool again = true; again;) {
    again = false;
    if (!symbolSeen && (startsWith(s, rs.currencySymbol) || endsWith(s, rs.currencySymbol))) {
      if (startsWith(s, rs.currencySymbol)) s.remove_prefix(rs.currencySymbol.size());
      else s.remove_suffix(rs.currencySymbol.size());
      symbolSeen = again = true;
    }
    if (!signSeen && !s.empty() && (s.front() == '-' || s.front() == '+')) {
      negative = s.front() == '-';
      s.remove_prefix(1);
      signSeen = again = true;
    } else if (!signSeen && !s.empty() && s.back() == '-') {
      negative = true;
      s.remove_suffix(1);
      signSeen = again = true;
    }
    trimBlanks(s);
  }
  // The amount: integer digits (grouped in threes or not at all), a fraction, an exponent.
  std::string plain;
  size_t i = 0;
  size_t group = 0;  // digits since the last separator
  bool grouped = false;
  // The first group may hold 1-3 digits and each later group exactly 3. "1,234,567" passes.
  // "1234,567" fails at the comma (group 4), and "12,34" fails after the loop. Ungrouped digits of
  // any length pass.
  while (i < s.size()) {
    if (isDigit(s[i])) {
      plain.push_back(s[i++]);
      ++group;
      continue;
    }
    const size_t sep = separatorAt(s.substr(i), rs.thousandSeparator);
    // When the thousands and decimal separators start the same way, the decimal separator wins.
    if (sep && !startsWith(s.substr(i), rs.decimalSeparator)) {
      if (group == 0 || group > 3 || (grouped && group != 3)) return std::nullopt;
      grouped = true;
      group = 0;
      i += sep;
      continue;
    }
    break;
  }
  if (grouped && group != 3) return std::nullopt;
  const bool integerDigits = !plain.empty();
  bool fractionDigits = false;
  // "5." and ".5" are accepted. A lone separator is rejected just below.
  if (startsWith(s.substr(i), rs.decimalSeparator)) {
    i += rs.decimalSeparator.size();
    plain.push_back('.');
    while (i < s.size() && isDigit(s[i])) plain.push_back(s[i++]), fractionDigits = true;
  }
  if (!integerDigits && !fractionDigits) return std::nullopt;
  // An 'e' must be followed by at least one digit, after an optional sign.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    plain.push_back('e');
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) plain.push_back(s[i++]);
    bool exponentDigits = false;
    while (i < s.size() && isDigit(s[i])) plain.push_back(s[i++]), exponentDigits = true;
    if (!exponentDigits) return std::nullopt;
  }
  // Any text left over rejects the whole input.
  if (i != s.size()) return std::nullopt;
  double v = 0;
  // `from_chars` always reads '.', whatever the process locale. A value out of range makes `ec`
  // nonzero and returns empty.
  auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  if (r.ec != std::errc() || r.ptr != plain.data() + plain.size()) return std::nullopt;
  // The sign is applied after conversion, so "-0" gives negative zero.
  return negative ? -v : v;
}

std::string formatDate(Date date, const RegionalSettings& rs) {
  int y, m, d;
  date.toYmd(y, m, d);
  const std::string& f = rs.shortDateFormat;
  std::string out;
  char buf[16];
  // Works on runs of one letter. y and yy give the last two digits of the year, three or more y's
  // give four digits. One M or d is unpadded and two are zero-padded. Three give the short month
  // or weekday name, four or more the long one. Other characters are copied as they are.
  for (size_t i = 0; i < f.size();) {
    const char c = f[i];
    size_t n = 0;
    while (i + n < f.size() && f[i + n] == c) ++n;
    if (c == '\'') {
      // Two or more quotes in a row output one quote and consume two, so longer runs are handled
      // pairwise.
      if (n >= 2) {  // '' is a quote
        out.push_back('\'');
        i += 2;
        continue;
      }
      // An unclosed quote takes the rest of the pattern as literal text.
      const size_t close = f.find('\'', i + 1);
      out += f.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      i = close == std::string::npos ? f.size() : close + 1;
      continue;
    }
    if (c == 'y') {
      std::snprintf(buf, sizeof buf, n >= 3 ? "%04d" : "%02d", n >= 3 ? y : y % 100);
      out += buf;
    } else if (c == 'M') {
      if (n >= 4) out += rs.longMonthNames[static_cast<size_t>(m - 1)];
      else if (n == 3) out += rs.shortMonthNames[static_cast<size_t>(m - 1)];
      else std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", m), out += buf;
    } else if (c == 'd') {
      // The name lists are indexed from Monday, since day 1 maps to index 0.
      const size_t weekday = static_cast<size_t>((date.day - 1) % 7);  // day 1, 0001-01-01, was a Monday
      if (n >= 4) out += rs.longDayNames[weekday];
      else if (n == 3) out += rs.shortDayNames[weekday];
      else std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", d), out += buf;
    } else {
      out.append(n, c);
    }
    i += n;
  }
  return out;
}

DateOrder dateOrderOf(const std::string& pattern) {
  // `find` returns npos for a missing letter, and npos is larger than any position. "yyyy-MM-dd"
  // gives YMD, "dd.MM.yyyy" gives DMY, and "M/d/yy" or a pattern without 'd' gives MDY.
  const size_t d = pattern.find('d'), m = pattern.find('M'), y = pattern.find('y');
  if (y < m && y < d) return DateOrder::YMD;
  if (d < m) return DateOrder::DMY;
  return DateOrder::MDY;
}

char dateSeparatorOf(const std::string& pattern) {
  bool quoted = false;
  bool afterField = false;
  // Returns the first ASCII character that is not a space, comes after a field letter and is
  // outside quotes. "dd.MM.yyyy" gives '.', and "d MMMM yyyy" finds none and gives '/'. Non-ASCII
  // bytes are skipped because a single char cannot hold them.
  for (char c : pattern) {
    if (c == '\'') quoted = !quoted;
    if (quoted || c == '\'') continue;
    if (c == 'd' || c == 'M' || c == 'y') afterField = true;
    else if (afterField && c != ' ' && static_cast<unsigned char>(c) < 0x80) return c;
  }
  return '/';
}

std::string formatDateForMask(Date date, const RegionalSettings& rs) {
  int y, m, d;
  date.toYmd(y, m, d);
  char buf[32];
  const char s = rs.dateSeparator;
  // The first two slots are two positions wide and padded with blanks, and the last is always two
  // digits. In DMY with '/', day 5, month 3 and a year ending 07 give " 5/ 3/07". In YMD the year
  // takes the blank-padded first slot and the day the zero-padded last.
  switch (rs.dateOrder) {
    case DateOrder::DMY: std::snprintf(buf, sizeof buf, "%2d%c%2d%c%02d", d, s, m, s, y % 100); break;
    case DateOrder::YMD: std::snprintf(buf, sizeof buf, "%2d%c%2d%c%02d", y % 100, s, m, s, d); break;
    case DateOrder::MDY: std::snprintf(buf, sizeof buf, "%2d%c%2d%c%02d", m, s, d, s, y % 100); break;
  }
  return buf;
}

std::optional<Date> parseDate(const std::string& text, const RegionalSettings& rs, int currentYear) {
  std::string parts[3];
  int count = 0;
  bool inPart = false;
  // Blanks and '_' are skipped without ending a part, so "1 2" reads as 12. A separator ends a
  // part; a separator at the start or right after another rejects. A trailing separator is
  // accepted.
  for (char c : text) {
    if (c == ' ' || c == '_') continue;
    if (c >= '0' && c <= '9') {
      if (!inPart) {
        if (count == 3) return std::nullopt;
        ++count;
        inPart = true;
      }
      parts[count - 1].push_back(c);
    } else if (c == '/' || c == '-' || c == '.' || c == rs.dateSeparator) {
      if (!inPart) return std::nullopt;
      inPart = false;
    } else {
      return std::nullopt;
    }
  }
  if (count != 3) return std::nullopt;
  for (auto& p : parts)
    if (p.size() > 4) return std::nullopt;
  int a = std::stoi(parts[0]), b = std::stoi(parts[1]), c = std::stoi(parts[2]);
  int y, m, d;
  size_t yearDigits;
  switch (rs.dateOrder) {
    case DateOrder::DMY: d = a, m = b, y = c, yearDigits = parts[2].size(); break;
    case DateOrder::YMD: y = a, m = b, d = c, yearDigits = parts[0].size(); break;
    default: m = a, d = b, y = c, yearDigits = parts[2].size(); break;
  }
  // Three- and four-digit years are used as typed. With currentYear 2030, last is 2050: "49" gives
  // 2049 and "51" gives 1951.
  if (yearDigits <= 2) {
    const int last = currentYear + 20;  // the window is last-99 .. last
    int candidate = (last / 100) * 100 + y;
    if (candidate > last) candidate -= 100;
    y = candidate;
  }
  // Rejects month 13, day 31 in a 30-day month, February 29 outside leap years and year 0.
  if (!validYmd(y, m, d)) return std::nullopt;
  return Date::fromYmd(y, m, d);
}

std::string isoDate(Date date) {
  int y, m, d;
  date.toYmd(y, m, d);
  // Years outside 0..9999 take the formatted print, which can widen the year or add a sign.
  if (y < 0 || y > 9999) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
  }
  // The usual case, without the cost of a formatted print (dump and export write a date a row).
  char buf[10] = {static_cast<char>('0' + y / 1000), static_cast<char>('0' + y / 100 % 10),
                  static_cast<char>('0' + y / 10 % 10), static_cast<char>('0' + y % 10), '-',
                  static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10), '-',
                  static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10)};
  return std::string(buf, sizeof buf);
}

std::optional<Date> parseIsoDate(const std::string& text) {
  // Exactly 10 characters with '-' at fixed places. Each other position must be a digit, so `stoi`
  // cannot fail.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(5, 2)), d = std::stoi(text.substr(8, 2));
  if (!validYmd(y, m, d)) return std::nullopt;
  return Date::fromYmd(y, m, d);
}

}  // namespace kova
