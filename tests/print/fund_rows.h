// Fund tables for the report tests: rows with a date, a transaction text and the eleven numbers,
// any of them blank.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dataset/schema.h"
#include "dataset/table.h"
#include "ledger/fundrecord.h"

namespace kova::testing {

struct Row {
  std::optional<Date> date;
  std::optional<std::string> text;
  // Net Investment, Purchase Amount, Redemption Amount, NAV, Purch Shs, Sale Shs, Cost of Shares
  // Sold, Share Balance, Market Value, Cumulative Tax Cost, Avg Cost per Share.
  std::array<std::optional<double>, 11> numbers;
};

// A row whose every value is set, numbered `n` so that lines can be told apart.
inline Row numberedRow(int n) {
  Row r;
  r.date = Date::fromYmd(2024, 1 + n % 12, 1 + n % 28);
  r.text = "Record " + std::to_string(n);
  for (size_t i = 0; i < r.numbers.size(); ++i) r.numbers[i] = n + i / 100.0;
  return r;
}

inline void writeRows(const std::string& path, const std::vector<Row>& rows) {
  createTable(path, fundColumns());
  Table t;
  t.setTableName(path);
  for (const FieldSpec& s : fundFieldSpecs(FundView::FormView)) t.addField(s);
  t.open();
  t.beginBatch();
  for (const Row& row : rows) {
    std::vector<Value> values(14);
    if (row.date) values[0] = Value::date(*row.date);
    if (row.text) values[1] = Value::text(*row.text);
    for (size_t i = 0; i < row.numbers.size(); ++i)
      if (row.numbers[i]) values[3 + i] = Value::number(*row.numbers[i]);
    t.appendRecord(values);
  }
  t.commitBatch();
  t.close();
}

inline void writeNumberedRows(const std::string& path, int count) {
  std::vector<Row> rows;
  for (int n = 1; n <= count; ++n) rows.push_back(numberedRow(n));
  writeRows(path, rows);
}

inline void openFormViewTable(Table& table, const std::string& path) {
  table.setTableName(path);
  for (const FieldSpec& s : fundFieldSpecs(FundView::FormView)) table.addField(s);
  table.open();
}

}  // namespace kova::testing
