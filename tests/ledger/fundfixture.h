// Small fund tables for tests: a row gives the entry fields; everything else starts empty.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dataset/schema.h"
#include "dataset/table.h"
#include "ledger/fundrecord.h"

namespace kova::testing {

struct Entry {
  std::optional<bool> self;
  std::optional<double> purchase;
  std::optional<double> redemption;
  std::optional<double> nav;
};

inline Record fundRecord(const Entry& e, int day) {
  Record r(14);
  if (day > 0) r[0] = Value::date(2024, 1, day);
  if (e.self) r[2] = Value::logical(*e.self);
  if (e.purchase) r[4] = Value::number(*e.purchase);
  if (e.redemption) r[5] = Value::number(*e.redemption);
  if (e.nav) r[6] = Value::number(*e.nav);
  return r;
}

// Writes a new fund table at `path` holding `entries` (an all-empty Entry makes an empty record).
inline void writeFund(const std::string& path, const std::vector<Entry>& entries) {
  createTable(path, fundColumns());
  Table t;
  t.setTableName(path);
  for (const FieldSpec& s : fundFieldSpecs()) t.addField(s);
  t.open();
  int day = 1;
  for (const Entry& e : entries) {
    const bool blank = !e.self && !e.purchase && !e.redemption && !e.nav;
    t.appendRecord(fundRecord(e, blank ? 0 : day++));  // the fields stand in column order
  }
}

// Writes a new fund table at `path` holding `records` (one value per column), in one batch.
inline void writeRecords(const std::string& path, const std::vector<Record>& records) {
  createTable(path, fundColumns());
  Table t;
  t.setTableName(path);
  t.open();
  t.beginBatch();
  for (const Record& r : records) t.appendRecord(r);
  t.commitBatch();
  t.close();
}

// Every record of the table at `path`, one value per column, read without changing anything.
inline std::vector<Record> readRecords(const std::string& path) {
  Table t;
  t.setTableName(path);
  t.setReadOnly(true);
  t.open();
  std::vector<Record> out;
  for (uint32_t row = 1; row <= t.rowCount(); ++row) out.push_back(t.rowValues(row));
  return out;
}

inline void openFund(Table& table, const std::string& path, FundView view = FundView::TableView) {
  table.setTableName(path);
  for (const FieldSpec& s : fundFieldSpecs(view)) table.addField(s);
  table.open();
}

inline uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

// The eight derived fields of record `seq`, in record order.
inline std::vector<double> derived(const Record& r) {
  std::vector<double> out;
  for (int i : {3, 7, 8, 9, 10, 11, 12, 13}) out.push_back(r[static_cast<size_t>(i)].isNull() ? NAN : r[static_cast<size_t>(i)].asNumber());
  return out;
}

}  // namespace kova::testing
