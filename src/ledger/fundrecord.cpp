/*
 * Lays out the fund record's fourteen fields in one fixed order and builds two things from that
 * order: the field specs a view declares and the column types a new table is created with.
 * fundColumns reads fundFieldSpecs, so changing a spec's kind or size changes the created column.
 * isDerivedField picks out the eight fields the recalculation writes.
 */
#include "ledger/fundrecord.h"

#include <cstring>

namespace kova {

const std::array<const char*, 14>& fundFieldNames() {
  // Built on the first call only; the returned reference stays valid for the rest of the program.
  static const std::array<const char*, 14> names = {
      fund::TransactionDate, fund::Transaction,      fund::Self,         fund::NetInvestment,
      fund::PurchaseAmount,  fund::RedemptionAmount, fund::NAV,          fund::PurchShs,
      fund::SaleShs,         fund::CostOfSharesSold, fund::ShareBalance, fund::MarketValue,
      fund::CumulativeTaxCost, fund::AvgCost};
  return names;
}

bool isDerivedField(const std::string& name) {
  // Each comparison is std::string against a C string, so it compares content, not pointers, and a
  // name read back from a table still matches.
  for (const char* d : {fund::NetInvestment, fund::PurchShs, fund::SaleShs, fund::CostOfSharesSold,
                        fund::ShareBalance, fund::MarketValue, fund::CumulativeTaxCost, fund::AvgCost})
    if (name == d) return true;
  return false;
}

std::vector<FieldSpec> fundFieldSpecs(FundView view) {
  // Money fields carry no size and empty strings; number fields differ only in their last string,
  // the display format.
  auto money = [](const char* name) { return FieldSpec{name, FieldKind::Currency, 0, "", "", ""}; };
  auto number = [](const char* name, const char* format) {
    return FieldSpec{name, FieldKind::Float, 0, "", "", format};
  };
  return {
      FieldSpec{fund::TransactionDate, FieldKind::Date, 0, "!99/99/00;1;_", "", ""},
      FieldSpec{fund::Transaction, FieldKind::String, 50, "", "", ""},
      FieldSpec{fund::Self, FieldKind::Boolean, 0, "", view == FundView::TableView ? "Y;N" : "", ""},
      money(fund::NetInvestment),
      money(fund::PurchaseAmount),
      money(fund::RedemptionAmount),
      money(fund::NAV),
      number(fund::PurchShs, "##,###,###.###"),
      number(fund::SaleShs, "##,###,###.###"),
      money(fund::CostOfSharesSold),
      number(fund::ShareBalance, "##,###,###.###"),
      money(fund::MarketValue),
      money(fund::CumulativeTaxCost),
      number(fund::AvgCost, "####.####"),
  };
}

std::vector<ColumnDef> fundColumns() {
  std::vector<ColumnDef> columns;
  // Uses the Table View specs. The views differ only in Self's display string, not in kind or
  // size, so either view gives the same columns.
  for (const FieldSpec& s : fundFieldSpecs()) {
    switch (s.kind) {
      case FieldKind::Date: columns.push_back({s.name, ColumnType::Date}); break;
      // Only the string field passes a size (50); the other column types are built without one.
      case FieldKind::String: columns.push_back({s.name, ColumnType::Alpha, s.size}); break;
      case FieldKind::Boolean: columns.push_back({s.name, ColumnType::Logical}); break;
      case FieldKind::Currency: columns.push_back({s.name, ColumnType::Money}); break;
      // Float is the only kind left in the specs, so the share counts and the average cost become
      // Number columns.
      default: columns.push_back({s.name, ColumnType::Number}); break;
    }
  }
  return columns;
}

}  // namespace kova
