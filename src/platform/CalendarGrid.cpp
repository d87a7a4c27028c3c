/*
 * Keeps the selected date in date_ and routes every change through SetCalendarDate, which refuses
 * dates outside 1 to 9999, repaints and emits Changed only when the date really differs. Row 0
 * holds the day names; DayAt maps rows 1 to 6 and a column to a day number via firstColumn.
 * Painting, clicks and keys all go through DayAt, CellRect and setDay, so the drawn grid and the
 * clickable cells agree.
 */
#include "platform/CalendarGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace kova::platform {

namespace {

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// A default-constructed QDate or a day past the month's end is invalid and fails here as well.
bool inRange(const QDate& date) {
  return date.isValid() && date.year() >= kFirstYear && date.year() <= kLastYear;
}

}  // namespace

QString LongMonthName(int month) {
  static const char* const names[] = {"January", "February", "March",     "April",
                                      "May",     "June",     "July",      "August",
                                      "September", "October", "November", "December"};
  // Any other number gives an empty string.
  return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

QString ShortDayName(Qt::DayOfWeek day) {
  static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // Qt numbers the days 1 (Monday) to 7 (Sunday), so % 7 maps Sunday to index 0.
  return QString::fromLatin1(names[int(day) % 7]);
}

// StrongFocus lets the widget take focus for the arrow keys; the opaque attribute holds because
// paintEvent fills the whole rectangle.
CalendarGrid::CalendarGrid(QWidget* parent) : QWidget(parent), date_(QDate::currentDate()) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CalendarGrid::SetCalendarDate(const QDate& date) {
  if (!inRange(date)) return false;
  if (date != date_) {
    date_ = date;
    update();
    emit Changed();
  }
  return true;
}

void CalendarGrid::SetStartOfWeek(Qt::DayOfWeek day) {
  startOfWeek_ = day;
  update();
}

// Only the sign of step counts: the move is always one month. From 31 January, first is 1 January,
// plus 31 days gives 1 February, and the day becomes min(31, 28) = 28.
void CalendarGrid::moveMonth(int step) {
  const int day = date_.day();
  // A day in the target month: the day after this month's last, or the day before its first.
  const QDate first(date_.year(), date_.month(), 1);
  const QDate target = step > 0 ? first.addDays(first.daysInMonth()) : first.addDays(-1);
  // Stops at January of year 1 and December of year 9999.
  if (!inRange(target)) return;
  SetCalendarDate(QDate(target.year(), target.month(), std::min(day, target.daysInMonth())));
}

void CalendarGrid::moveYear(int step) {
  int day = date_.day();
  // Leaves the day valid in the target year; a target year outside 1 to 9999 is refused by
  // SetCalendarDate, so nothing changes.
  if (QDate::isLeapYear(date_.year()) && date_.month() == 2 && day == 29) day = 28;
  SetCalendarDate(QDate(date_.year() + step, date_.month(), day));
}

void CalendarGrid::PrevMonth() { moveMonth(-1); }
void CalendarGrid::NextMonth() { moveMonth(1); }
void CalendarGrid::PrevYear() { moveYear(-1); }
void CalendarGrid::NextYear() { moveYear(1); }

// A day past the month's end builds an invalid date, which SetCalendarDate refuses.
void CalendarGrid::setDay(int day) { SetCalendarDate(QDate(date_.year(), date_.month(), day)); }

int CalendarGrid::firstColumn() const {
  const int first = QDate(date_.year(), date_.month(), 1).dayOfWeek();  // 1 Monday .. 7 Sunday
  // With the week starting on Sunday (7) and the 1st on a Wednesday (3), (3 - 7 + 7) % 7 = 3, the
  // column headed "Wed".
  return (first - int(startOfWeek_) + 7) % 7;
}

int CalendarGrid::DayAt(int row, int column) const {
  if (row < 1 || row >= kRows || column < 0 || column >= kColumns) return 0;
  // With firstColumn 3, row 1 column 3 gives 1. The six week rows hold 42 cells, more than the 37
  // needed at worst (first column 6 plus 31 days).
  const int day = (row - 1) * kColumns + column - firstColumn() + 1;
  return day >= 1 && day <= date_.daysInMonth() ? day : 0;
}

QRect CalendarGrid::CellRect(int row, int column) const {
  // Edges come from the whole width and height, so the cells tile the widget without gaps, their
  // sizes differing by at most a pixel.
  const int x0 = column * width() / kColumns;
  const int x1 = (column + 1) * width() / kColumns;
  const int y0 = row * height() / kRows;
  const int y1 = (row + 1) * height() / kRows;
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

QSize CalendarGrid::sizeHint() const {
  const QFontMetrics fm(font());
  // Each column is as wide as "Wed" plus 12 pixels, each row the font's height plus 2.
  return QSize(kColumns * (fm.horizontalAdvance(QStringLiteral("Wed")) + 12),
               kRows * (fm.height() + 2));
}

void CalendarGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setFont(font());
  const QColor text = palette().color(QPalette::WindowText);
  for (int column = 0; column < kColumns; ++column) {
    // Column 0 is startOfWeek_; the arithmetic wraps back into Qt's 1 to 7 range.
    const auto weekday = Qt::DayOfWeek((int(startOfWeek_) - 1 + column) % 7 + 1);
    p.setPen(text);
    p.drawText(CellRect(0, column), Qt::AlignCenter, ShortDayName(weekday));
  }
  for (int row = 1; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const int day = DayAt(row, column);
      if (day == 0) continue;
      const QRect cell = CellRect(row, column);
      p.setPen(text);
      if (day == date_.day()) {
        p.fillRect(cell, palette().color(QPalette::Highlight));
        p.setPen(palette().color(QPalette::HighlightedText));
      }
      p.drawText(cell, Qt::AlignCenter, QString::number(day));
      // The dotted frame inside the selected cell shows keyboard focus.
      if (day == date_.day() && hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
        p.drawRect(cell.adjusted(1, 1, -2, -2));
      }
    }
  }
  // The grid's lines, as between the cells of a table.
  p.setPen(QColor(192, 192, 192));
  // The lines are drawn after the cells so that the highlight fill does not cover them.
  for (int column = 1; column < kColumns; ++column) {
    const int x = CellRect(0, column).left();
    p.drawLine(x, 0, x, height() - 1);
  }
  for (int row = 1; row < kRows; ++row) {
    const int y = CellRect(row, 0).top();
    p.drawLine(0, y, width() - 1, y);
  }
}

void CalendarGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  // max(1, ...) avoids dividing by zero on an empty widget; the clamp keeps a press on the right
  // or bottom edge in the last column or row.
  const int column = std::clamp(at.x() * kColumns / std::max(1, width()), 0, kColumns - 1);
  const int row = std::clamp(at.y() * kRows / std::max(1, height()), 0, kRows - 1);
  // A blank cell or a day name is not a day: the selection stays where it is.
  if (const int day = DayAt(row, column)) setDay(day);
}

void CalendarGrid::keyPressEvent(QKeyEvent* event) {
  int step = 0;
  switch (event->key()) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    // Up and Down move a week, one row of the grid.
    case Qt::Key_Up: step = -kColumns; break;
    case Qt::Key_Down: step = kColumns; break;
    default: QWidget::keyPressEvent(event); return;
  }
  // The arrows move within the month's day cells.
  const int day = date_.day() + step;
  // A step that leaves the month is ignored instead of changing the month.
  if (day >= 1 && day <= date_.daysInMonth()) setDay(day);
}

}  // namespace kova::platform
