// Small tables for the store's tests, made and filled through the store alone.  Their columns
// follow a fund ledger's (the kinds and display settings the store must serve), declared here so
// that the store is tested without the ledger library.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dataset/schema.h"
#include "dataset/table.h"

namespace kova::testing {

struct Entry {
  std::optional<bool> self;
  std::optional<double> purchase;
  std::optional<double> redemption;
  std::optional<double> nav;
};

inline std::vector<ColumnDef> fundColumns() {
  std::vector<ColumnDef> c = {{"Transaction Date", ColumnType::Date}, {"Transaction", ColumnType::Alpha, 50},
                              {"Self", ColumnType::Logical}};
  for (const char* money : {"Net Investment", "Purchase Amount", "Redemption Amount", "NAV"})
    c.push_back({money, ColumnType::Money});
  for (const char* number : {"Purch Shs this Trans", "Sale Shs this Trans"}) c.push_back({number, ColumnType::Number});
  c.push_back({"Cost of Shares Sold", ColumnType::Money});
  c.push_back({"Share Balance", ColumnType::Number});
  c.push_back({"Market Value", ColumnType::Money});
  c.push_back({"Cumulative Tax Cost", ColumnType::Money});
  c.push_back({"Avg Cost per Share", ColumnType::Number});
  return c;
}

// The grid's "Self" shows "Y" and "N"; the form's shows the default "True" and "False".
enum class FundView { TableView, FormView };

inline std::vector<FieldSpec> fundSpecs(FundView view = FundView::TableView) {
  std::vector<FieldSpec> specs;
  for (const ColumnDef& c : fundColumns()) {
    FieldSpec s{c.name, FieldKind::Float, 0, "", "", ""};
    switch (c.type) {
      case ColumnType::Date: s.kind = FieldKind::Date; s.editMask = "!99/99/00;1;_"; break;
      case ColumnType::Alpha: s.kind = FieldKind::String; s.size = 50; break;
      case ColumnType::Logical: s.kind = FieldKind::Boolean; s.displayValues = view == FundView::TableView ? "Y;N" : ""; break;
      case ColumnType::Money: s.kind = FieldKind::Currency; break;
      default: s.displayFormat = c.name == "Avg Cost per Share" ? "####.####" : "##,###,###.###"; break;
    }
    specs.push_back(s);
  }
  return specs;
}

inline void openFund(Table& table, const std::string& path, FundView view = FundView::TableView) {
  table.setTableName(path);
  for (const FieldSpec& s : fundSpecs(view)) table.addField(s);
  table.open();
}

// Writes a new table at `path` holding `entries`: a dated record (January 1, 2, ... 2024) for each,
// except that an all-empty Entry makes an all-empty record.
inline void writeFund(const std::string& path, const std::vector<Entry>& entries) {
  createTable(path, fundColumns());
  Table t;
  openFund(t, path);
  int day = 1;
  for (const Entry& e : entries) {
    const bool blank = !e.self && !e.purchase && !e.redemption && !e.nav;
    std::vector<Value> v(7);
    if (!blank) v[0] = Value::date(2024, 1, day++);
    if (e.self) v[2] = Value::logical(*e.self);
    if (e.purchase) v[4] = Value::number(*e.purchase);
    if (e.redemption) v[5] = Value::number(*e.redemption);
    if (e.nav) v[6] = Value::number(*e.nav);
    t.appendRecord(v);
  }
}

}  // namespace kova::testing
