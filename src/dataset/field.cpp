/*
 * Reads and writes one column of the owning Table's records and converts between stored values and
 * text. Reads come from the table's active record, or from a displayed row through `rowValues`, at
 * the index in `column_`; an unbound field (`column_` below 0) reads as the shared null value.
 * Writes go through `Table::setFieldValue` or `Table::setFieldNumber`. The conversions pick a
 * branch by the field's kind and use the format functions under `regionalSettings()`. `setText`
 * parses first and throws before any write when the text does not fit.
 */
#include "dataset/field.h"

#include <ctime>

#include "dataset/format.h"
#include "dataset/table.h"

namespace kova {
namespace {

// One static empty value, so the reference returned for an inactive table or an unbound field
// stays valid.
const Value& nullValue() {
  static const Value v;
  return v;
}

// Only ASCII A-Z are changed; every other byte, including UTF-8 bytes, stays as it is.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Splits at the first ';': "Yes;No" gives "Yes" and "No". Text without a ';' leaves the false text
// empty, and no typed text can then match it.
void booleanTexts(const FieldSpec& definition, std::string& trueText, std::string& falseText) {
  const std::string& dv = definition.displayValues;
  if (dv.empty()) {
    trueText = "True";
    falseText = "False";
    return;
  }
  const size_t semi = dv.find(';');
  trueText = dv.substr(0, semi);
  falseText = semi == std::string::npos ? std::string() : dv.substr(semi + 1);
}

int currentYear() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // The local calendar year, used as the pivot for one- and two-digit years.
  localtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx) and cuts at the lead byte of
// the character after the limit, so a character is never split. For "héllo" and count 2, 'l' is
// reached with chars == 2, giving "hé" (3 bytes).
std::string truncateCharacters(const std::string& text, int count) {
  int chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == count) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}


// Kinds that are not numbers read as 0 here, so a currency or float field holding text shows 0
// formatted.
double numberOf(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Number: return v.asNumber();
    case Value::Kind::Integer: return static_cast<double>(v.asInteger());
    default: return 0;
  }
}

// Ignores the display settings: a Logical value is always "True" or "False", and dates use the
// regional short format.
std::string plainText(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return {};
    case Value::Kind::Text: return v.asText();
    case Value::Kind::Number: return formatShortest(v.asNumber());
    case Value::Kind::Integer: return std::to_string(v.asInteger());
    case Value::Kind::Logical: return v.asLogical() ? "True" : "False";
    case Value::Kind::Date: return formatDate(v.asDate(), regionalSettings());
    default: return v.debugString();
  }
}

}  // namespace

const Value& Field::value() const {
  if (!table_->active() || column_ < 0) return nullValue();
  return table_->activeRecord()[static_cast<size_t>(column_)];
}

const Value& Field::valueAt(uint32_t row) const {
  const Record& r = table_->rowValues(row);
  if (column_ < 0) return nullValue();
  return r[static_cast<size_t>(column_)];
}

bool Field::isNull() const { return value().isNull(); }

// Empty reads 0. Text, Logical and Date values throw instead of converting.
double Field::asFloat() const {
  const Value& v = value();
  switch (v.kind()) {
    case Value::Kind::Null: return 0;
    case Value::Kind::Number: return v.asNumber();
    case Value::Kind::Integer: return static_cast<double>(v.asInteger());
    default: throw DatasetError("Field '" + name() + "' cannot be read as a number");
  }
}

bool Field::asBoolean() const {
  const Value& v = value();
  if (v.isNull()) return false;
  if (v.kind() == Value::Kind::Logical) return v.asLogical();
  throw DatasetError("Field '" + name() + "' cannot be read as a boolean");
}

Date Field::asDate() const {
  const Value& v = value();
  if (v.isNull()) return Date{};
  if (v.kind() == Value::Kind::Date) return v.asDate();
  throw DatasetError("Field '" + name() + "' cannot be read as a date");
}

std::string Field::asString() const { return plainText(value()); }

// A Boolean field holding a non-Logical value falls back to plain text. A Float field without a
// format shows up to 14 optional decimals with no grouping.
std::string Field::displayTextOf(const Value& v) const {
  if (v.isNull()) return {};
  const RegionalSettings& rs = regionalSettings();
  switch (spec_.kind) {
    case FieldKind::Boolean: {
      if (v.kind() != Value::Kind::Logical) return plainText(v);
      std::string t, f;
      booleanTexts(spec_, t, f);
      return v.asLogical() ? t : f;
    }
    case FieldKind::Currency: return formatCurrency(numberOf(v), rs);
    case FieldKind::Float:
      if (spec_.displayFormat.empty()) return formatFloat("0.##############", numberOf(v), rs);
      return formatFloat(spec_.displayFormat, numberOf(v), rs);
    default: return plainText(v);
  }
}

// Edit text is built so that `setText` reads it back: dates in the mask layout when a mask is set,
// and money as plain fixed decimals with no symbol or grouping.
std::string Field::editTextOf(const Value& v) const {
  if (v.isNull()) return {};
  const RegionalSettings& rs = regionalSettings();
  switch (spec_.kind) {
    case FieldKind::Date:
      if (v.kind() != Value::Kind::Date) return plainText(v);
      return spec_.editMask.empty() ? formatDate(v.asDate(), rs) : formatDateForMask(v.asDate(), rs);
    case FieldKind::Currency: return formatFixed(numberOf(v), rs.currencyDecimals, rs);
    default: return displayTextOf(v);
  }
}

// Every write goes through the Table, which applies the edit or insert mode check.
void Field::setValue(const Value& v) { table_->setFieldValue(*this, v); }
void Field::setAsFloat(double v) { table_->setFieldNumber(*this, v); }
void Field::setAsBoolean(bool v) { setValue(Value::logical(v)); }
void Field::setAsDate(Date d) { setValue(Value::date(d)); }
void Field::clear() { setValue(Value()); }

// Each branch either writes once or throws before writing.
void Field::setText(const std::string& text) {
  const RegionalSettings& rs = regionalSettings();
  switch (spec_.kind) {
    case FieldKind::String:
      if (text.empty()) return clear();
      // A size of 0 means no character limit.
      return setValue(Value::text(spec_.size > 0 ? truncateCharacters(text, spec_.size) : text));
    case FieldKind::Memo:
      if (text.empty()) return clear();
      return setValue(Value::text(text));
    case FieldKind::Boolean: {
      if (text.empty()) return clear();
      std::string t, f;
      booleanTexts(spec_, t, f);
      const std::string typed = lower(text);
      // Typed text matches a value when it is a case-insensitive prefix of that value's text, and
      // the false text is tried first. With the defaults, "f" gives false and "TR" gives true. A
      // prefix shared by both texts gives false.
      if (typed == lower(f.substr(0, typed.size()))) return setAsBoolean(false);
      if (typed == lower(t.substr(0, typed.size()))) return setAsBoolean(true);
      throw ConvertError("'" + text + "' is not a valid boolean value for field '" + name() + "'");
    }
    case FieldKind::Date: {
      // An edit mask with nothing filled in leaves only its literals and placeholders.
      if (text.find_first_not_of(std::string(" _/-.") + rs.dateSeparator) == std::string::npos) return clear();
      // One- and two-digit years are placed relative to the current year.
      auto d = parseDate(text, rs, currentYear());
      if (!d) throw ConvertError("'" + text + "' is not a valid date");
      return setAsDate(*d);
    }
    case FieldKind::Currency:
    case FieldKind::Float: {
      // Text made only of spaces empties the field.
      if (text.find_first_not_of(' ') == std::string::npos) return clear();
      auto n = parseNumber(text, rs);
      if (!n) throw ConvertError("'" + text + "' is not a valid floating point value");
      return setAsFloat(*n);
    }
    case FieldKind::Integer: {
      if (text.find_first_not_of(' ') == std::string::npos) return clear();
      auto n = parseNumber(text, rs);
      // Only whole numbers pass: "12.0" and "1e3" are taken, "1.5" throws.
      if (!n || *n != static_cast<double>(static_cast<int64_t>(*n)))
        throw ConvertError("'" + text + "' is not a valid integer value");
      return setValue(Value::integer(static_cast<int64_t>(*n)));
    }
    // Other fields are read only.
    case FieldKind::Other: throw ConvertError("Field '" + name() + "' cannot be modified");
  }
}

}  // namespace kova
