// The calendar: a look-up aid that shows a month as a grid of days, with the month's name, the
// year and the selected date in three panels, steps by month and by year, and lets the user pick
// a day.  Every time it is shown it starts on today's date.  It returns nothing and changes no
// data.
#pragma once

#include <QDate>
#include <QDialog>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace kova::platform {
class CalendarGrid;
class SpinButton;
}  // namespace kova::platform

class TCalendarForm : public QDialog {
  Q_OBJECT

 public:
  explicit TCalendarForm(QWidget* parent = nullptr);

  // Sets the calendar to today and shows its date in the panels.
  void FormActivate();
  // Shows the calendar's date: Panel3 the short date text, Panel1 the month's name, Panel2 the year.
  void Calendar1Change();
  void SpinButton1DownClick();  // previous month
  void SpinButton1UpClick();    // next month
  void SpinButton2DownClick();  // previous year
  void SpinButton2UpClick();    // next year
  void BitBtn1Click();

  // Where "today" comes from; tests fix it.
  std::function<QDate()> Today = [] { return QDate::currentDate(); };

  QFrame* Bevel1 = nullptr;
  QLabel* Panel1 = nullptr;
  kova::platform::SpinButton* SpinButton1 = nullptr;
  QLabel* Panel2 = nullptr;
  kova::platform::SpinButton* SpinButton2 = nullptr;
  kova::platform::CalendarGrid* Calendar1 = nullptr;
  QLabel* Panel3 = nullptr;
  QPushButton* BitBtn1 = nullptr;

 protected:
  // The dialog is modal, so it becomes active only by being shown: each show starts on today.
  void showEvent(QShowEvent* event) override;
};
