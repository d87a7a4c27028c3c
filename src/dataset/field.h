// A field of a Table, bound by name to a column of the underlying Paradox table, with the display
// and edit settings that say how its value becomes text and text becomes its value.
#pragma once

#include <cstdint>
#include <string>

#include "dataset/value.h"

namespace kova {

class Table;

enum class FieldKind {
  Date,      // a date field
  String,    // an alpha field of the given size
  Boolean,   // a logical field
  Currency,  // a number or money field shown as money
  Float,     // a number or money field shown through its display format
  Memo,      // a long text (memo or formatted memo field)
  Integer,   // short, long and auto-increment fields
  Other,     // anything else, read only as text
};

// What a caller declares for a field before the table opens.
struct FieldSpec {
  std::string name;
  FieldKind kind = FieldKind::String;
  int size = 0;  // characters, for String fields
  std::string editMask;       // e.g. "!99/99/00;1;_"
  std::string displayValues;  // Boolean: "true text;false text" ("" means "True;False")
  std::string displayFormat;  // Float: e.g. "##,###,###.###"
};

class Field {
 public:
  const std::string& name() const { return spec_.name; }
  FieldKind kind() const { return spec_.kind; }
  const FieldSpec& definition() const { return spec_; }
  // Position among the table's fields, and the column of the Paradox table it is bound to.
  int index() const { return index_; }
  int column() const { return column_; }
  Table& table() const { return *table_; }

  bool isNull() const;
  const Value& value() const;

  // Typed reads: an empty number reads 0, an empty boolean false, an empty text "".
  double asFloat() const;
  bool asBoolean() const;
  Date asDate() const;  // day 0 when empty
  std::string asString() const;  // the text (memo text for memo fields), no display settings

  // The text shown to the user, and the text an edit starts from.
  std::string displayText() const { return displayTextOf(value()); }
  std::string editText() const { return editTextOf(value()); }
  // The same for a value of this field in another record (a grid paints rows it is not on).
  std::string displayTextOf(const Value& v) const;
  std::string editTextOf(const Value& v) const;
  // The value and the text shown in displayed row `row` (see Table::rowValues); the cursor stays.
  const Value& valueAt(uint32_t row) const;
  std::string displayTextAt(uint32_t row) const { return displayTextOf(valueAt(row)); }

  // Writes; each needs the table in edit or insert mode ("Dataset not in edit or insert mode").
  void setAsFloat(double v);
  void setAsBoolean(bool v);
  void setAsDate(Date d);
  void setValue(const Value& v);
  void clear();
  // Text typed by the user, read under the field's settings; empty text empties the field.  Text
  // the field cannot take throws ConvertError and leaves the value unchanged.
  void setText(const std::string& text);

 private:
  friend class Table;
  Field(Table* table, FieldSpec definition, int index) : table_(table), spec_(std::move(definition)), index_(index) {}
  Table* table_;
  FieldSpec spec_;
  int index_;
  int column_ = -1;
};

}  // namespace kova
