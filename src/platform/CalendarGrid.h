// A month shown as a grid of days: seven columns and seven rows.  The first row holds the short
// day names from the first day of the week on, the other rows the day numbers of the month in
// week rows; cells outside the month stay blank.  The cell of the current day is selected.
// Clicking a day number, or moving with the arrow keys, makes it the day; blank cells cannot be
// selected.  Changed() follows every change of the date, whoever made it.
//
// The date stays within the years 1 to 9999; a step that would leave them does nothing.
#pragma once

#include <QDate>
#include <QWidget>

namespace kova::platform {

class CalendarGrid : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRows = 7;
  static constexpr int kColumns = 7;

  explicit CalendarGrid(QWidget* parent = nullptr);

  QDate CalendarDate() const { return date_; }
  // Refuses (returns false for) an invalid date or one outside the years 1 to 9999.
  bool SetCalendarDate(const QDate& date);
  int Year() const { return date_.year(); }
  int Month() const { return date_.month(); }
  int Day() const { return date_.day(); }

  // The same day in the month before or after, or that month's last day when it is shorter.
  void PrevMonth();
  void NextMonth();
  // The same day a year before or after; 29 February becomes 28 February.
  void PrevYear();
  void NextYear();

  Qt::DayOfWeek StartOfWeek() const { return startOfWeek_; }
  void SetStartOfWeek(Qt::DayOfWeek day);

  // The day number shown at (row, column), 0 for the day-name row and for blank cells.
  int DayAt(int row, int column) const;
  QRect CellRect(int row, int column) const;

  QSize sizeHint() const override;

 signals:
  void Changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The column of the month's first day in the first week row.
  int firstColumn() const;
  void moveMonth(int step);
  void moveYear(int step);
  void setDay(int day);

  QDate date_;
  Qt::DayOfWeek startOfWeek_ = Qt::Sunday;
};

// "January" to "December" for 1 to 12; "Sun" to "Sat" for Qt::Sunday to Qt::Saturday.  The
// program's own names, whatever the system's language.
QString LongMonthName(int month);
QString ShortDayName(Qt::DayOfWeek day);

}  // namespace kova::platform
