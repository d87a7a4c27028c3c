#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "dataset/regional.h"
#include "platform/CalendarGrid.h"
#include "platform/SpinButton.h"
#include "platform/qt_printers.h"
#include "util/Calform.h"

using kova::platform::CalendarGrid;
using kova::platform::SpinButton;

namespace {

class CalendarTest : public ::testing::Test {
 protected:
  CalendarTest() {
    kova::RegionalSettings rs = kova::RegionalSettings::unitedStates();
    rs.shortDateFormat = "M/d/yyyy";
    kova::setRegionalSettings(rs);
    form.Today = [] { return QDate(2024, 2, 14); };
  }
  ~CalendarTest() override { kova::setRegionalSettings(kova::RegionalSettings::unitedStates()); }

  void click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  TCalendarForm form;
};

// Each step through the arrows beside the month and the year, with the panels following.
TEST_F(CalendarTest, MonthAndYearStepsKeepTheDayWhereTheTargetMonthHasIt) {
  enum Arrow { NextMonth, PrevMonth, NextYear, PrevYear };
  struct Case {
    QDate from;
    Arrow arrow;
    QDate to;
  } cases[] = {
      {{2024, 1, 31}, NextMonth, {2024, 2, 29}},   // into a leap February
      {{2023, 1, 31}, NextMonth, {2023, 2, 28}},
      {{2024, 3, 31}, PrevMonth, {2024, 2, 29}},
      {{2023, 3, 31}, PrevMonth, {2023, 2, 28}},
      {{2000, 1, 31}, NextMonth, {2000, 2, 29}},   // 2000 is a leap year
      {{1900, 1, 31}, NextMonth, {1900, 2, 28}},   // 1900 is not
      {{2024, 5, 31}, NextMonth, {2024, 6, 30}},
      {{2024, 12, 15}, NextMonth, {2025, 1, 15}},  // December to January
      {{2025, 1, 15}, PrevMonth, {2024, 12, 15}},
      {{2024, 2, 29}, NextYear, {2025, 2, 28}},
      {{2024, 2, 29}, PrevYear, {2023, 2, 28}},
      {{2000, 2, 28}, NextYear, {2001, 2, 28}},
      {{1999, 2, 28}, NextYear, {2000, 2, 28}},
      {{2023, 7, 4}, PrevYear, {2022, 7, 4}},
      // At the ends of the years shown a step does nothing.
      {{9999, 12, 31}, NextMonth, {9999, 12, 31}},
      {{9999, 6, 1}, NextYear, {9999, 6, 1}},
      {{1, 1, 1}, PrevMonth, {1, 1, 1}},
      {{1, 6, 1}, PrevYear, {1, 6, 1}},
  };
  for (const Case& c : cases) {
    const std::string label = c.from.toString(Qt::ISODate).toStdString() + " arrow " +
                              std::to_string(int(c.arrow));
    ASSERT_TRUE(form.Calendar1->SetCalendarDate(c.from)) << label;
    SpinButton* spin = c.arrow == NextMonth || c.arrow == PrevMonth ? form.SpinButton1 : form.SpinButton2;
    click(c.arrow == NextMonth || c.arrow == NextYear ? spin->UpButton() : spin->DownButton());
    EXPECT_EQ(form.Calendar1->CalendarDate(), c.to) << label;
    EXPECT_EQ(form.Panel1->text(), kova::platform::LongMonthName(c.to.month())) << label;
    EXPECT_EQ(form.Panel2->text(), QString::number(c.to.year())) << label;
    EXPECT_EQ(form.Panel3->text(), QStringLiteral("%1/%2/%3").arg(c.to.month()).arg(c.to.day())
                                       .arg(c.to.year(), 4, 10, QLatin1Char('0')))
        << label;
  }
}

// February 2024 begins on a Thursday: weeks start on Sunday, and the cells before the 1st and
// after the 29th are blank.
TEST_F(CalendarTest, TheGridShowsTheMonthInWeekRowsWithBlankCellsThatCannotBeChosen) {
  form.resize(form.size());
  CalendarGrid& grid = *form.Calendar1;
  grid.SetCalendarDate(QDate(2024, 2, 14));
  form.Calendar1Change();
  EXPECT_EQ(grid.DayAt(0, 0), 0) << "day names";
  EXPECT_EQ(grid.DayAt(1, 3), 0);
  EXPECT_EQ(grid.DayAt(1, 4), 1);
  EXPECT_EQ(grid.DayAt(2, 0), 4);
  EXPECT_EQ(grid.DayAt(5, 4), 29);
  EXPECT_EQ(grid.DayAt(5, 5), 0);
  for (int column = 0; column < 7; ++column) EXPECT_EQ(grid.DayAt(6, column), 0);

  QSignalSpy changed(&grid, &CalendarGrid::Changed);
  for (auto [row, column] : {std::pair{1, 0}, {5, 6}, {6, 3}, {0, 2}})
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(row, column).center());
  EXPECT_EQ(grid.CalendarDate(), QDate(2024, 2, 14));
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(form.Panel3->text(), "2/14/2024");

  // A day number is chosen at once, and the panel shows it.
  QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(2, 0).center());
  EXPECT_EQ(grid.CalendarDate(), QDate(2024, 2, 4));
  EXPECT_EQ(form.Panel3->text(), "2/4/2024");
  // The arrow keys stay on the month's days.
  grid.SetCalendarDate(QDate(2024, 2, 1));
  QTest::keyClick(&grid, Qt::Key_Left);
  QTest::keyClick(&grid, Qt::Key_Up);
  EXPECT_EQ(grid.CalendarDate(), QDate(2024, 2, 1));
  QTest::keyClick(&grid, Qt::Key_Down);
  QTest::keyClick(&grid, Qt::Key_Right);
  EXPECT_EQ(grid.CalendarDate(), QDate(2024, 2, 9));
}

TEST_F(CalendarTest, EveryShowStartsOnToday) {
  form.show();
  EXPECT_EQ(form.Calendar1->CalendarDate(), QDate(2024, 2, 14));
  EXPECT_EQ(form.Panel1->text(), "February");
  EXPECT_EQ(form.Panel2->text(), "2024");
  EXPECT_EQ(form.Panel3->text(), "2/14/2024");
  click(form.SpinButton1->UpButton());
  click(form.SpinButton2->UpButton());
  EXPECT_EQ(form.Panel3->text(), "3/14/2025");
  form.BitBtn1->click();
  EXPECT_FALSE(form.isVisible());

  form.Today = [] { return QDate(2024, 3, 1); };
  form.show();
  EXPECT_EQ(form.Calendar1->CalendarDate(), QDate(2024, 3, 1));
  EXPECT_EQ(form.Panel1->text(), "March");
  EXPECT_EQ(form.Panel3->text(), "3/1/2024");
  form.hide();
  // Shown again on the same day it was left at: the panels still show it.
  form.Calendar1->SetCalendarDate(QDate(2024, 3, 1));
  form.Panel3->clear();
  form.show();
  EXPECT_EQ(form.Panel3->text(), "3/1/2024");
  form.hide();
}

// A held arrow steps once after 400 ms and then every 100 ms, until it is let go.
TEST_F(CalendarTest, AHeldArrowRepeatsUntilReleased) {
  form.Calendar1->SetCalendarDate(QDate(2024, 1, 15));
  QToolButton* up = form.SpinButton1->UpButton();
  EXPECT_EQ(up->autoRepeatDelay(), 400);
  EXPECT_EQ(up->autoRepeatInterval(), 100);
  QSignalSpy steps(form.SpinButton1, &SpinButton::UpClick);
  QTest::mousePress(up, Qt::LeftButton);
  QTest::qWait(200);
  EXPECT_EQ(steps.count(), 0) << "repeated before the first delay";
  QTest::qWait(500);
  QTest::mouseRelease(up, Qt::LeftButton);
  const int held = steps.count();
  EXPECT_GE(held, 2);
  QTest::qWait(300);
  EXPECT_EQ(steps.count(), held) << "went on after the release";
  EXPECT_EQ(form.Calendar1->CalendarDate(), QDate(2024, 1, 15).addMonths(held));

  // The keyboard reaches the arrows too.
  QSignalSpy down(form.SpinButton2, &SpinButton::DownClick);
  QTest::keyClick(form.SpinButton2, Qt::Key_Down);
  EXPECT_EQ(down.count(), 1);
}

}  // namespace
