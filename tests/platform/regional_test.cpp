/*
 * Checks that RegionalSettingsOf turns a QLocale into currency, separator and date settings, and
 * that formatCurrency, formatDate and parseNumber agree with Qt's own texts for the same locale.
 * It also checks that LoadSystemRegionalSettings reads the default locale. The first two tests
 * build settings straight from locales. The third changes the process-wide default locale and the
 * global settings that regionalSettings returns, so it sets those settings before it starts and
 * again when it ends.
 */
#include "platform/Regional.h"

#include <gtest/gtest.h>

#include <QDate>
#include <cmath>

#include "dataset/format.h"

namespace kova::platform {
namespace {

// Blanks as plain spaces, so that texts compare whatever no-break space each side chose.
std::string blanksAsSpaces(QString text) {
  for (QChar blank : {QChar(0x00A0), QChar(0x202F)}) text.replace(blank, QLatin1Char(' '));
  return text.toStdString();
}

TEST(Regional, SettingsComeFromTheLocale) {
  struct Case {
    const char* locale;
    const char* symbol;
    int positive, negative, decimals;
    const char* thousands;
    const char* decimal;
    const char* date;
    DateOrder order;
    char separator;
    const char* money;     // -1234.5
    const char* shortDate; // 2024-01-05
  };
  // ja_JP keeps no currency decimals, so -1234.5 becomes (￥1,235): the half rounds up in size and
  // the parentheses mark the negative.
  const Case cases[] = {
      {"en_US", "$", 0, 0, 2, ",", ".", "M/d/yy", DateOrder::MDY, '/', "($1,234.50)", "1/5/24"},
      {"de_DE", "€", 3, 8, 2, ".", ",", "dd.MM.yy", DateOrder::DMY, '.', "-1.234,50 €", "05.01.24"},
      {"fr_FR", "€", 3, 15, 2, "\u202F", ",", "dd/MM/yyyy", DateOrder::DMY, '/', "(1\u202F234,50 €)", "05/01/2024"},
      {"de_CH", "CHF", 3, 8, 2, "\u2019", ".", "dd.MM.yy", DateOrder::DMY, '.', "-1\u2019234.50 CHF", "05.01.24"},
      {"ja_JP", "￥", 0, 0, 0, ",", ".", "yyyy/MM/dd", DateOrder::YMD, '/', "(￥1,235)", "2024/01/05"},
      {"pt_BR", "R$", 2, 12, 2, ".", ",", "dd/MM/yyyy", DateOrder::DMY, '/', "R$ -1.234,50", "05/01/2024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const RegionalSettings rs = RegionalSettingsOf(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(rs.currencySymbol, c.symbol);
    EXPECT_EQ(rs.currencyFormat, c.positive);
    EXPECT_EQ(rs.negativeCurrencyFormat, c.negative);
    EXPECT_EQ(rs.currencyDecimals, c.decimals);
    EXPECT_EQ(rs.thousandSeparator, c.thousands);
    EXPECT_EQ(rs.decimalSeparator, c.decimal);
    EXPECT_EQ(rs.shortDateFormat, c.date);
    EXPECT_EQ(rs.dateOrder, c.order);
    EXPECT_EQ(rs.dateSeparator, c.separator);
    EXPECT_EQ(formatCurrency(-1234.5, rs), c.money);
    EXPECT_EQ(formatDate(Date::fromYmd(2024, 1, 5), rs), c.shortDate);
  }
}

// The store writes money and dates as Qt does, and reads Qt's money texts back.
TEST(Regional, TheStoreAgreesWithQt) {
  for (const char* name : {"en_US", "en_GB", "de_DE", "fr_FR", "de_CH", "it_CH", "nl_NL", "sv_SE", "he_IL", "hu_HU", "ja_JP", "pt_BR"}) {
    SCOPED_TRACE(name);
    const QLocale locale{QString::fromLatin1(name)};
    const RegionalSettings rs = RegionalSettingsOf(locale);
    const QString symbol = QString::fromStdString(rs.currencySymbol);
    for (double v : {1234567.25, -1234567.25, 0.5, -98765.0}) {
      const QString qt = locale.toCurrencyString(v, symbol, rs.currencyDecimals);
      QString ours = QString::fromStdString(formatCurrency(v, rs));
      // formatCurrency writes a plain hyphen, while Qt uses the locale's own minus sign, which
      // need not be that character; swapping it in lets the rest of the text be compared.
      if (v < 0) ours.replace(QLatin1Char('-'), locale.negativeSign());
      EXPECT_EQ(blanksAsSpaces(ours), blanksAsSpaces(qt)) << v;
      // Reading Qt's text back must give the value rounded to the currency's decimals: for ja_JP
      // unit is 1, so 1234567.25 must read as 1234567; a failed parse gives -1, which none of
      // these values rounds to.
      const double unit = std::pow(10.0, rs.currencyDecimals);
      EXPECT_EQ(parseNumber(qt.toStdString(), rs).value_or(-1), std::round(v * unit) / unit) << qt.toStdString();
    }
    for (QDate d : {QDate(2024, 1, 5), QDate(1999, 12, 31)})
      EXPECT_EQ(formatDate(Date::fromYmd(d.year(), d.month(), d.day()), rs), locale.toString(d, QLocale::ShortFormat).toStdString());
  }
}

TEST(Regional, StartUpTakesTheDefaultLocale) {
  QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
  // Starting from the United States settings means a comma below can only come from reading the
  // de_DE default.
  setRegionalSettings(RegionalSettings::unitedStates());
  LoadSystemRegionalSettings();
  EXPECT_EQ(regionalSettings().decimalSeparator, ",");
  EXPECT_EQ(formatDate(Date::fromYmd(2024, 1, 5), regionalSettings()), "05.01.24");
  // A system without a configured locale gets the United States settings, not "d MMM yyyy".
  QLocale::setDefault(QLocale::c());
  LoadSystemRegionalSettings();
  EXPECT_EQ(formatDate(Date::fromYmd(2024, 1, 5), regionalSettings()), "1/5/24");
  // Leaves the global settings as the United States ones for the tests that run after this one in
  // the same program.
  setRegionalSettings(RegionalSettings::unitedStates());
}

}  // namespace
}  // namespace kova::platform
