/*
 * Builds the text lines of the fund report with fixed column widths counted in characters, not
 * UTF-16 units. RecordLineFormat looks up its fields once by name in the constructor, and each
 * line() call reads whatever record the table is on at that moment. The widths add up to
 * kReportLineWidth: the date takes 11, then a space, the text 12, and the eleven number columns
 * 152 (their widths plus one space each), so 11 + 1 + 12 + 152 = 176.
 */
#include "print/ReportLines.h"

#include <algorithm>
#include <string>

#include "dataset/format.h"
#include "dataset/table.h"
#include "ledger/fundrecord.h"

namespace kova::print {

namespace {

// How a number column writes its value.
enum class Kind { Money, Fixed3, Fixed4 };

// field names a fund record field; width is the number of characters the value is padded to on the
// left.
struct NumberColumn {
  const char* field;
  Kind kind;
  int width;
};

// The eleven number columns after the date and the transaction text, in line order.
constexpr NumberColumn kNumberColumns[11] = {
    {fund::NetInvestment, Kind::Money, 15},     {fund::PurchaseAmount, Kind::Money, 15},
    {fund::RedemptionAmount, Kind::Money, 15},  {fund::NAV, Kind::Money, 8},
    {fund::PurchShs, Kind::Fixed3, 11},         {fund::SaleShs, Kind::Fixed3, 11},
    {fund::CostOfSharesSold, Kind::Money, 15},  {fund::ShareBalance, Kind::Fixed3, 11},
    {fund::MarketValue, Kind::Money, 15},       {fund::CumulativeTaxCost, Kind::Money, 15},
    {fund::AvgCost, Kind::Fixed4, 10},
};

constexpr int kDateWidth = 10;
constexpr int kTextWidth = 11;

// The pad before a value: one space, and as many more as the value is shorter than its width.
void appendRightAligned(QString& line, const QString& text, int width) {
  // For example, "1.500" in width 11 gets 7 spaces; a value wider than its column gets exactly
  // one.
  line.append(QString(1 + std::max(0, width - CharacterCount(text)), QLatin1Char(' ')));
  line.append(text);
}

// The first `count` characters of `text`.
QString firstCharacters(const QString& text, int count) {
  qsizetype end = 0;
  // Steps over a surrogate pair as one character, so a cut never splits a pair.
  for (int n = 0; n < count && end < text.size(); ++n)
    end += (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate()) ? 2 : 1;
  return text.left(end);
}

}  // namespace

int CharacterCount(const QString& text) {
  int n = 0;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (!text[i].isLowSurrogate() || i == 0 || !text[i - 1].isHighSurrogate()) ++n;
  return n;
}

QString ColumnHeadingLine() {
  return QStringLiteral(
      "   Tr. Date Transaction         Net Inv.       Purch Amt      Redemp Amt      NAV   Purch Shs"
      "    Sale Shs       Cost/Sold   Share Bal      Market Val       Cum. Cost     Avg/Sh");
}

QString RuleLine() { return QStringLiteral("  ") + QString(kReportLineWidth - 2, QChar(0x2014)); }

QString PageNumberLine(int page, const QString& fileName) {
  return QStringLiteral("   PAGE ") + QString::number(page) + QStringLiteral("     ") + fileName;
}

QString DateLine(Date today, const QString& fileName, const RegionalSettings& rs) {
  return QString(6, QLatin1Char(' ')) + QString::fromStdString(formatDate(today, rs)) + QString(5, QLatin1Char(' ')) +
         fileName;
}

// With no '/', lastIndexOf gives -1 and the whole path is returned.
QString TableFileName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

RecordLineFormat::RecordLineFormat(const Table& table, const RegionalSettings& rs)
    : rs_(rs),
      money_(rs),
      date_(&table.fieldByName(fund::TransactionDate)),
      text_(&table.fieldByName(fund::Transaction)) {
  // Money columns always show two decimals, whatever the regional setting says.
  money_.currencyDecimals = 2;
  for (int i = 0; i < 11; ++i) numbers_[i] = &table.fieldByName(kNumberColumns[i].field);
}

QString RecordLineFormat::line() const {
  QString line;
  line.reserve(kReportLineWidth + 16);
  // A null date becomes blank and is padded to 11 spaces.
  const QString date = date_->isNull() ? QString() : QString::fromStdString(formatDate(date_->asDate(), rs_));
  appendRightAligned(line, date, kDateWidth);
  line.append(QLatin1Char(' '));
  const QString text = firstCharacters(QString::fromStdString(text_->asString()), kTextWidth);
  line.append(text);
  // The cut text has at most 11 characters, so at least one space follows it and the column always
  // ends at the same place.
  line.append(QString(1 + kTextWidth - CharacterCount(text), QLatin1Char(' ')));
  for (int i = 0; i < 11; ++i) {
    const double value = numbers_[i]->asFloat();  // a blank number reads 0
    std::string number;
    switch (kNumberColumns[i].kind) {
      case Kind::Money: number = formatCurrency(value, money_); break;
      case Kind::Fixed3: number = formatFixed(value, 3, rs_); break;
      case Kind::Fixed4: number = formatFixed(value, 4, rs_); break;
    }
    appendRightAligned(line, QString::fromStdString(number), kNumberColumns[i].width);
  }
  return line;
}

}  // namespace kova::print
