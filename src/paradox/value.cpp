/*
 * Implements the type letters, the conversion between calendar dates and day numbers, and the
 * typed access, equality and description of a Value. Each accessor checks which alternative the
 * variant holds and otherwise throws ValueError through wrongKind. debugString and operator==
 * switch on kind() before calling an accessor, so neither reaches the throwing path.
 */
#include "paradox/value.h"

#include <charconv>
#include <cstring>

#include "paradox/error.h"

namespace px {

const char* fieldTypeLetter(FieldType type) {
  switch (type) {
    case FieldType::Alpha: return "A";
    case FieldType::Date: return "D";
    case FieldType::Short: return "S";
    case FieldType::Long: return "I";
    case FieldType::Money: return "$";
    case FieldType::Number: return "N";
    case FieldType::Logical: return "L";
    case FieldType::Memo: return "M";
    case FieldType::Blob: return "B";
    case FieldType::FormattedMemo: return "F";
    case FieldType::Ole: return "O";
    case FieldType::Graphic: return "G";
    case FieldType::Time: return "T";
    case FieldType::Timestamp: return "@";
    case FieldType::AutoIncrement: return "+";
    case FieldType::Bcd: return "#";
    case FieldType::Bytes: return "Y";
  }
  // Reached only for a byte that matches no enumerator, such as a type code read from a file.
  return "?";
}

// Day numbers follow the proleptic Gregorian calendar with 0001-01-01 as day 1 (the days-from-civil
// algorithm, shifted so that the era starts in March).
Date Date::fromYmd(int year, int month, int day) {
  // January and February count as months 13 and 14 of the year before, so each year runs March to
  // February and the leap day falls last. For 0001-01-01, y is 0, doy is 306 and fromEpoch is
  // -719162, which the final +719163 turns into day 1.
  const int y = year - (month <= 2);
  // Rounds toward minus infinity for negative years, so each 400-year era starts on a multiple of
  // 400.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Days since 1 March: March gives 0 and January (month 10 of the shifted year) gives 306.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t fromEpoch = static_cast<int64_t>(era) * 146097 + doe - 719468;  // days from 1970-01-01
  return Date{static_cast<int32_t>(fromEpoch + 719163)};
}

void Date::toYmd(int& year, int& month, int& dayOfMonth) const {
  // Undoes fromYmd's shift, giving days since 1 March of year 0. Day 1 gives z 306, mp 10, so
  // month 1, day 1 and year 0 + 1 = 1.
  const int64_t z = static_cast<int64_t>(day) - 719163 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The three subtractions take out the leap days of the era, so yoe lands in 0 to 399 even on the
  // era's last day.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  dayOfMonth = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Months January and February belong to the civil year after the shifted one.
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

namespace {
// Being [[noreturn]] lets each accessor end after this call without a return statement.
[[noreturn]] void wrongKind(const char* wanted, const Value& v) {
  throw ValueError(std::string("Value is not ") + wanted + ": " + v.debugString());
}
}  // namespace

const std::string& Value::asText() const {
  if (auto* p = std::get_if<Text>(&v_)) return p->s;
  wrongKind("a text", *this);
}
double Value::asNumber() const {
  if (auto* p = std::get_if<double>(&v_)) return *p;
  wrongKind("a number", *this);
}
int64_t Value::asInteger() const {
  if (auto* p = std::get_if<int64_t>(&v_)) return *p;
  wrongKind("an integer", *this);
}
bool Value::asLogical() const {
  if (auto* p = std::get_if<bool>(&v_)) return *p;
  wrongKind("a logical value", *this);
}
Date Value::asDate() const {
  if (auto* p = std::get_if<Date>(&v_)) return *p;
  wrongKind("a date", *this);
}
int32_t Value::asTime() const {
  if (auto* p = std::get_if<TimeOfDay>(&v_)) return p->ms;
  wrongKind("a time", *this);
}
double Value::asTimestamp() const {
  if (auto* p = std::get_if<Stamp>(&v_)) return p->ms;
  wrongKind("a timestamp", *this);
}
const std::string& Value::asBytes() const {
  if (auto* p = std::get_if<Raw>(&v_)) return p->s;
  wrongKind("binary data", *this);
}

// Any other kind, null included, is replaced by an empty text.
std::string& Value::textBuffer() {
  if (auto* p = std::get_if<Text>(&v_)) return p->s;
  return v_.emplace<Text>().s;
}

bool operator==(const Value& a, const Value& b) {
  // Different kinds never compare equal, so integer 1 differs from number 1.0; two nulls are
  // equal.
  if (a.v_.index() != b.v_.index()) return false;
  auto sameBits = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  switch (a.kind()) {
    case Value::Kind::Null: return true;
    case Value::Kind::Text: return a.asText() == b.asText();
    case Value::Kind::Number: return sameBits(a.asNumber(), b.asNumber());
    case Value::Kind::Integer: return a.asInteger() == b.asInteger();
    case Value::Kind::Logical: return a.asLogical() == b.asLogical();
    case Value::Kind::Date: return a.asDate() == b.asDate();
    case Value::Kind::Time: return a.asTime() == b.asTime();
    case Value::Kind::Timestamp: return sameBits(a.asTimestamp(), b.asTimestamp());
    case Value::Kind::Bytes: return a.asBytes() == b.asBytes();
  }
  return false;
}

// Text is quoted as it stands, without escaping; to_chars gives the shortest form that reads back
// as the same double.
std::string Value::debugString() const {
  auto num = [](double d) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
  };
  switch (kind()) {
    case Kind::Null: return "null";
    case Kind::Text: return "\"" + asText() + "\"";
    case Kind::Number: return num(asNumber());
    case Kind::Integer: return std::to_string(asInteger());
    case Kind::Logical: return asLogical() ? "true" : "false";
    case Kind::Date: {
      int y, m, d;
      asDate().toYmd(y, m, d);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
      return buf;
    }
    case Kind::Time: return "time " + std::to_string(asTime()) + " ms";
    case Kind::Timestamp: return "timestamp " + num(asTimestamp()) + " ms";
    case Kind::Bytes: return std::to_string(asBytes().size()) + " bytes";
  }
  return "?";
}

}  // namespace px
