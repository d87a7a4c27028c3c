// The fund transaction record: fourteen fields in a fixed order, six typed by the user and eight
// written by the recalculation.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "dataset/field.h"
#include "dataset/schema.h"

namespace kova {

namespace fund {
inline constexpr const char* TransactionDate = "Transaction Date";
inline constexpr const char* Transaction = "Transaction";
inline constexpr const char* Self = "Self";
inline constexpr const char* NetInvestment = "Net Investment";
inline constexpr const char* PurchaseAmount = "Purchase Amount";
inline constexpr const char* RedemptionAmount = "Redemption Amount";
inline constexpr const char* NAV = "NAV";
inline constexpr const char* PurchShs = "Purch Shs this Trans";
inline constexpr const char* SaleShs = "Sale Shs this Trans";
inline constexpr const char* CostOfSharesSold = "Cost of Shares Sold";
inline constexpr const char* ShareBalance = "Share Balance";
inline constexpr const char* MarketValue = "Market Value";
inline constexpr const char* CumulativeTaxCost = "Cumulative Tax Cost";
inline constexpr const char* AvgCost = "Avg Cost per Share";
}  // namespace fund

// The fourteen names in record order.
const std::array<const char*, 14>& fundFieldNames();

// True for the eight fields the recalculation writes (exact name).
bool isDerivedField(const std::string& name);

// The field definitions a view declares, with their display settings.  The Form View's "Self"
// has no display values, so it reads "True" and "False".
enum class FundView { TableView, FormView };
std::vector<FieldSpec> fundFieldSpecs(FundView view = FundView::TableView);

// The columns of a new fund table, in record order: a date, an alpha field of 50, a logical, and
// money or number fields for the eleven amounts (money where the field is shown as money).
std::vector<ColumnDef> fundColumns();

}  // namespace kova
