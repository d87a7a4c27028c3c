#include "ledger/recalc.h"

#include <cfloat>
#include <cmath>
#include <exception>

#include "ledger/fundrecord.h"
#include "ledger/real48.h"

namespace kova {
namespace {

using Ext = long double;
static_assert(LDBL_MANT_DIG >= 64, "the pass needs the 64-bit significand of extended precision");

struct FundFields {
  explicit FundFields(const Table& t)
      : self(t.fieldByName(fund::Self)),
        netInvestment(t.fieldByName(fund::NetInvestment)),
        purchase(t.fieldByName(fund::PurchaseAmount)),
        redemption(t.fieldByName(fund::RedemptionAmount)),
        nav(t.fieldByName(fund::NAV)),
        purchShs(t.fieldByName(fund::PurchShs)),
        saleShs(t.fieldByName(fund::SaleShs)),
        costOfSharesSold(t.fieldByName(fund::CostOfSharesSold)),
        shareBalance(t.fieldByName(fund::ShareBalance)),
        marketValue(t.fieldByName(fund::MarketValue)),
        cumulativeTaxCost(t.fieldByName(fund::CumulativeTaxCost)),
        avgCost(t.fieldByName(fund::AvgCost)) {}
  Field &self, &netInvestment, &purchase, &redemption, &nav, &purchShs, &saleShs, &costOfSharesSold,
      &shareBalance, &marketValue, &cumulativeTaxCost, &avgCost;
};

struct Carried {
  Ext avgCost = 0, shareBalance = 0, cumulativeTaxCost = 0, netInvestment = 0;
};

Ext value(const Field& f) { return static_cast<Ext>(f.asFloat()); }

// The quotient, refused before anything is written when the divisor is zero.
Ext divide(Ext dividend, Ext divisor) {
  if (divisor == 0)
    throw FloatError(dividend == 0 || std::isnan(dividend) ? FloatError::Kind::InvalidOperation
                                                          : FloatError::Kind::DivisionByZero);
  return dividend / divisor;
}

// Rounds to the nearest double and stores it; a result a double cannot hold is an overflow.
void write(Field& f, Ext v) {
  if (std::isnan(v)) throw FloatError(FloatError::Kind::InvalidOperation);
  const double d = static_cast<double>(v);
  if (std::isinf(d)) throw FloatError(FloatError::Kind::Overflow);
  f.setAsFloat(d);
}

void processRecord(Table& table, FundFields& f, Carried& c) {
  table.edit();                                                    // a
  write(f.purchShs, divide(value(f.purchase), value(f.nav)));      // b
  write(f.saleShs, divide(value(f.redemption), value(f.nav)));     // c
  Ext candidate = c.netInvestment;                                 // d
  if (f.self.asBoolean()) candidate = narrowToReal48((c.netInvestment + value(f.purchase)) - value(f.redemption));
  write(f.netInvestment, candidate >= 0 ? candidate : 0);          // e
  write(f.costOfSharesSold, c.avgCost * value(f.saleShs));         // f
  write(f.shareBalance, (c.shareBalance + value(f.purchShs)) - value(f.saleShs));  // g
  write(f.marketValue, value(f.nav) * value(f.shareBalance));      // h
  write(f.cumulativeTaxCost, (c.cumulativeTaxCost - value(f.costOfSharesSold)) + value(f.purchase));  // i
  write(f.avgCost, divide(value(f.cumulativeTaxCost), value(f.shareBalance)));  // j
  table.post();                                                    // k
  c.avgCost = narrowToReal48(value(f.avgCost));                    // l
  c.shareBalance = narrowToReal48(value(f.shareBalance));
  c.cumulativeTaxCost = narrowToReal48(value(f.cumulativeTaxCost));
  c.netInvestment = narrowToReal48(value(f.netInvestment));
}

// Commits what the pass posted, however it ends.
class BatchGuard {
 public:
  explicit BatchGuard(Table& table) : table_(table) {
    if (table.canModify()) {
      table.beginBatch();
      open_ = true;
    }
  }
  ~BatchGuard() {
    try {
      commit();
    } catch (...) {
    }
  }
  void commit() {
    if (!open_) return;
    open_ = false;
    table_.commitBatch();
  }

 private:
  Table& table_;
  bool open_ = false;
};

}  // namespace

RecalcOutcome recalculate(Table& table) {
  Carried carried;                                   // 1
  std::optional<Bookmark> saved = table.getBookmark();  // 2
  table.disableControls();                           // 3
  RecalcOutcome outcome;
  try {                                              // 4
    FundFields fields(table);
    BatchGuard batch(table);
    try {
      table.first();                                 // 5
      processRecord(table, fields, carried);
      table.next();                                  // 6
      while (!table.eof()) {
        processRecord(table, fields, carried);
        table.next();
      }
      table.gotoBookmark(saved);                     // 7
      table.freeBookmark(saved);                     // 8
    } catch (...) {
      outcome.ok = false;
      outcome.record = table.recNo();
      batch.commit();
      throw;
    }
    batch.commit();
  } catch (const std::exception& e) {
    outcome.ok = false;
    if (outcome.record == 0) outcome.record = table.recNo();
    outcome.message = e.what();
    outcome.storage = isStorageError(e);
  } catch (...) {
    outcome.ok = false;
    if (outcome.record == 0) outcome.record = table.recNo();
    outcome.message = "Unknown error";
  }
  table.enableControls();                            // 9
  if (!outcome.ok) table.freeBookmark(saved);        // 10
  return outcome;
}

void RecalculateFundTable(Table& table, const std::function<void(const RecalcOutcome&)>& onFailure) {
  RecalcOutcome outcome = recalculate(table);
  if (!outcome.ok && onFailure) onFailure(outcome);
}

}  // namespace kova
