// The row reader: displayed rows read without moving the cursor, checked against what the cursor
// reads once the pending change is posted.
#include <gtest/gtest.h>

#include "../ledger/tempdir.h"
#include "dataset/table.h"
#include "fixture.h"

namespace kova {
namespace {

using testing::TempDir;

// NAV of each displayed row (-1 for empty), through the row reader.
std::vector<double> rowNavs(const Table& t) {
  // Rows are numbered from 1 to rowCount, and rowCount counts a pending new record. A null NAV
  // becomes -1, so a blank row differs from a row holding 0.
  std::vector<double> out;
  const Field& nav = t.fieldByName("NAV");
  for (uint32_t row = 1; row <= t.rowCount(); ++row) {
    const Value& v = nav.valueAt(row);
    out.push_back(v.isNull() ? -1 : v.asNumber());
  }
  return out;
}

// The same through the cursor: every record made current in turn.
std::vector<double> cursorNavs(Table& t) {
  std::vector<double> out;
  // Moving to the first record of an empty table sets eof, so the loop reads nothing.
  for (t.first(); !t.eof(); t.next()) {
    const Field& nav = t.fieldByName("NAV");
    out.push_back(nav.isNull() ? -1 : nav.asFloat());
    // Stops on the last record without another next(), which would only set eof and leave the same
    // record current.
    if (t.recNo() == t.recordCount()) break;
  }
  return out;
}

class RowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Five records with NAVs 1 to 5, so each NAV also gives the record's starting position.
    testing::writeFund(path, {{true, 100, {}, 1}, {true, 200, {}, 2}, {true, 300, {}, 3}, {true, 400, {}, 4}, {true, 500, {}, 5}});
    testing::openFund(t, path);
  }
  // Reads every row and checks that neither the cursor nor the state moved.
  std::vector<double> readWithoutMoving() {
    // A read of the rows must leave the record number, the state and the modified flag exactly as
    // they were.
    const uint32_t recNo = t.recNo();
    const DataSetState state = t.state();
    const bool modified = t.modified();
    auto navs = rowNavs(t);
    EXPECT_EQ(t.recNo(), recNo);
    EXPECT_EQ(t.state(), state);
    EXPECT_EQ(t.modified(), modified);
    return navs;
  }
  TempDir dir;
  std::string path = dir.file("T.fnd");
  Table t;
};

// Each step leaves an edit or a new record pending, and the rows read before the post must already
// place it where the post will store it. The steps run one after another on the same table, so
// each starts from what the one before it posted.
TEST_F(RowsTest, PendingChangesShowWhereTheyStandAndMatchTheCursorOncePosted) {
  struct Step {
    const char* name;
    std::function<void()> change;  // leaves a pending edit or new record
  };
  const Step steps[] = {
      {"edit of row 3", [&] { t.moveTo(3); t.edit(); t.fieldByName("NAV").setAsFloat(33); }},
      {"insert before row 2", [&] { t.moveTo(2); t.insert(); t.fieldByName("NAV").setAsFloat(15); }},
      {"insert at the top", [&] { t.first(); t.insert(); t.fieldByName("NAV").setAsFloat(0.5); }},
      {"append", [&] { t.moveTo(2); t.append(); t.fieldByName("NAV").setAsFloat(99); }},
      {"delete then edit of the last", [&] { t.moveTo(4); t.deleteRecord(); t.last(); t.edit(); t.fieldByName("NAV").clear(); }},
      {"delete then insert at the same place", [&] { t.moveTo(2); t.deleteRecord(); t.insert(); t.fieldByName("NAV").setAsFloat(7); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const uint32_t stored = t.recordCount();
    rowNavs(t);  // the rows are read (and kept) before the change
    s.change();
    const bool inserting = t.state() == DataSetState::Insert;
    // rowCount is the stored count, plus one while a new record is pending, minus one when the
    // step name begins with "delete" (rfind at 0 tests the prefix). For example, "delete then
    // insert at the same place" expects the stored count unchanged.
    EXPECT_EQ(t.rowCount(), stored + (inserting ? 1 : 0) - (std::string(s.name).rfind("delete", 0) == 0 ? 1 : 0));
    const std::vector<double> shown = readWithoutMoving();
    // For the current row, the row reader returns the field's edit buffer, not the stored value.
    EXPECT_EQ(t.fieldByName("NAV").valueAt(t.recNo()), t.fieldByName("NAV").value()) << "the current row is the buffer";
    t.post();
    EXPECT_EQ(cursorNavs(t), shown);
    EXPECT_EQ(rowNavs(t), shown) << "after the post, from the store";
  }
}

// While a record is being inserted at 3, recordCount still counts 5 stored records, but the rows
// show 6 with the blank one at row 3. Row numbers outside 1 to rowCount, and any row of a closed
// table, throw DatasetError.
TEST_F(RowsTest, ANewRowCountsBeforeItIsStoredAndVanishesWithCancel) {
  t.moveTo(3);
  t.insert();
  EXPECT_EQ(t.recordCount(), 5u);
  EXPECT_EQ(t.rowCount(), 6u);
  EXPECT_EQ(readWithoutMoving(), (std::vector<double>{1, 2, -1, 3, 4, 5})) << "blank in its place";
  t.cancel();
  EXPECT_EQ(t.rowCount(), 5u);
  EXPECT_EQ(readWithoutMoving(), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_THROW(t.rowValues(6), DatasetError);
  EXPECT_THROW(t.rowValues(0), DatasetError);
  t.close();
  EXPECT_THROW(t.rowValues(1), DatasetError);
}

// Each display text uses its field's settings. Row 2 shows the pending false as "N", row 5's
// purchase of 500 shows as "$500.00", and row 4 holds the date January 4, 2024 that writeFund gave
// it.
TEST_F(RowsTest, DisplayTextsFollowTheFieldsSettings) {
  t.moveTo(2);
  t.edit();
  t.fieldByName("Self").setAsBoolean(false);
  EXPECT_EQ(t.fieldByName("Self").displayTextAt(1), "Y");
  EXPECT_EQ(t.fieldByName("Self").displayTextAt(2), "N") << "the pending value";
  EXPECT_EQ(t.fieldByName("Purchase Amount").displayTextAt(5), "$500.00");
  EXPECT_EQ(t.fieldByName("Transaction Date").displayTextAt(4), "1/4/2024");
  EXPECT_EQ(t.recNo(), 2u);
}

// 3000 records, each with NAV equal to its position, are appended in one batch. Record 1500 is
// then left with an unposted NAV of -1500. Screens of 40 rows at several places, some of them read
// twice, must show the pending value at row 1500 and the stored value everywhere else. The top
// 2961 reaches exactly row 3000.
TEST(Rows, ScreensAnywhereInALargeTableMatchTheCursor) {
  TempDir dir;
  const std::string path = dir.file("L.fnd");
  testing::writeFund(path, {});
  Table t;
  testing::openFund(t, path);
  t.beginBatch();
  // NAV is the seventh column in fundColumns, so six leading empty values come first; the later
  // columns are left out.
  for (int i = 1; i <= 3000; ++i) t.appendRecord({Value(), Value(), Value(), Value(), Value(), Value(), Value::number(i)});
  t.commitBatch();
  t.moveTo(1500);
  t.edit();
  t.fieldByName("NAV").setAsFloat(-1500);
  const Field& nav = t.fieldByName("NAV");
  // Screens of 40 rows here and there, each painted twice, cell by cell.
  for (uint32_t top : {2961u, 1u, 1481u, 700u, 1481u, 2961u}) {
    for (int paint = 0; paint < 2; ++paint)
      for (uint32_t row = top; row < top + 40; ++row)
        EXPECT_EQ(nav.valueAt(row).asNumber(), row == 1500 ? -1500.0 : double(row)) << row;
  }
  EXPECT_EQ(t.recNo(), 1500u);
  EXPECT_EQ(t.state(), DataSetState::Edit);
}

}  // namespace
}  // namespace kova
