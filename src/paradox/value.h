// Field values of a Paradox table.  A Value is empty (null) or holds exactly one kind of datum;
// empty is distinct from 0, false and the empty text.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace px {

// Field type codes as stored in the table header.
enum class FieldType : uint8_t {
  Alpha = 0x01,
  Date = 0x02,
  Short = 0x03,
  Long = 0x04,
  Money = 0x05,
  Number = 0x06,
  Logical = 0x09,
  Memo = 0x0C,
  Blob = 0x0D,
  FormattedMemo = 0x0E,
  Ole = 0x0F,
  Graphic = 0x10,
  Time = 0x14,
  Timestamp = 0x15,
  AutoIncrement = 0x16,
  Bcd = 0x17,
  Bytes = 0x18,
};

// The letter Paradox uses for a field type ("A", "$", "M", ...).
const char* fieldTypeLetter(FieldType type);

struct FieldDef {
  std::string name;  // UTF-8
  FieldType type;
  // Bytes the field takes in a record (for memo and blob fields, the leader plus 10).  For BCD
  // fields, the number of decimal places; the record holds 17 bytes.
  int size;
};

// Day number of a date: 0001-01-01 (proleptic Gregorian) is day 1.
struct Date {
  int32_t day = 0;
  static Date fromYmd(int year, int month, int day);
  void toYmd(int& year, int& month, int& day) const;
  friend bool operator==(Date a, Date b) { return a.day == b.day; }
};

class Value {
 public:
  enum class Kind { Null, Text, Number, Integer, Logical, Date, Time, Timestamp, Bytes };

  Value() = default;
  static Value text(std::string utf8) { return Value(Text{std::move(utf8)}); }
  static Value number(double v) { return Value(v); }
  static Value integer(int64_t v) { return Value(v); }
  static Value logical(bool v) { return Value(v); }
  static Value date(px::Date d) { return Value(d); }
  static Value date(int year, int month, int day) { return Value(px::Date::fromYmd(year, month, day)); }
  static Value time(int32_t millisecondsSinceMidnight) { return Value(TimeOfDay{millisecondsSinceMidnight}); }
  static Value timestamp(double millisecondsSinceDayZero) { return Value(Stamp{millisecondsSinceDayZero}); }
  static Value bytes(std::string raw) { return Value(Raw{std::move(raw)}); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNull() const { return kind() == Kind::Null; }

  // Typed access; each throws px::ValueError when the value holds another kind.
  const std::string& asText() const;
  double asNumber() const;
  int64_t asInteger() const;
  bool asLogical() const;
  px::Date asDate() const;
  int32_t asTime() const;
  double asTimestamp() const;
  const std::string& asBytes() const;

  // Make the value the number, date or logical value given (cheaper than assigning a new Value).
  void setNumber(double v) {
    if (auto* p = std::get_if<double>(&v_)) *p = v;
    else v_ = v;
  }

  void setDate(px::Date d) {
    if (auto* p = std::get_if<px::Date>(&v_)) *p = d;
    else v_ = d;
  }
  void setLogical(bool b) {
    if (auto* p = std::get_if<bool>(&v_)) *p = b;
    else v_ = b;
  }

  // Makes the value a text and returns its string to fill in place; the string keeps its capacity
  // when the value already held text.
  std::string& textBuffer();

  // Bitwise equality for numbers (so -0.0 differs from +0.0 and a NaN equals itself).
  friend bool operator==(const Value& a, const Value& b);

  // A short description for messages and test output.
  std::string debugString() const;

 private:
  struct Text { std::string s; };
  struct TimeOfDay { int32_t ms; };
  struct Stamp { double ms; };
  struct Raw { std::string s; };
  using Storage = std::variant<std::monostate, Text, double, int64_t, bool, px::Date, TimeOfDay, Stamp, Raw>;
  template <class T>
  explicit Value(T v) : v_(std::move(v)) {}
  Storage v_;
};

using Record = std::vector<Value>;

}  // namespace px
