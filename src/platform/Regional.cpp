#include "platform/Regional.h"

#include "dataset/format.h"

namespace kova::platform {
namespace {

// A currency text as the store's formatter writes it: plain spaces and hyphen-minus, and none of
// the invisible direction marks some locales put before a sign.
QString plain(QString text, const QLocale& locale) {
  text.replace(locale.negativeSign(), QStringLiteral("-"));
  for (QChar blank : {QChar(0x00A0), QChar(0x202F)}) text.replace(blank, QLatin1Char(' '));
  text.replace(QChar(0x2212), QLatin1Char('-'));
  for (QChar mark : {QChar(0x200E), QChar(0x200F), QChar(0x061C)}) text.remove(mark);
  return text;
}

// The placement code (first to last) under which the store writes `amount` as Qt does.
int placementCode(const QLocale& locale, kova::RegionalSettings rs, double amount, int first, int last) {
  rs.currencyDecimals = 0;
  const QString qt = plain(locale.toCurrencyString(amount, QString::fromStdString(rs.currencySymbol), 0), locale);
  for (int code = first; code <= last; ++code) {
    (amount < 0 ? rs.negativeCurrencyFormat : rs.currencyFormat) = code;
    if (QString::fromStdString(kova::formatCurrency(amount, rs)) == qt) return code;
  }
  return -1;
}

}  // namespace

kova::RegionalSettings RegionalSettingsOf(const QLocale& locale) {
  kova::RegionalSettings rs;
  QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
  if (symbol.isEmpty()) symbol = locale.currencySymbol(QLocale::CurrencyIsoCode);
  rs.currencySymbol = symbol.toStdString();
  rs.thousandSeparator = locale.groupSeparator().toStdString();
  rs.decimalSeparator = locale.decimalPoint().toStdString();

  // The decimals Qt gives the currency when asked for none in particular.
  const QString one = locale.toCurrencyString(1.0, symbol);
  const qsizetype point = one.lastIndexOf(locale.decimalPoint());
  int decimals = 0;
  if (point >= 0)
    for (qsizetype i = point + locale.decimalPoint().size(); i < one.size() && one[i].isDigit(); ++i) ++decimals;
  rs.currencyDecimals = decimals;

  const int positive = placementCode(locale, rs, 1, 0, 3);
  rs.currencyFormat = positive < 0 ? 0 : positive;
  const int negative = placementCode(locale, rs, -1, 0, 15);
  // Unknown placement: the sign before the positive form.
  static const int signed_[] = {1, 5, 9, 8};
  rs.negativeCurrencyFormat = negative < 0 ? signed_[rs.currencyFormat] : negative;

  const std::string pattern = locale.dateFormat(QLocale::ShortFormat).toStdString();
  rs.shortDateFormat = pattern;
  rs.dateOrder = kova::dateOrderOf(pattern);
  rs.dateSeparator = kova::dateSeparatorOf(pattern);
  for (int m = 1; m <= 12; ++m) {
    rs.shortMonthNames[static_cast<size_t>(m - 1)] = locale.monthName(m, QLocale::ShortFormat).toStdString();
    rs.longMonthNames[static_cast<size_t>(m - 1)] = locale.monthName(m, QLocale::LongFormat).toStdString();
  }
  for (int d = 1; d <= 7; ++d) {  // Monday first
    rs.shortDayNames[static_cast<size_t>(d - 1)] = locale.dayName(d, QLocale::ShortFormat).toStdString();
    rs.longDayNames[static_cast<size_t>(d - 1)] = locale.dayName(d, QLocale::LongFormat).toStdString();
  }
  return rs;
}

// QLocale() is the system locale unless the program (or a test) set another default.
QLocale SystemLocaleForSettings(const QLocale& locale) {
  // A system with no locale configured ("C", "POSIX") gets United States settings: the
  // program's own defaults, with dates as M/d/yy, rather than the C locale's "d MMM yyyy" that
  // nobody types.
  if (locale.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

void LoadSystemRegionalSettings() {
  kova::setRegionalSettings(RegionalSettingsOf(SystemLocaleForSettings(QLocale())));
}

}  // namespace kova::platform
