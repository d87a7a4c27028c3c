/*
 * Tests how fields turn stored values into text and back, and the free formatting and parsing
 * functions they rely on. FieldTest sets the process-wide regional settings to the United States
 * ones, writes a one-record fund and opens it in edit mode, so that every setter may write.
 * TearDown puts those settings back, so a test that switches to german() does not leak into the
 * next one. The Format tests call formatFloat, formatCurrency, formatFixed, parseNumber and
 * formatDate directly with explicit settings. german(), french() and swiss() each start from the
 * United States settings and change only what differs.
 */
#include "dataset/field.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "../ledger/tempdir.h"
#include "dataset/format.h"

#include <optional>

namespace kova {
namespace {

using testing::FundView;
using testing::TempDir;

class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // setRegionalSettings changes settings shared by every field, so each test starts from the
    // same known values.
    setRegionalSettings(RegionalSettings::unitedStates());
    // One record: Self true, purchase 1000, no redemption, NAV 3, dated January 1, 2024.
    testing::writeFund(path, {{true, 1000, {}, 3}});
    testing::openFund(t, path);
    // Setters throw "Dataset not in edit or insert mode" unless the table is in edit or insert
    // mode.
    t.edit();
  }
  void TearDown() override { setRegionalSettings(RegionalSettings::unitedStates()); }
  Field& f(const char* name) { return t.fieldByName(name); }
  TempDir dir;
  std::string path = dir.file("T.fnd");
  Table t;
};

// A typed text is taken when it is a leading part of one of the view's display texts, in any case.
// Empty text makes the field null. The grid uses "Y;N", so "Yes" is longer than "Y" and is
// refused. The form uses True/False, so "Fa" is read as false, while "Y" and "truest" are refused.
TEST_F(FieldTest, SelfTakesTheLeadingPartOfItsDisplayTexts) {
  struct Case {
    FundView view;
    const char* typed;
    int expected;  // 1 true, 0 false, -1 empty, 2 refused
  };
  const Case cases[] = {
      {FundView::TableView, "y", 1},    {FundView::TableView, "Y", 1},  {FundView::TableView, "n", 0},
      {FundView::TableView, "N", 0},    {FundView::TableView, "", -1},  {FundView::TableView, "Yes", 2},
      {FundView::TableView, "x", 2},    {FundView::FormView, "t", 1},   {FundView::FormView, "FALSE", 0},
      {FundView::FormView, "Fa", 0},    {FundView::FormView, "Y", 2},   {FundView::FormView, "truest", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Table v;
    // t is closed first, so the file is held by only one table while v has it open.
    t.close();
    testing::openFund(v, path, c.view);
    v.edit();
    Field& self = v.fieldByName("Self");
    // Starting from true lets a refused text be shown to leave the value alone, and lets a false
    // or empty result be told apart from no change.
    self.setAsBoolean(true);
    if (c.expected == 2) {
      try {
        self.setText(c.typed);
        FAIL();
      } catch (const ConvertError& e) {
        EXPECT_EQ(e.what(), "'" + std::string(c.typed) + "' is not a valid boolean value for field 'Self'");
      }
      EXPECT_TRUE(self.asBoolean()) << "the field keeps its value";
      continue;
    }
    self.setText(c.typed);
    EXPECT_EQ(self.isNull(), c.expected == -1);
    // A null field reads as false, so the empty case (-1) expects false here as well as isNull.
    EXPECT_EQ(self.asBoolean(), c.expected == 1);
  }
  Table v;
  testing::openFund(v, path, FundView::FormView);
  v.edit();
  v.fieldByName("Self").setAsBoolean(false);
  EXPECT_EQ(v.fieldByName("Self").displayText(), "False");
  // close drops v's unposted false, so the record still holds true and the grid view shows "Y".
  v.close();
  testing::openFund(t, path);
  EXPECT_EQ(f("Self").displayText(), "Y");
}

TEST(Format, FloatDisplayFormatsShowOnlyTheDigitsNeeded) {
  const RegionalSettings us = RegionalSettings::unitedStates();
  struct Case {
    const char* format;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {"##,###,###.###", 1000.0 / 3, "333.333"},
      {"##,###,###.###", 1234.5678, "1,234.568"},
      {"##,###,###.###", 1234567.8916, "1,234,567.892"},
      {"##,###,###.###", 1234567.8915, "1,234,567.891"},  // the double lies below the half
      {"##,###,###.###", -16, "-16"},
      {"##,###,###.###", 0, ""},
      {"##,###,###.###", 0.5, ".5"},
      {"##,###,###.###", 999.9996, "1,000"},
      {"##,###,###.###", -0.0001, ""},
      {"##,###,###.###", 123456789012.5, "123,456,789,012.5"},
      {"####.####", 10.09615384, "10.0962"},
      {"####.####", 10.096153846153847, "10.0962"},
      {"####.####", 12345.6, "12345.6"},
      {"#,##0.00", 0, "0.00"},
      {"##,###,###.###", 1e20, "1E+20"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatFloat(c.format, c.value, us), c.text) << c.format << " " << c.value;
}

TEST(Format, MoneyUsesTheRegionalCurrencyFormat) {
  RegionalSettings rs = RegionalSettings::unitedStates();
  // The United States settings put negatives in parentheses. 0.005 rounds up to "$0.01", and
  // -0.001 rounds to zero with no sign.
  EXPECT_EQ(formatCurrency(1234.5, rs), "$1,234.50");
  EXPECT_EQ(formatCurrency(-5, rs), "($5.00)");
  EXPECT_EQ(formatCurrency(403.8461538462434, rs), "$403.85");
  EXPECT_EQ(formatCurrency(0.005, rs), "$0.01");
  EXPECT_EQ(formatCurrency(-0.001, rs), "$0.00");
  EXPECT_EQ(formatCurrency(0, rs), "$0.00");
  // formatFixed gives the plain edit form: no symbol, no grouping, and a leading minus sign.
  EXPECT_EQ(formatFixed(-161.53846153849736, 2, rs), "-161.54");
  rs.currencySymbol = "€";
  rs.currencyFormat = 3;
  rs.negativeCurrencyFormat = 8;
  rs.thousandSeparator = ".";
  rs.decimalSeparator = ",";
  // The expected texts show that these codes put the symbol after the amount with a space, and a
  // negative amount after a leading minus.
  EXPECT_EQ(formatCurrency(1234567.891, rs), "1.234.567,89 €");
  EXPECT_EQ(formatCurrency(-2.5, rs), "-2,50 €");
  // Under these settings the dot is read as grouping and the comma as the decimal point.
  EXPECT_EQ(parseNumber("1.234,5", rs), 1234.5);
}

RegionalSettings german() {
  RegionalSettings rs = RegionalSettings::unitedStates();
  rs.currencySymbol = "€";
  rs.currencyFormat = 3;
  rs.negativeCurrencyFormat = 8;
  rs.thousandSeparator = ".";
  rs.decimalSeparator = ",";
  rs.shortDateFormat = "dd.MM.yy";
  rs.dateOrder = DateOrder::DMY;
  rs.dateSeparator = '.';
  return rs;
}

RegionalSettings french() {
  RegionalSettings rs = german();
  // U+202F, a narrow no-break space, separates the thousands.
  rs.thousandSeparator = "\u202F";
  rs.shortDateFormat = "dd/MM/yyyy";
  rs.dateSeparator = '/';
  return rs;
}

RegionalSettings swiss() {
  RegionalSettings rs = german();
  rs.currencySymbol = "CHF";
  // The expected "CHF 1’234.50" shows this code putting the symbol first with a space; U+2019
  // groups the thousands and the dot is the decimal point.
  rs.currencyFormat = 2;
  rs.negativeCurrencyFormat = 2;
  rs.thousandSeparator = "\u2019";
  rs.decimalSeparator = ".";
  return rs;
}

// A grouping separator is taken only between groups of three digits to the left of the decimal
// point. "12,34", "1234,567" and "1,234.5,6" are all refused. Under german(), "12.5" is refused
// because the dot groups and "5" is not three digits, so a date typed into a money field is not
// read as a number. French text also takes a plain space or U+00A0 as grouping. The symbol and
// sign may stand before or after the number, but only once.
TEST(Format, ThousandsSeparatorsAreTakenOnlyWhereTheyGroupDigits) {
  struct Case {
    const char* settings;
    const char* text;
    std::optional<double> value;  // none: refused
  };
  // An empty optional means the text is refused, so parseNumber's result is compared with it
  // directly.
  const std::optional<double> refused;
  const Case cases[] = {
      {"us", "1,234,567.5", 1234567.5}, {"us", "1234567.5", 1234567.5}, {"us", "$1,234.56", 1234.56},
      {"us", "1,234.56$", 1234.56},     {"us", "-$5", -5},              {"us", "$-5", -5},
      {"us", "$5-", -5},                {"us", "($5.00)", -5},          {"us", ".5", 0.5},
      {"us", "1e3", 1000},              {"us", "1,2,3", refused},       {"us", "1$23", refused},
      {"us", "12,34", refused},         {"us", ",123", refused},        {"us", "1,234,56", refused},
      {"us", "1234,567", refused},      {"us", "1,234.5,6", refused},   {"us", "1.2.3", refused},
      {"us", "$$5", refused},           {"us", "(-5)", refused},        {"us", "--1", refused},
      {"us", "-5-", refused},           {"us", "1e", refused},          {"us", ".", refused},
      {"de", "1.234,5", 1234.5},        {"de", "1.234.567,89 €", 1234567.89}, {"de", "-2,50 €", -2.5},
      {"de", "15.01.24", refused},      {"de", "12.5", refused},        {"de", "1,2,3", refused},
      {"fr", "1\u202F234,56 €", 1234.56}, {"fr", "1 234,56", 1234.56}, {"fr", "1\u00A0234\u00A0567", 1234567},
      {"fr", "1 23", refused},          {"fr", "1.234", refused},
      {"ch", "CHF 1\u2019234.50", 1234.5}, {"ch", "CHF-1\u2019234.50", -1234.5}, {"ch", "1\u201923", refused},
  };
  for (const Case& c : cases) {
    const std::string name = c.settings;
    // Any name other than "us", "de" or "fr" selects swiss().
    const RegionalSettings rs = name == "us" ? RegionalSettings::unitedStates() : name == "de" ? german() : name == "fr" ? french() : swiss();
    EXPECT_EQ(parseNumber(c.text, rs), c.value) << c.settings << " " << c.text;
  }
}

// Each of the four settings is tried with every pair of 4 positive and 16 negative format codes.
// Formatting and then parsing must give back the exact value. Every sample has at most two
// decimals, so formatting to two places loses nothing.
TEST(Format, EveryCurrencyFormatReadsBack) {
  // rs is a copy, so changing the codes never touches the settings the helpers return.
  for (RegionalSettings rs : {RegionalSettings::unitedStates(), german(), french(), swiss()}) {
    for (int positive = 0; positive < 4; ++positive) {
      for (int negative = 0; negative < 16; ++negative) {
        rs.currencyFormat = positive;
        rs.negativeCurrencyFormat = negative;
        for (double v : {1234567.25, -1234567.25, -0.5, 12.0}) {
          const std::string text = formatCurrency(v, rs);
          EXPECT_EQ(parseNumber(text, rs), v) << positive << "/" << negative << " " << text;
        }
      }
    }
  }
}

// Currency text keeps its grouping and symbol even at 1e18 and 1.5e20, where formatFloat has
// already switched to exponent form at 1e20. The edit form has no grouping at all.
TEST(Format, LargeAmountsKeepTheCurrencyFormat) {
  const RegionalSettings us = RegionalSettings::unitedStates();
  EXPECT_EQ(formatCurrency(1e18, us), "$1,000,000,000,000,000,000.00");
  EXPECT_EQ(formatCurrency(-1.5e20, us), "($150,000,000,000,000,000,000.00)");
  EXPECT_EQ(formatCurrency(1e18, french()), "1\u202F000\u202F000\u202F000\u202F000\u202F000\u202F000,00 €");
  EXPECT_EQ(formatFixed(1e18, 2, us), "1000000000000000000.00") << "as money is edited";
  EXPECT_EQ(parseNumber(formatCurrency(1e18, us), us), 1e18);
}

// Pattern letters follow Qt: d, dd, ddd, dddd for the day, M through MMMM for the month, and yy or
// yyyy for the year. Quoted text such as 'den' is copied as it stands, and '' gives one quote
// mark. Where a pattern has no separator between its parts, such as "d MMM yyyy", the expected
// separator is '/'; in the long pattern the comma is taken.
TEST(Format, DatesFollowQtPatterns) {
  const Date friday = Date::fromYmd(2024, 1, 5);
  struct Case {
    const char* pattern;
    const char* text;
    DateOrder order;
    char separator;
  };
  const Case cases[] = {
      {"M/d/yy", "1/5/24", DateOrder::MDY, '/'},
      {"dd.MM.yy", "05.01.24", DateOrder::DMY, '.'},
      {"dd/MM/yyyy", "05/01/2024", DateOrder::DMY, '/'},
      {"yyyy-MM-dd", "2024-01-05", DateOrder::YMD, '-'},
      {"d MMM yyyy", "5 Jan 2024", DateOrder::DMY, '/'},
      {"dddd, 'den' d. MMMM", "Friday, den 5. January", DateOrder::DMY, ','},
      {"ddd ''yy", "Fri '24", DateOrder::DMY, '/'},  // no separator: the mask's own
  };
  RegionalSettings rs = RegionalSettings::unitedStates();
  for (const Case& c : cases) {
    rs.shortDateFormat = c.pattern;
    EXPECT_EQ(formatDate(friday, rs), c.text) << c.pattern;
    EXPECT_EQ(dateOrderOf(c.pattern), c.order) << c.pattern;
    EXPECT_EQ(dateSeparatorOf(c.pattern), c.separator) << c.pattern;
  }
  rs.shortDateFormat = "dd.MM.yy";
  EXPECT_EQ(formatDate(Date::fromYmd(2024, 12, 31), rs), "31.12.24");
  // A default-constructed RegionalSettings formats a date with month and day unpadded and a
  // four-digit year.
  EXPECT_EQ(formatDate(Date::fromYmd(2024, 1, 1), {}), "1/1/2024") << "the built-in settings";
}

// Display text uses the field's display format, or the currency format for money; edit text for
// money drops the symbol and the grouping. displayTextOf and editTextOf format a value that is
// passed in, for example another row's, without writing it. The date edit mask pads a one-digit
// day or month with a space, as in "12/ 5/24".
TEST_F(FieldTest, NumberFieldsShowAndTakeText) {
  f("Purch Shs this Trans").setAsFloat(1000.0 / 3);
  EXPECT_EQ(f("Purch Shs this Trans").displayText(), "333.333");
  EXPECT_EQ(f("Purch Shs this Trans").asFloat(), 1000.0 / 3) << "stored exactly, shown rounded";
  EXPECT_EQ(f("Purchase Amount").displayText(), "$1,000.00");
  EXPECT_EQ(f("Share Balance").displayTextOf(Value::number(1234.5678)), "1,234.568") << "another row's value";
  EXPECT_EQ(f("Self").displayTextOf(Value::logical(false)), "N");
  EXPECT_EQ(f("Transaction Date").editTextOf(Value::date(2024, 12, 5)), "12/ 5/24");
  EXPECT_EQ(f("Purchase Amount").editText(), "1000.00");
  struct Case {
    const char* field;
    const char* typed;
    double expected;
  };
  // The accepted forms include a currency symbol, parentheses for a negative, surrounding spaces
  // and an exponent.
  const Case cases[] = {{"Purchase Amount", "1234.56", 1234.56},
                        {"Purchase Amount", "$1,234.56", 1234.56},
                        {"Purchase Amount", "($5.00)", -5},
                        {"NAV", " 12.5 ", 12.5},
                        {"Share Balance", "1,234.568", 1234.568},
                        {"Avg Cost per Share", "-1e-3", -0.001}};
  for (const Case& c : cases) {
    f(c.field).setText(c.typed);
    EXPECT_EQ(f(c.field).asFloat(), c.expected) << c.typed;
  }
  // Only the case "NAV", " 12.5 " wrote NAV, so every refusal must leave NAV at 12.5.
  for (const char* bad : {"abc", "1.2.3", "12x", "--1", "1e", "1,2,3", "1$23"}) {
    try {
      f("NAV").setText(bad);
      ADD_FAILURE() << bad;
    } catch (const ConvertError& e) {
      // Unlike the boolean message, this one names no field.
      EXPECT_EQ(e.what(), "'" + std::string(bad) + "' is not a valid floating point value");
    }
    EXPECT_EQ(f("NAV").asFloat(), 12.5);
  }
  setRegionalSettings(german());
  try {
    f("Purchase Amount").setText("15.01.24");  // a date typed into a money field
    ADD_FAILURE();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'15.01.24' is not a valid floating point value");
  }
  // Under german() the edit text uses a decimal comma with no grouping ("1234,50"), while the
  // display text is grouped and carries the euro sign.
  f("Purchase Amount").setText("1.234,5");
  EXPECT_EQ(f("Purchase Amount").asFloat(), 1234.5);
  EXPECT_EQ(f("Purchase Amount").displayText(), "1.234,50 €");
  EXPECT_EQ(f("Purchase Amount").editText(), "1234,50");
  setRegionalSettings(RegionalSettings::unitedStates());
  // Empty text makes the field null; a null number reads as 0 and shows as empty.
  f("NAV").setText("");
  EXPECT_TRUE(f("NAV").isNull());
  EXPECT_EQ(f("NAV").asFloat(), 0);
  EXPECT_EQ(f("NAV").displayText(), "");
}

// Dates are shown with the short date format and edited through the mask "!99/99/00" with '_' as
// the blank. Typed text is read in the regional date order. A two-digit year reads as 1999 for
// "99" but as 2024 and 2003 for "24" and "03". An impossible date (2/30), an impossible month (13)
// or incomplete text ("1/15") is refused.
TEST_F(FieldTest, DatesThroughTheEditMask) {
  Field& d = f("Transaction Date");
  d.setAsDate(Date::fromYmd(2024, 1, 15));
  EXPECT_EQ(d.displayText(), "1/15/2024");
  EXPECT_EQ(d.editText(), " 1/15/24");
  struct Case {
    const char* typed;
    int y, m, day;  // 0: refused
  };
  const Case cases[] = {{" 1/15/24", 2024, 1, 15}, {"01/15/24", 2024, 1, 15}, {"12/31/99", 1999, 12, 31},
                        {"2/29/2024", 2024, 2, 29}, {"_2/_9/03", 2003, 2, 9},  {"2/30/24", 0, 0, 0},
                        {"13/01/24", 0, 0, 0},      {"1/15", 0, 0, 0},         {"a/b/c", 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case starts from June 6, 2000, so a refusal can be shown to leave the date unchanged.
    d.setAsDate(Date::fromYmd(2000, 6, 6));
    if (c.y == 0) {
      EXPECT_THROW(d.setText(c.typed), ConvertError);
      EXPECT_EQ(d.asDate(), Date::fromYmd(2000, 6, 6));
    } else {
      d.setText(c.typed);
      EXPECT_EQ(d.asDate(), Date::fromYmd(c.y, c.m, c.day));
    }
  }
  // A mask with nothing but blanks makes the field null.
  d.setText("__/__/__");
  EXPECT_TRUE(d.isNull());
  // With DMY order, "15/01/24" is read day first. The edit text then puts the day first, with the
  // month padded by a space.
  RegionalSettings uk = RegionalSettings::unitedStates();
  uk.dateOrder = DateOrder::DMY;
  uk.shortDateFormat = "dd/MM/yyyy";
  setRegionalSettings(uk);
  d.setText("15/01/24");
  EXPECT_EQ(d.displayText(), "15/01/2024");
  EXPECT_EQ(d.editText(), "15/ 1/24");
}

// The limit of 50 counts characters, not bytes: "Über " is five characters even though Ü takes two
// bytes in UTF-8, so 45 b's are kept. The post shows that the cut text can be stored.
TEST_F(FieldTest, TransactionKeepsFiftyCharacters) {
  f("Transaction").setText(std::string(60, 'a'));
  EXPECT_EQ(f("Transaction").asString(), std::string(50, 'a'));
  f("Transaction").setText("Über " + std::string(49, 'b'));
  EXPECT_EQ(f("Transaction").asString(), "Über " + std::string(45, 'b'));
  t.post();
}

}  // namespace
}  // namespace kova
