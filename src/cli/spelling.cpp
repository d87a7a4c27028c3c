#include "cli/spelling.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <cmath>
#include <cstdio>

#include "dataset/format.h"

namespace kova::spelling {
namespace {

constexpr const char* kDayMark = "day:";

}  // namespace

// The fewest significant digits that read back to the same double, written in plain decimals
// for magnitudes from 1e-7 up to 1e21 and in exponent form outside them, as JSON readers and
// spreadsheets expect.  Never more digits than the fewest: a large integral value is padded with
// zeros, not with the digits of its exact binary value.
void appendNumber(std::string& to, double value) {
  if (std::isnan(value)) {
    to += "NaN";
    return;
  }
  if (std::isinf(value)) {
    to += value > 0 ? "Infinity" : "-Infinity";
    return;
  }
  if (value == 0) {
    to += std::signbit(value) ? "-0" : "0";
    return;
  }
  char sci[40];
  const char* end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
  const char* p = sci;
  char out[48];
  char* o = out;
  if (*p == '-') *o++ = *p++;
  char digits[20];
  int k = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[k++] = *p;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  const int n = exponent + 1;  // the decimal point stands after n digits
  auto put = [&](const char* from, int count) {
    std::memcpy(o, from, static_cast<size_t>(count));
    o += count;
  };
  if (k <= n && n <= 21) {
    put(digits, k);
    std::memset(o, '0', static_cast<size_t>(n - k));
    o += n - k;
  } else if (0 < n && n <= 21) {
    put(digits, n);
    *o++ = '.';
    put(digits + n, k - n);
  } else if (-6 < n && n <= 0) {
    put("0.", 2);
    std::memset(o, '0', static_cast<size_t>(-n));
    o += -n;
    put(digits, k);
  } else {
    *o++ = digits[0];
    if (k > 1) {
      *o++ = '.';
      put(digits + 1, k - 1);
    }
    *o++ = 'e';
    *o++ = n - 1 < 0 ? '-' : '+';
    o = std::to_chars(o, out + sizeof out, std::abs(n - 1)).ptr;
  }
  to.append(out, o);
}

std::string number(double value) {
  std::string s;
  appendNumber(s, value);
  return s;
}

std::string date(kova::Date d) {
  int y, m, day;
  d.toYmd(y, m, day);
  if (y >= 1 && y <= 9999) return isoDate(d);
  return kDayMark + std::to_string(d.day);
}

std::optional<double> readNumber(const std::string& text) {
  if (text == "Infinity") return HUGE_VAL;
  if (text == "-Infinity") return -HUGE_VAL;
  if (text == "NaN") return NAN;
  // Only digits, sign, point and exponent: from_chars alone would also take "inf" and "nan".
  if (text.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<kova::Date> readDate(const std::string& text) {
  if (text.rfind(kDayMark, 0) == 0) {
    const char* begin = text.data() + std::char_traits<char>::length(kDayMark);
    const char* end = text.data() + text.size();
    int32_t day = 0;
    auto r = std::from_chars(begin, end, day);
    if (begin == end || r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return kova::Date{day};
  }
  return parseIsoDate(text);
}

std::string quoted(const std::string& text, size_t maxCharacters) {
  std::string out = "'";
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool startsCharacter = (c & 0xC0) != 0x80;
    if (startsCharacter && characters++ == maxCharacters) {
      out += "...";
      break;
    }
    switch (c) {
      case '\0': out += "\\0"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "'";
}

}  // namespace kova::spelling
