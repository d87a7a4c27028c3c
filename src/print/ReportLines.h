// The lines of the table report as text: the heading and the rule, the record line of one
// transaction, and the table's file name as the heading shows it.  Nothing here draws.
#pragma once

#include <QString>

#include "dataset/regional.h"
#include "dataset/value.h"

namespace kova {
class Field;
class Table;
}

namespace kova::print {

// Characters in a full heading line, rule and record line.
inline constexpr int kReportLineWidth = 176;

// The column headings, each over the characters its column's values end in.
QString ColumnHeadingLine();
// Two spaces and 174 em dashes.
QString RuleLine();
// "   PAGE n     FILE".
QString PageNumberLine(int page, const QString& fileName);
// Six spaces, `today` in the short date format, five spaces, the file name.
QString DateLine(Date today, const QString& fileName, const RegionalSettings& rs);

// The file-name part of a table path as typed: everything after its last '/'.
QString TableFileName(const QString& path);

// Length in characters (a character outside the Basic Multilingual Plane counts once).
int CharacterCount(const QString& text);

// The fields of a fund record the report prints, found once by name on an open table.
class RecordLineFormat {
 public:
  // Throws the store's error when a field is missing.
  RecordLineFormat(const Table& table, const RegionalSettings& rs);
  // The record line of the table's current record: thirteen columns, each value right-aligned
  // in its width with at least one space before it (a longer value is printed whole and pushes
  // the rest of the line right); the transaction text cut to 11 characters, left-aligned.
  QString line() const;

 private:
  RegionalSettings rs_;
  RegionalSettings money_;  // the same with exactly 2 currency decimals
  const Field* date_;
  const Field* text_;
  const Field* numbers_[11];
};

}  // namespace kova::print
