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

// Narrowed to the 6-byte real, so a double holds them exactly (and loads them cheaper than an
// extended value).
struct Carried {
  double avgCost = 0, shareBalance = 0, cumulativeTaxCost = 0, netInvestment = 0;
};

Ext value(const Field& f) { return static_cast<Ext>(f.asFloat()); }

// The quotient, refused before anything is written when the divisor is zero.
[[gnu::always_inline]] inline Ext divide(Ext dividend, Ext divisor) {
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

// The same pass over the stored values in one walk of the table, without cursor, edit buffer or
// notices: the arithmetic of processRecord step for step, each written value read back as the
// double it became.  Any exception leaves the record unwritten and `c` as it was before it.
struct Columns {
  explicit Columns(const FundFields& f)
      : self(col(f.self)), net(col(f.netInvestment)), purchase(col(f.purchase)), redemption(col(f.redemption)),
        nav(col(f.nav)), purchShs(col(f.purchShs)), saleShs(col(f.saleShs)), cost(col(f.costOfSharesSold)),
        balance(col(f.shareBalance)), market(col(f.marketValue)), taxCost(col(f.cumulativeTaxCost)), avg(col(f.avgCost)) {}
  static size_t col(const Field& f) { return static_cast<size_t>(f.column()); }
  size_t self, net, purchase, redemption, nav, purchShs, saleShs, cost, balance, market, taxCost, avg;
};

// A value the walk does not handle itself; the record is then done the cursor's way.
struct NotPlain {};

[[gnu::always_inline]] inline Ext number(const Value& v) {
  if (v.isNull()) return 0;
  if (v.kind() == Value::Kind::Number) return static_cast<Ext>(v.asNumber());
  throw NotPlain{};
}

[[gnu::always_inline]] inline double store(Value& slot, Ext v) {
  if (std::isnan(v)) throw FloatError(FloatError::Kind::InvalidOperation);
  const double d = static_cast<double>(v);
  if (std::isinf(d)) throw FloatError(FloatError::Kind::Overflow);
  slot.setNumber(d);
  return d;
}

void computeRecord(Record& r, const Columns& k, Carried& c) {
  const Value& self = r[k.self];
  if (!self.isNull() && self.kind() != Value::Kind::Logical) throw NotPlain{};
  const Ext purchase = number(r[k.purchase]), redemption = number(r[k.redemption]), nav = number(r[k.nav]);
  const double purchShs = store(r[k.purchShs], divide(purchase, nav));                        // b
  const double saleShs = store(r[k.saleShs], divide(redemption, nav));                        // c
  Ext candidate = c.netInvestment;                                                            // d
  if (!self.isNull() && self.asLogical()) candidate = narrowToReal48((c.netInvestment + purchase) - redemption);
  const double net = store(r[k.net], candidate >= 0 ? candidate : 0);                          // e
  const double cost = store(r[k.cost], c.avgCost * static_cast<Ext>(saleShs));                 // f
  const double balance = store(r[k.balance], (c.shareBalance + static_cast<Ext>(purchShs)) - static_cast<Ext>(saleShs));  // g
  store(r[k.market], nav * static_cast<Ext>(balance));                                          // h
  const double tax = store(r[k.taxCost], (c.cumulativeTaxCost - static_cast<Ext>(cost)) + purchase);  // i
  const double avg = store(r[k.avg], divide(static_cast<Ext>(tax), static_cast<Ext>(balance)));  // j
  Carried next;                                                                               // l
  next.avgCost = narrowToReal48(avg);
  next.shareBalance = narrowToReal48(balance);
  next.cumulativeTaxCost = narrowToReal48(tax);
  next.netInvestment = narrowToReal48(net);
  c = next;
}

// Walks the whole table; returns the record at which the walk stopped (to be done, and to fail,
// the cursor's way) or recordCount() + 1.  A failure of the storage passes on.
uint32_t walk(Table& table, const FundFields& f, Carried& c) {
  const Columns k(f);
  uint32_t stoppedAt = 0;
  try {
    table.rewriteRecords(1, {&f.self, &f.purchase, &f.redemption, &f.nav},
                         {&f.purchShs, &f.saleShs, &f.netInvestment, &f.costOfSharesSold, &f.shareBalance,
                          &f.marketValue, &f.cumulativeTaxCost, &f.avgCost},
                         [&](uint32_t seq, Record& r) {
                           try {
                             computeRecord(r, k, c);
                           } catch (...) {
                             stoppedAt = seq;
                             throw;
                           }
                         });
  } catch (...) {
    if (stoppedAt == 0) throw;
    return stoppedAt;
  }
  return table.recordCount() + 1;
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

namespace {

// The pass: the fast walk when `fast` and the table allows it, then (from a record the walk did
// not finish, or from the start) one record at a time through the cursor.
RecalcOutcome run(Table& table, bool fast) {
  Carried carried;                                   // 1
  std::optional<Bookmark> saved = table.getBookmark();  // 2
  table.disableControls();                           // 3
  RecalcOutcome outcome;
  try {                                              // 4
    FundFields fields(table);
    BatchGuard batch(table);
    try {
      table.first();                                 // 5
      uint32_t from = 1;
      if (fast && table.canModify() && table.recordCount() > 0) from = walk(table, fields, carried);
      if (from <= table.recordCount() || table.recordCount() == 0) {
        if (from > 1) table.moveTo(from);
        processRecord(table, fields, carried);
        table.next();                                // 6
        while (!table.eof()) {
          processRecord(table, fields, carried);
          table.next();
        }
      } else {
        table.last();  // where the record-by-record pass ends: on the last record, at the end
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

}  // namespace

RecalcOutcome recalculate(Table& table) { return run(table, true); }

RecalcOutcome recalculateRecordByRecord(Table& table) { return run(table, false); }

void RecalculateFundTable(Table& table, const std::function<void(const RecalcOutcome&)>& onFailure) {
  RecalcOutcome outcome = recalculate(table);
  if (!outcome.ok && onFailure) onFailure(outcome);
}

}  // namespace kova
