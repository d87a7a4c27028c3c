/*
 * Tests DBGrid and its DBGridModel against the fund table from ControlTest. One test runs the
 * model alone under QAbstractItemModelTester, and WarningsFail turns each warning into a test
 * failure, so every insert, delete, edit, append and close must reach the model as consistent row
 * changes. The other tests show the grid in an active window through show() and drive it with
 * keys. They check that the current cell and the current record track each other, that typing
 * edits in place, that Down past the last row appends, and that Ctrl+Delete asks before deleting.
 * The elsewhere button gives focus a target outside the grid.
 */
#include "dbwidgets/DBGrid.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dbwidgets/DBGridModel.h"
#include "gridfixture.h"

namespace {

using kova::DataSetState;

// Fails the running test on any warning the model tester (or Qt) gives.
class WarningsFail {
 public:
  // Installing the handler returns the previous one, which the destructor puts back, so the
  // override lasts only while the object lives.
  WarningsFail() : previous_(qInstallMessageHandler(&handler)) {}
  ~WarningsFail() { qInstallMessageHandler(previous_); }

 private:
  static void handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Debug and info messages pass, while warnings, critical and fatal messages each add a failure
    // that carries the message text.
    if (type != QtDebugMsg && type != QtInfoMsg) ADD_FAILURE() << message.toStdString();
  }
  QtMessageHandler previous_;
};

class GridTest : public ControlTest {
 protected:
  // Opens count records, shows the grid at 600x300 with the button placed below it, and leaves
  // focus in the grid.
  void show(int count) {
    openFund(count);
    grid.setDataSource(&source);
    grid.resize(600, 300);
    elsewhere->move(0, 310);
    window.show();
    window.activateWindow();
    // Key tests that depend on focus need the window to be active before the grid takes focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid.setFocus();
  }
  QString cell(int row, int column) const { return grid.model()->index(row, column).data().toString(); }
  int currentRow() const { return grid.currentIndex().row(); }

  QWidget window;
  // The grid and the button are children of window, so destroying window deletes them.
  kova::DBGrid& grid = *new kova::DBGrid(&window);
  QPushButton* elsewhere = new QPushButton("elsewhere", &window);
};

// Every change of the table reaches the model as inserted, removed, changed or reset rows that the
// model tester finds consistent, with the rows showing what the table holds.
TEST_F(GridTest, TheModelStaysConsistentThroughEveryChangeOfTheTable) {
  WarningsFail warnings;
  kova::DBGridModel model;
  // In Warning mode the tester reports through Qt warnings, which the WarningsFail created above
  // turn into failures.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  model.setDataSource(&source);
  EXPECT_EQ(model.rowCount(), 0);
  openFund(3);
  // Detaching and then reattaching while the table is open checks that the model picks up a table
  // that is already open.
  model.setDataSource(nullptr);
  model.setDataSource(&source);
  ASSERT_EQ(model.rowCount(), 3);
  // Fourteen columns; column 6 holds NAV.
  ASSERT_EQ(model.columnCount(), 14);
  EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), "NAV");
  auto navText = [&](int row) { return model.index(row, 6).data().toString().toStdString(); };
  EXPECT_EQ(navText(1), "$11.00");

  table.moveTo(2);
  // Model rows are zero-based and record numbers one-based, so record 2 is row 1.
  EXPECT_EQ(model.currentRow(), 1);
  // The new row appears at row 1, and the old record 2 moves down to row 2 until the cancel
  // removes the new row.
  table.insert();  // a new row before record 2
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.currentRow(), 1);
  EXPECT_EQ(navText(1), "");
  EXPECT_EQ(navText(2), "$11.00");
  table.cancel();
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(navText(1), "$11.00");

  table.edit();
  table.fieldByName("NAV").setText("15");
  EXPECT_EQ(navText(1), "$15.00") << "the edit buffer shows in its row";
  table.post();
  table.append();
  table.fieldByName("NAV").setText("7");
  table.post();
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(navText(3), "$7.00");
  table.moveTo(1);
  // Deleting record 1 leaves the edited $15.00 record at row 0.
  table.deleteRecord();
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(navText(0), "$15.00");
  // The appended record becomes the current row, row 3 of 4.
  table.appendRecord({kova::Value()});
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.currentRow(), 3);
  table.close();
  EXPECT_EQ(model.rowCount(), 0);
  // Closing clears columns as well as rows; reopening brings back all 4 rows.
  EXPECT_EQ(model.columnCount(), 0);
  table.open();
  EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(GridTest, TheSelectionAndTheCurrentRecordFollowEachOther) {
  show(30);
  EXPECT_EQ(currentRow(), 0);
  EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "Transaction Date");
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(table.recNo(), 2u);
  // Ctrl+End moves to record 30 and leaves the column at 0.
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(table.recNo(), 30u);
  EXPECT_EQ(grid.currentIndex().column(), 0) << "Ctrl+End keeps the column";
  QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(table.recNo(), 1u);
  // Moving the table moves the grid: record 17 shows as row 16.
  table.moveTo(17);
  EXPECT_EQ(currentRow(), 16);
  table.last();
  EXPECT_EQ(currentRow(), 29);

  // Tab goes from cell to cell, and the grid says when the column changed.
  int entered = 0;
  QObject::connect(&grid, &kova::DBGrid::colEnter, [&] { ++entered; });
  // Two Tabs move from column 0 to column 2, the Self field, and colEnter fires once for each
  // column change.
  QTest::keyClick(&grid, Qt::Key_Tab);
  QTest::keyClick(&grid, Qt::Key_Tab);
  EXPECT_EQ(grid.selectedIndex(), 2);
  EXPECT_EQ(grid.selectedField()->name(), "Self");
  EXPECT_EQ(entered, 2);
  // Up moves from record 30 to record 29 without another colEnter.
  QTest::keyClick(&grid, Qt::Key_Up);
  EXPECT_EQ(entered, 2) << "a move to another row keeps the column";
  EXPECT_EQ(table.recNo(), 29u);
}

// Typing into a cell edits the record; the edit shows in the row until a move posts it.  Text a
// field refuses goes to the error box and the field keeps its value.
TEST_F(GridTest, TypingEditsTheRecordInPlaceAndAMovePostsIt) {
  show(3);
  grid.setCurrentIndex(grid.model()->index(0, 6));
  // A printable key on a cell opens its editor with that key as the first text and puts the table
  // into Edit.
  QTest::keyClicks(&grid, "2");
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr) << "typing opens the cell's editor";
  EXPECT_EQ(table.state(), DataSetState::Edit);
  QTest::keyClicks(editor, "5");
  // Tab commits "25" to the field and moves to column 7 without posting, so the table stays in
  // Edit.
  QTest::keyClick(editor, Qt::Key_Tab);
  EXPECT_EQ(cell(0, 6), "$25.00");
  EXPECT_EQ(grid.currentIndex().column(), 7);
  EXPECT_EQ(table.state(), DataSetState::Edit);
  EXPECT_EQ(nav(1), 25) << "the row shows the edit buffer";
  // Moving to another row posts the edit: the table returns to Browse and is no longer modified.
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(table.state(), DataSetState::Browse);
  EXPECT_EQ(table.recNo(), 2u);
  EXPECT_FALSE(table.modified());
  EXPECT_EQ(nav(1), 25) << "posted";

  grid.setCurrentIndex(grid.model()->index(1, 0));
  // Row 1, column 0 is the date of record 2.
  QTest::keyClicks(&grid, "x");
  editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "x") << "the typed key replaces the cell's text";
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // Enter commits the editor from the event loop
  EXPECT_EQ(script.shownTexts(), QStringList{"'x' is not a valid date."});
  // The refused text leaves the stored date non-null.
  EXPECT_FALSE(table.rowValues(2)[0].isNull()) << "the date stays";
  // Escape cancels the edit that the typing began.
  QTest::keyClick(&grid, Qt::Key_Escape);
  EXPECT_EQ(table.state(), DataSetState::Browse);
}

TEST_F(GridTest, DownOnTheLastRowAppendsAndAnUntouchedNewRowGoesWhenTheGridIsLeft) {
  show(2);
  QTest::keyClick(&grid, Qt::Key_Down);
  // From record 1 of 2, the first Down goes to record 2 and the second appends a new row in Insert
  // state.
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(table.state(), DataSetState::Insert);
  EXPECT_EQ(grid.model()->rowCount(), 3);
  EXPECT_EQ(currentRow(), 2);
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(grid.model()->rowCount(), 3) << "no second new row below an untouched one";
  // Leaving the grid drops the untouched new row, so both the model and the table return to 2
  // rows.
  elsewhere->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(table.state(), DataSetState::Browse);
  EXPECT_EQ(grid.model()->rowCount(), 2);
  EXPECT_EQ(table.recordCount(), 2u);

  // A new row that was typed into stays, and Down from it begins the next.
  grid.setFocus(Qt::TabFocusReason);
  QTest::keyClick(&grid, Qt::Key_Down);
  grid.setCurrentIndex(grid.model()->index(2, 6));
  QTest::keyClicks(&grid, "3");
  // Down from the editor posts "3" as record 3 and begins another new row at row 3, so the state
  // stays Insert.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(table.recordCount(), 3u);
  EXPECT_EQ(nav(3), 3);
  EXPECT_EQ(table.state(), DataSetState::Insert);
  EXPECT_EQ(currentRow(), 3);
}

TEST_F(GridTest, CtrlDeleteDeletesTheRecordOnlyWhenTheUserSaysOk) {
  show(3);
  table.moveTo(2);
  script.answerConfirm(false);
  QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(table.recordCount(), 3u);
  script.answerConfirm(true);
  QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(table.recordCount(), 2u);
  // After record 2 is deleted, the former record 3, with NAV 12, becomes record 2 at row 1.
  EXPECT_EQ(nav(2), 12);
  EXPECT_EQ(currentRow(), 1);
  EXPECT_EQ(script.trace(), (QStringList{"confirm:Delete record?", "confirm:Delete record?"}));
}

// The row indicator marks the current record: its section paints differently from the others.
TEST_F(GridTest, TheRowIndicatorMarksTheCurrentRecord) {
  show(3);
  // Grabs the header viewport and cuts out the strip for the given row, so two rows can be
  // compared pixel by pixel.
  auto section = [&](int row) {
    QHeaderView* h = grid.verticalHeader();
    const QImage image = h->viewport()->grab().toImage();
    return image.copy(0, h->sectionViewportPosition(row), h->width(), h->sectionSize(row));
  };
  EXPECT_NE(section(0), section(1));
  const QImage browse = section(0);
  table.edit();
  // Processing events lets the header repaint before the grab.
  QApplication::processEvents();
  EXPECT_NE(section(0), browse) << "an edited record has its own mark";
  table.cancel();
  table.moveTo(2);
  QApplication::processEvents();
  // After the move to record 2, rows 0 and 2 are both non-current and paint alike, while row 1
  // takes the browse mark that row 0 had before.
  EXPECT_EQ(section(0), section(2));
  EXPECT_EQ(section(1), browse);
}

}  // namespace
