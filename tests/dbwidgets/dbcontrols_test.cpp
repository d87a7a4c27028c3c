/*
 * Tests the data-aware navigator and the bound edit, check box and memo controls against the fund
 * table that the shared ControlTest fixture opens. NavigatorTest holds a DBNavigator and reads its
 * enabled buttons as a string of initials, so each expectation checks the whole button set at
 * once. The tests drive the controls through clicks, key presses and focus changes. They then
 * check the table's state, record number, record count and field values, and the confirmations and
 * messages that the fixture's script recorded. Tests that move focus wait for their window to
 * become active before the first focus call.
 */
#include <QTest>
#include <QToolButton>

#include "dbwidgets/DBCheckBox.h"
#include "dbwidgets/DBEdit.h"
#include "dbwidgets/DBMemo.h"
#include "dbwidgets/DBNavigator.h"
#include "gridfixture.h"

namespace {

using kova::DataSetState;
using kova::DBNavigator;

class NavigatorTest : public ControlTest {
 protected:
  // The enabled buttons, as a string of their initials (First, Prior, Next, Last, Insert,
  // Delete, Edit, Post, Cancel = "FPNLIDEpC").
  std::string enabled() const {
    // The order must match the Button enum, since index i picks the initial for Button(i); the
    // lowercase p keeps Post apart from Prior.
    static const char initials[] = "FPNLIDEpC";
    std::string out;
    // Example: on record 1 of an open table in browse state, only Next, Last, Insert, Delete and
    // Edit are enabled, which gives "NLIDE".
    for (int i = 0; i < DBNavigator::kButtonCount; ++i)
      if (nav_.button(DBNavigator::Button(i))->isEnabled()) out += initials[i];
    return out;
  }
  DBNavigator nav_;
};

TEST_F(NavigatorTest, ButtonsAreEnabledByStateAndPlace) {
  nav_.setDataSource(&source);
  EXPECT_EQ(enabled(), "") << "closed table";
  openFund(3);
  EXPECT_EQ(enabled(), "NLIDE") << "first record";
  nav_.BtnClick(DBNavigator::Next);
  EXPECT_EQ(enabled(), "FPNLIDE");
  nav_.BtnClick(DBNavigator::Last);
  // On record 3 of 3, Next and Last go off as well.
  EXPECT_EQ(enabled(), "FPIDE");
  EXPECT_EQ(table.recNo(), 3u);
  nav_.BtnClick(DBNavigator::Edit);
  // In edit state Edit goes off and Post and Cancel come on, while Next and Last stay off at the
  // last record.
  EXPECT_EQ(enabled(), "FPIDpC");
  table.fieldByName("NAV").setAsFloat(99);
  nav_.BtnClick(DBNavigator::Cancel);
  // Cancel drops the 99 that was set, so the third record keeps 12.
  EXPECT_EQ(nav(3), 12);
  nav_.BtnClick(DBNavigator::Insert);
  EXPECT_EQ(table.state(), DataSetState::Insert);
  // The inserted row takes the current position, so after Post the count is 4 and record 3 holds
  // the new value 5.
  EXPECT_EQ(table.recNo(), 3u) << "before the current record";
  table.fieldByName("NAV").setAsFloat(5);
  nav_.BtnClick(DBNavigator::Post);
  EXPECT_EQ(table.recordCount(), 4u);
  EXPECT_EQ(nav(3), 5);
  nav_.BtnClick(DBNavigator::First);
  EXPECT_EQ(table.recNo(), 1u);

  // Delete asks first; Cancel keeps the record.
  script.answerConfirm(false);
  // With the scripted answer set to refuse, the record stays and the count remains 4.
  nav_.BtnClick(DBNavigator::Delete);
  EXPECT_EQ(table.recordCount(), 4u);
  script.answerConfirm(true);
  nav_.BtnClick(DBNavigator::Delete);
  EXPECT_EQ(table.recordCount(), 3u);
  // Each Delete press asked once; the script records every confirmation with a "confirm:" prefix.
  EXPECT_EQ(script.trace(), (QStringList{"confirm:Delete record?", "confirm:Delete record?"}));

  // A read-only table can only be moved through.
  table.close();
  // The flag is set while the table is closed, and the table is then reopened.
  table.setReadOnly(true);
  table.open();
  // The reopened table sits on its first record, and read-only leaves no Insert, Delete or Edit,
  // so only Next and Last remain.
  EXPECT_EQ(enabled(), "NL");
}

TEST_F(NavigatorTest, AnySubsetOfButtonsWithTheirHints) {
  // The layout follows enum order, not the order given here: First, then Last, then Post.
  nav_.setVisibleButtons({DBNavigator::Post, DBNavigator::First, DBNavigator::Last});
  nav_.resize(90, 25);
  nav_.show();
  EXPECT_FALSE(nav_.button(DBNavigator::Next)->isVisibleTo(&nav_));
  EXPECT_TRUE(nav_.button(DBNavigator::Post)->isVisibleTo(&nav_));
  // The 90 pixel width split over three visible buttons gives 30 each, and hidden buttons take no
  // room.
  EXPECT_EQ(nav_.button(DBNavigator::First)->geometry(), QRect(0, 0, 30, 25));
  EXPECT_EQ(nav_.button(DBNavigator::Last)->geometry(), QRect(30, 0, 30, 25));
  EXPECT_EQ(nav_.button(DBNavigator::Post)->geometry(), QRect(60, 0, 30, 25));
  const char* hints[] = {"First record", "Prior record", "Next record", "Last record", "Insert record",
                         "Delete record", "Edit record", "Post edit", "Cancel edit"};
  // Tooltips are checked for all nine buttons, visible or not.
  for (int i = 0; i < DBNavigator::kButtonCount; ++i)
    EXPECT_EQ(nav_.button(DBNavigator::Button(i))->toolTip(), hints[i]);
}

class BoundControlTest : public ControlTest {};

// Typing puts the record into edit state; the text reaches the field when the box is left or the
// record posted; refused text brings the field's message and the field keeps its value.
TEST_F(BoundControlTest, AnEditBoxWritesWhatIsTypedAndKeepsTheFieldOnARefusal) {
  openFund(2);
  QWidget window;
  kova::DBEdit box(&window);
  kova::DBEdit other(&window);
  other.move(0, 40);
  box.setDataSource(&source);
  box.setDataField("NAV");
  other.setDataSource(&source);
  other.setDataField("Transaction");
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Focus starts on the other box so that this box shows the display text, "$10.00", rather than
  // its edit text.
  other.setFocus();
  EXPECT_EQ(box.text(), "$10.00");
  box.setFocus();
  EXPECT_EQ(box.text(), "10.00") << "the edit text while focused";
  box.selectAll();
  // The first keystroke puts the table into Edit state before anything is posted.
  QTest::keyClicks(&box, "12.5");
  EXPECT_EQ(table.state(), DataSetState::Edit);
  EXPECT_EQ(box.text(), "12.5");
  // The box still has focus here, so the post itself takes the box's text into the field.
  table.post();
  EXPECT_EQ(nav(1), 12.5) << "the post took the typed text";

  box.selectAll();
  QTest::keyClicks(&box, "abc");
  // Leaving the box sends "abc" to the field, which refuses it; the message goes through the
  // script and the box falls back to the field's display text.
  other.setFocus();
  EXPECT_EQ(script.shownTexts(), QStringList{"'abc' is not a valid floating point value."});
  EXPECT_EQ(box.text(), "$12.50");
  EXPECT_EQ(table.fieldByName("NAV").asFloat(), 12.5);

  // A move shows the next record; a closed table shows nothing.
  table.cancel();
  table.next();
  EXPECT_EQ(box.text(), "$11.00");
  table.close();
  EXPECT_EQ(box.text(), "");
}

TEST_F(BoundControlTest, ACheckBoxAndAMemoEditTheirFields) {
  openFund(2);
  QWidget window;
  kova::DBCheckBox self(&window);
  kova::DBMemo memo(&window);
  kova::DBEdit elsewhere(&window);
  memo.move(0, 30);
  elsewhere.move(0, 200);
  self.setDataSource(&source);
  self.setDataField("Self");
  memo.setDataSource(&source);
  memo.setDataField("Transaction");
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Focus starts outside the check box, so focusing it later counts as one entry.
  elsewhere.setFocus();
  int entered = 0, exited = 0;
  QObject::connect(&self, &kova::DBCheckBox::entered, [&] { ++entered; });
  QObject::connect(&self, &kova::DBCheckBox::exited, [&] { ++exited; });
  EXPECT_TRUE(self.isChecked());
  self.setFocus();
  // Space toggles the box from checked to unchecked, which writes false to the field and puts the
  // table into Edit.
  QTest::keyClick(&self, Qt::Key_Space);
  EXPECT_EQ(table.state(), DataSetState::Edit);
  EXPECT_FALSE(table.fieldByName("Self").asBoolean());
  memo.setFocus();
  EXPECT_EQ(entered, 1);
  // Moving focus to the memo fires exited once for the check box.
  EXPECT_EQ(exited, 1);
  QTest::keyClicks(&memo, "Bought");
  // Leaving the memo writes its text into the field before any post.
  elsewhere.setFocus();
  EXPECT_EQ(table.fieldByName("Transaction").asString(), "Bought");
  table.post();
  // Moving away and back reloads the record, so the controls show the posted values.
  table.next();
  table.prior();
  EXPECT_FALSE(self.isChecked());
  EXPECT_EQ(memo.toPlainText(), "Bought");
}

}  // namespace
