/*
 * Tests the table: opening by name with declared fields, cursor moves, edit, insert, post and
 * cancel, bookmarks, notices to data sources, value checks, creating tables, batches and closing.
 * SetUp writes three records with NAVs 10, 20 and 30 but does not open them; tests call open()
 * when they need the table. navsOnDisk reads the stored NAVs through t when it is open, or else
 * through a separate read-only table. Several tests close t before reading the file again or
 * before opening another table on it.
 */
#include "dataset/table.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cmath>
#include <filesystem>

#include "dataset/path.h"
#include "fixture.h"
#include "../ledger/tempdir.h"

namespace kova {
namespace {

using testing::Entry;
using testing::FundView;
using testing::TempDir;

class TableTest : public ::testing::Test {
 protected:
  // Self true, purchases of 100, 200 and 300, and NAVs of 10, 20 and 30, dated January 1 to 3,
  // 2024.
  void SetUp() override { testing::writeFund(path, {{true, 100, {}, 10}, {true, 200, {}, 20}, {true, 300, {}, 30}}); }
  void open() { testing::openFund(t, path); }
  double nav() const { return t.fieldByName("NAV").asFloat(); }
  // The stored NAVs, read through the open table (which holds the file's lock) or anew.
  std::vector<double> navsOnDisk() {
    Table own;
    Table* e = &t;
    // The separate table declares no fields, so it makes its own from the file's columns.
    if (!t.active()) {
      own.setTableName(path);
      own.setReadOnly(true);
      own.open();
      e = &own;
    }
    // rowValues shows pending changes, so the table must not be in edit or insert state for the
    // values to be the stored ones.
    EXPECT_NE(e->state(), DataSetState::Edit);
    EXPECT_NE(e->state(), DataSetState::Insert);
    std::vector<double> out;
    for (uint32_t i = 1; i <= e->recordCount(); ++i) {
      const Record& r = e->rowValues(i);
      // NAV is read by column position: it is column 6 in fundColumns.
      out.push_back(r[6].isNull() ? -1 : r[6].asNumber());
    }
    return out;
  }
  TempDir dir;
  std::string path = dir.file("T.fnd");
  Table t;
};

// While the table is open, setTableName and setReadOnly throw DatasetError and leave the name
// unchanged; a second open does nothing.
TEST_F(TableTest, NameAndReadOnlyFlagAreFixedWhileOpen) {
  open();
  try {
    t.setTableName("other.fnd");
    FAIL();
  } catch (const DatasetError& e) {
    EXPECT_STREQ(e.what(), "Cannot perform this operation on an open dataset");
  }
  EXPECT_THROW(t.setReadOnly(true), DatasetError);
  EXPECT_EQ(t.tableName(), path);
  t.open();  // opening an open table does nothing
  EXPECT_TRUE(t.active());
}

TEST_F(TableTest, PathsAreKeptWholeUpToTheSystemsLimit) {
  // A folder whose path alone is longer than the 79 characters older systems kept.
  const std::string folder = dir.file("Documents/Personal Finance/Mutual Funds/Retirement accounts");
  std::filesystem::create_directories(folder);
  const std::string deep = folder + "/FUND.fnd";
  ASSERT_GT(deep.size(), 79u);
  testing::writeFund(deep, {{true, 1, {}, 42}});
  testing::openFund(t, deep);
  EXPECT_EQ(t.tableName(), deep);
  EXPECT_EQ(t.fieldByName("NAV").asFloat(), 42);
  t.close();

  // One byte longer than maxPathLength(); the error message gives that byte count.
  const std::string tooLong = "/" + std::string(maxPathLength(), 'x');
  try {
    t.setTableName(tooLong);
    FAIL();
  } catch (const DatasetError& e) {
    EXPECT_NE(std::string(e.what()).find("The path is too long (" + std::to_string(tooLong.size()) + " bytes"), std::string::npos) << e.what();
  }
  EXPECT_EQ(t.tableName(), deep) << "a refused name leaves the old one";
  // A name exactly maxPathLength() long is still taken.
  t.setTableName(std::string(maxPathLength(), 'y'));  // at the limit: taken (opening then fails)
  EXPECT_THROW(createTable(tooLong, testing::fundColumns()), DatasetError);
}

// A relative name is looked up when the table opens. The current directory is put back right after
// open, so later tests run from where they began, and the records opened are still there.
TEST_F(TableTest, ARelativeNameIsLookedUpInTheCurrentDirectory) {
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  t.setTableName("T.fnd");
  for (const FieldSpec& s : testing::fundSpecs()) t.addField(s);
  t.open();
  std::filesystem::current_path(old);
  EXPECT_EQ(t.recordCount(), 3u);
}

// A read-only table refuses every write with DatasetError, stays in Browse, and leaves the file's
// bytes unchanged.
TEST_F(TableTest, ReadOnlyTableIsNeverWritten) {
  const std::string before = testing::readFile(path);
  t.setReadOnly(true);
  open();
  EXPECT_THROW(t.edit(), DatasetError);
  EXPECT_THROW(t.append(), DatasetError);
  EXPECT_THROW(t.deleteRecord(), DatasetError);
  EXPECT_THROW(t.appendRecord({}), DatasetError);
  EXPECT_EQ(t.state(), DataSetState::Browse);
  t.close();
  EXPECT_EQ(testing::readFile(path), before);
}

// Columns are matched to declared fields by name in any case. Money and Number columns may serve
// either a currency or a float field. A missing column, or any other mismatch (an alpha of size 40
// for the declared 50, a logical stored as a number, a date as alpha, NAV as Long), fails with the
// message shown and leaves the table closed.
TEST_F(TableTest, FieldsBindByNameIgnoringCaseAndType) {
  struct Case {
    const char* name;
    std::vector<ColumnDef> columns;
    std::string error;  // empty: opens
  };
  auto columns = testing::fundColumns();
  // with replaces column i in a copy of the columns; without removes it.
  auto with = [&](size_t i, ColumnDef def) {
    auto c = columns;
    c[i] = def;
    return c;
  };
  auto without = [&](size_t i) {
    auto c = columns;
    c.erase(c.begin() + static_cast<long>(i));
    return c;
  };
  const Case cases[] = {
      {"as made", columns, ""},
      {"names in another case", with(6, {"nav", ColumnType::Money}), ""},
      {"money where number is declared", with(7, {"Purch Shs this Trans", ColumnType::Money}), ""},
      {"number where money is declared", with(4, {"Purchase Amount", ColumnType::Number}), ""},
      {"missing field", without(6), "Field 'NAV' not found"},
      {"alpha of another size", with(1, {"Transaction", ColumnType::Alpha, 40}),
       "Field 'Transaction' is not of the expected type"},
      {"Self as a number", with(2, {"Self", ColumnType::Number}), "Field 'Self' is not of the expected type"},
      {"date as alpha", with(0, {"Transaction Date", ColumnType::Alpha, 10}),
       "Field 'Transaction Date' is not of the expected type"},
      {"NAV as an integer", with(6, {"NAV", ColumnType::Long}), "Field 'NAV' is not of the expected type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    createTable(dir.file("B.fnd"), c.columns);
    Table b;
    try {
      testing::openFund(b, dir.file("B.fnd"));
      EXPECT_EQ(c.error, "");
      // Every accepted case keeps the column order, so NAV stays at position 6.
      EXPECT_EQ(b.fieldByName("NAV").column(), 6);
    } catch (const DatasetError& e) {
      EXPECT_EQ(e.what(), c.error);
      EXPECT_FALSE(b.active());
    }
  }
  open();
  // Lookup ignores case and returns the same Field object.
  EXPECT_EQ(&t.fieldByName("purchase amount"), &t.fieldByName("Purchase Amount"));
  try {
    t.fieldByName("Colour");
    FAIL();
  } catch (const DatasetError& e) {
    EXPECT_STREQ(e.what(), "Field 'Colour' not found");
  }
}

// bof is set on the first record and eof once a move goes past the last. A move past either end
// sets the flag and leaves the record where it was. An empty table opens at eof with record number
// 0 and no sequence number, and its fields read 0 and false.
TEST_F(TableTest, MovesAndTheirFlags) {
  open();
  EXPECT_EQ(t.recNo(), 1u);
  EXPECT_TRUE(t.bof());
  EXPECT_FALSE(t.eof());
  t.next();
  t.next();
  EXPECT_EQ(t.recNo(), 3u);
  EXPECT_FALSE(t.eof());
  t.next();  // from the last: the flag, same record
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.recNo(), 3u);
  EXPECT_EQ(nav(), 30);
  t.prior();
  EXPECT_EQ(t.recNo(), 2u);
  EXPECT_FALSE(t.eof());
  t.first();
  t.prior();
  EXPECT_TRUE(t.bof());
  EXPECT_EQ(t.recNo(), 1u);
  t.last();
  EXPECT_EQ(nav(), 30);
  EXPECT_EQ(t.recordCount(), 3u);

  testing::writeFund(dir.file("E.fnd"), {});
  Table e;
  testing::openFund(e, dir.file("E.fnd"));
  EXPECT_TRUE(e.eof());
  EXPECT_EQ(e.recNo(), 0u);
  EXPECT_FALSE(e.sequenceNumber());
  EXPECT_EQ(e.fieldByName("NAV").asFloat(), 0);
  EXPECT_FALSE(e.fieldByName("Self").asBoolean());
}

// A move posts an edit that changed something and drops one that changed nothing. A new record
// that nothing changed disappears on a move, while a changed one is stored. The expected list
// shows that the insert after prior() went before record 1, giving 5, 10, 22, 30.
TEST_F(TableTest, AMoveEndsAnEdit) {
  open();
  t.moveTo(2);
  t.edit();
  t.fieldByName("NAV").setAsFloat(22);
  t.next();  // changed: posted
  EXPECT_EQ(t.state(), DataSetState::Browse);
  t.moveTo(3);
  t.edit();
  t.first();  // unchanged: dropped
  t.append();
  t.prior();  // an unchanged new record vanishes
  EXPECT_EQ(t.recordCount(), 3u);
  t.insert();
  t.fieldByName("NAV").setAsFloat(5);
  t.last();  // a changed new record is posted
  EXPECT_EQ(navsOnDisk(), (std::vector<double>{5, 10, 22, 30}));
}

TEST_F(TableTest, EditPostInsertAppendDeleteCancel) {
  open();
  t.moveTo(2);
  t.edit();
  t.fieldByName("NAV").setAsFloat(99);
  EXPECT_EQ(nav(), 99);
  // cancel puts the stored 20 back.
  t.cancel();
  EXPECT_EQ(nav(), 20);

  t.insert();  // before record 2
  EXPECT_EQ(t.state(), DataSetState::Insert);
  t.fieldByName("NAV").setAsFloat(15);
  t.post();
  EXPECT_EQ(t.recNo(), 2u);
  EXPECT_EQ(navsOnDisk(), (std::vector<double>{10, 15, 20, 30}));

  t.append();
  EXPECT_FALSE(t.sequenceNumber()) << "not stored yet";
  t.fieldByName("NAV").setAsFloat(40);
  t.post();
  // The appended record is fifth and gets sequence number 5 only once it is posted.
  EXPECT_EQ(t.recNo(), 5u);
  EXPECT_EQ(t.sequenceNumber(), 5u);

  t.moveTo(1);
  t.deleteRecord();
  // Deleting record 1 (NAV 10) keeps the position, so 15 is now current.
  EXPECT_EQ(t.recNo(), 1u);
  EXPECT_EQ(nav(), 15);
  t.last();
  t.deleteRecord();  // the last: the new last is current
  EXPECT_EQ(t.recNo(), 3u);
  EXPECT_EQ(nav(), 30);
  t.append();
  // Only the pending new record is discarded; the stored 15, 20 and 30 remain.
  t.deleteRecord();  // while inserting: only the new record goes
  EXPECT_EQ(navsOnDisk(), (std::vector<double>{15, 20, 30}));

  // appendRecord stores at once; the values left out (here from NAV onward) are stored as null.
  t.appendRecord({Value::date(2024, 5, 1), Value::text("Bought"), Value::logical(true)});
  EXPECT_EQ(t.recNo(), 4u);
  EXPECT_EQ(t.fieldByName("Transaction").asString(), "Bought");
  EXPECT_TRUE(t.fieldByName("NAV").isNull());
  EXPECT_EQ(navsOnDisk(), (std::vector<double>{15, 20, 30, -1})) << "stored at once";
}

// On an empty table, edit begins a new record, and deleteRecord throws because there is no record
// to delete.
TEST_F(TableTest, EditOnAnEmptyTableBeginsANewRecord) {
  testing::writeFund(dir.file("E.fnd"), {});
  Table e;
  testing::openFund(e, dir.file("E.fnd"));
  EXPECT_THROW(e.deleteRecord(), DatasetError);
  e.edit();
  EXPECT_EQ(e.state(), DataSetState::Insert);
  e.fieldByName("NAV").setAsFloat(1);
  e.post();
  EXPECT_EQ(e.recordCount(), 1u);
  EXPECT_EQ(e.recNo(), 1u);
}

// Each setter, setText included, throws while the table is browsing, and NAV keeps its stored 10.
TEST_F(TableTest, WritesNeedEditOrInsertMode) {
  open();
  for (auto write : std::vector<std::function<void()>>{
           [&] { t.fieldByName("NAV").setAsFloat(1); },
           [&] { t.fieldByName("Transaction Date").setAsDate(Date::fromYmd(2024, 1, 1)); },
           [&] { t.fieldByName("Self").setText("Y"); }}) {
    try {
      write();
      FAIL();
    } catch (const DatasetError& e) {
      EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode");
    }
  }
  EXPECT_EQ(nav(), 10);
}

// getBookmark gives an empty handle during an edit, an insert, or on an empty table. freeBookmark
// empties the handle, and going to an empty handle does nothing. A bookmark follows its record
// when rows before it are inserted or deleted. Going to a deleted record throws and leaves the
// cursor where it was, as does going to a bookmark from an earlier opening.
TEST_F(TableTest, Bookmarks) {
  open();
  t.moveTo(3);
  auto mark = t.getBookmark();
  ASSERT_TRUE(mark);
  t.first();
  t.gotoBookmark(mark);
  EXPECT_EQ(t.recNo(), 3u);
  t.freeBookmark(mark);
  EXPECT_FALSE(mark);
  t.gotoBookmark(mark);  // none: nothing happens
  EXPECT_EQ(t.recNo(), 3u);
  t.edit();
  EXPECT_FALSE(t.getBookmark());
  t.cancel();
  t.append();
  EXPECT_FALSE(t.getBookmark());
  t.cancel();
  testing::writeFund(dir.file("E.fnd"), {});
  Table e;
  testing::openFund(e, dir.file("E.fnd"));
  EXPECT_FALSE(e.getBookmark());

  // A bookmark names its record: rows inserted or deleted before it move it along.
  t.moveTo(3);  // NAV 30
  auto third = t.getBookmark();
  t.moveTo(2);
  auto second = t.getBookmark();
  t.first();
  t.insert();
  t.fieldByName("NAV").setAsFloat(5);
  t.post();
  t.gotoBookmark(third);
  EXPECT_EQ(nav(), 30);
  t.first();
  // Removes the NAV 5 record inserted above.
  t.deleteRecord();
  t.deleteRecord();  // the record NAV 10
  t.gotoBookmark(third);
  EXPECT_EQ(nav(), 30);
  t.moveTo(1);
  EXPECT_EQ(nav(), 20);
  t.deleteRecord();
  EXPECT_THROW(t.gotoBookmark(second), DatasetError) << "its record was deleted";
  EXPECT_EQ(nav(), 30) << "and the cursor stayed";
  t.close();
  open();
  EXPECT_THROW(t.gotoBookmark(third), DatasetError) << "a bookmark of an earlier opening";
}

// Sources hear in the order they were attached, and a field notice carries the field, as a's "NAV"
// suffix shows. disableControls nests: two disables need two enables. The last enable sends each
// source a single refresh. A source set to no table hears nothing more, and closing a table while
// it is suspended ends the suspension.
TEST_F(TableTest, SourcesHearChangesInAttachOrderAndNothingWhileSuspended) {
  open();
  std::vector<std::string> heard;
  DataSource a(&t), b(&t);
  a.setHandler([&](DataEvent e, const Field* f) { heard.push_back("a" + std::to_string(int(e)) + (f ? f->name() : "")); });
  b.setHandler([&](DataEvent e, const Field*) { heard.push_back("b" + std::to_string(int(e))); });
  t.next();
  EXPECT_EQ(heard, (std::vector<std::string>{"a2", "b2"}));
  heard.clear();
  t.edit();
  t.fieldByName("NAV").setAsFloat(1);
  // The edit's state notice comes before the field's change notice; b ignores the field pointer,
  // so it records only the event.
  EXPECT_EQ(heard, (std::vector<std::string>{"a4", "b4", "a0NAV", "b0"}));

  heard.clear();
  t.disableControls();
  t.disableControls();
  t.post();
  t.next();
  t.enableControls();
  EXPECT_TRUE(heard.empty()) << "still suspended once";
  EXPECT_TRUE(t.controlsDisabled());
  t.enableControls();
  EXPECT_EQ(heard, (std::vector<std::string>{"a3", "b3"})) << "one refresh, though the state changed";

  heard.clear();
  t.disableControls();
  t.next();
  t.enableControls();
  EXPECT_EQ(heard, (std::vector<std::string>{"a3", "b3"})) << "same state: no state notice";

  heard.clear();
  b.setDataSet(nullptr);
  t.close();
  EXPECT_EQ(heard, (std::vector<std::string>{"a4", "a3"}));

  // Closed while suspended: the next opening starts with the controls attached.
  t.disableControls();
  open();
  t.close();
  heard.clear();
  open();
  EXPECT_FALSE(t.controlsDisabled());
  EXPECT_FALSE(heard.empty());
}

// Binding to a closed table sends nothing. Binding to an open one sends DataSetChanged to the new
// source alone. Binding again to the same table sends nothing. While the table is suspended, the
// notice waits until enableControls.
TEST_F(TableTest, ASourceBoundToAnOpenTableHearsOnceAtOnce) {
  std::vector<DataEvent> heard;
  DataSource s;
  s.setHandler([&](DataEvent e, const Field*) { heard.push_back(e); });
  s.setDataSet(&t);
  EXPECT_TRUE(heard.empty()) << "a closed table has nothing to show";
  s.setDataSet(nullptr);
  open();
  t.moveTo(2);
  std::vector<DataEvent> other;
  DataSource bystander(&t);
  bystander.setHandler([&](DataEvent e, const Field*) { other.push_back(e); });
  s.setDataSet(&t);
  EXPECT_EQ(heard, std::vector<DataEvent>{DataEvent::DataSetChanged});
  EXPECT_TRUE(other.empty()) << "only the new source hears";
  s.setDataSet(&t);
  EXPECT_EQ(heard.size(), 1u) << "binding again to the same table is no change";
  heard.clear();
  s.setDataSet(nullptr);
  t.disableControls();
  s.setDataSet(&t);
  EXPECT_TRUE(heard.empty()) << "suspended: the resume refreshes it";
  t.enableControls();
  EXPECT_EQ(heard, std::vector<DataEvent>{DataEvent::DataSetChanged});
}

// insert and append each send StateChanged and then DataSetChanged. By the second notice NAV
// already shows the blank new record, so a bound control would clear its text.
TEST_F(TableTest, InsertAndAppendTellTheControlsTheRecordChanged) {
  open();
  t.moveTo(2);
  std::vector<DataEvent> heard;
  std::vector<std::string> shown;  // what a bound edit box shows when it hears a record notice
  DataSource s;
  s.setHandler([&](DataEvent e, const Field*) {
    heard.push_back(e);
    if (e != DataEvent::StateChanged) shown.push_back(t.fieldByName("NAV").displayText());
  });
  s.setDataSet(&t);
  heard.clear();
  shown.clear();
  for (auto begin : {&Table::insert, &Table::append}) {
    (t.*begin)();
    EXPECT_EQ(heard, (std::vector<DataEvent>{DataEvent::StateChanged, DataEvent::DataSetChanged}));
    EXPECT_EQ(shown, std::vector<std::string>{""}) << "the blank new record";
    t.cancel();
    heard.clear();
    shown.clear();
  }
}

// checkValues checks a whole list without writing anything. It throws FieldValueError naming the
// field that fails: text over 50 characters, a character the code page lacks, text in a number
// field, a number in a date field, or NaN. The list may be shorter than the columns. The message
// is "Field '<name>': <reason>", and the file's bytes stay unchanged.
TEST_F(TableTest, AWholeSetOfValuesIsCheckedBeforeAnythingIsWritten) {
  open();
  const std::string before = testing::readFile(path);
  struct Case {
    const char* name;
    std::vector<Value> values;
    std::string field;  // empty: accepted
  };
  const Case cases[] = {
      {"all empty", {}, ""},
      {"leading fields", {Value::date(2024, 2, 1), Value::text("Bought"), Value::logical(true), Value(), Value::number(5)}, ""},
      {"text one character too long", {Value(), Value::text(std::string(51, 'a'))}, "Transaction"},
      {"a character the code page lacks", {Value(), Value::text("Buy \u4e00")}, "Transaction"},
      {"text in a number field", {Value(), Value(), Value(), Value(), Value::text("5")}, "Purchase Amount"},
      {"number in a date field", {Value::number(1)}, "Transaction Date"},
      {"NaN", {Value(), Value(), Value(), Value(), Value(), Value(), Value::number(NAN)}, "NAV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      t.checkValues(c.values);
      EXPECT_EQ(c.field, "");
    } catch (const FieldValueError& e) {
      EXPECT_EQ(e.field(), c.field);
      EXPECT_EQ(std::string(e.what()), "Field '" + c.field + "': " + e.reason());
      EXPECT_FALSE(e.reason().empty());
    }
  }
  EXPECT_EQ(t.recordCount(), 3u);
  EXPECT_EQ(t.state(), DataSetState::Browse);
  t.close();
  EXPECT_EQ(testing::readFile(path), before);
}

// Storing refuses what checking refuses, as the store's own error naming the store's field.
TEST_F(TableTest, AValueTheTableCannotHoldIsRefusedNamingTheField) {
  // Replaces the file with an empty table.
  testing::writeFund(path, {});
  Table lower;  // the field declared in another case than the column
  lower.setTableName(path);
  for (FieldSpec s : testing::fundSpecs()) {
    if (s.name == "Transaction") s.name = "transaction";
    lower.addField(s);
  }
  lower.open();
  // Inside a batch the first append succeeds and the second is refused, naming the field by its
  // declared name "transaction". Rolling back then removes the first append as well.
  lower.beginBatch();
  lower.appendRecord({Value::date(2024, 1, 1), Value::text("fine")});
  try {
    lower.appendRecord({Value::date(2024, 1, 2), Value::text("Buy \u4e00")});
    FAIL();
  } catch (const FieldValueError& e) {
    EXPECT_EQ(e.field(), "transaction");
    EXPECT_NE(e.reason().find("cannot be stored"), std::string::npos) << e.reason();
  }
  lower.rollbackBatch();
  EXPECT_EQ(lower.recordCount(), 0u) << "the batch went back whole";
  // The field setters refuse the same values: a refused text keeps the old value, NaN is refused,
  // and the new record stays pending.
  lower.append();
  lower.fieldByName("transaction").setText("Buy");
  EXPECT_THROW(lower.fieldByName("transaction").setText("\u4e00"), FieldValueError) << "refused when set";
  EXPECT_EQ(lower.fieldByName("transaction").asString(), "Buy") << "the field keeps its value";
  EXPECT_THROW(lower.fieldByName("nav").setAsFloat(std::nan("")), FieldValueError);
  EXPECT_EQ(lower.state(), DataSetState::Insert);
  lower.cancel();
  EXPECT_EQ(lower.recordCount(), 0u);
}

// The extra list names further files for createTable to make, and NEW.val must exist afterwards.
// Reopened without declared fields, the table gives back each column's name, type and, where one
// was given, size; a Long column becomes an Integer field. An alpha of size 0 or 256 and a memo of
// 241 are refused, with a message starting with the column's name.
TEST_F(TableTest, TablesAreMadeFromColumnDefinitions) {
  const std::vector<ColumnDef> columns = {{"Name", ColumnType::Alpha, 20}, {"When", ColumnType::Date},
                                          {"Count", ColumnType::Long},     {"Flag", ColumnType::Logical},
                                          {"Price", ColumnType::Money},    {"Ratio", ColumnType::Number},
                                          {"Notes", ColumnType::Memo, 40}};
  const std::string made = dir.file("NEW.db");
  createTable(made, columns, {dir.file("NEW.val")});
  EXPECT_TRUE(std::filesystem::exists(dir.file("NEW.val")));
  Table n;
  n.setTableName(made);
  n.open();
  const auto stored = n.columns();
  ASSERT_EQ(stored.size(), columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(stored[i].name, columns[i].name);
    EXPECT_EQ(stored[i].type, columns[i].type);
    if (columns[i].size) {
      EXPECT_EQ(stored[i].size, columns[i].size);
    }
  }
  EXPECT_EQ(n.fieldByName("Count").kind(), FieldKind::Integer);
  EXPECT_EQ(n.recordCount(), 0u);
  n.close();
  for (const ColumnDef& bad : {ColumnDef{"A", ColumnType::Alpha, 0}, ColumnDef{"A", ColumnType::Alpha, 256},
                               ColumnDef{"M", ColumnType::Memo, 241}}) {
    try {
      createTable(dir.file("BAD.db"), {bad});
      ADD_FAILURE() << bad.size;
    } catch (const DatasetError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Field '" + bad.name + "'", 0), 0u) << e.what();
    }
  }
}

TEST_F(TableTest, PostsAreDurableAndBatchesCommitOrRollBackTogether) {
  open();
  t.edit();
  t.fieldByName("NAV").setAsFloat(11);
  t.post();
  EXPECT_EQ(navsOnDisk().front(), 11) << "visible to another reader at once";
  t.close();

  open();
  // The batch's posted edit and its appended record both go on rollback, leaving three records and
  // the 11 posted earlier.
  t.beginBatch();
  t.edit();
  t.fieldByName("NAV").setAsFloat(12);
  t.post();
  t.appendRecord({});
  t.rollbackBatch();
  EXPECT_EQ(t.recordCount(), 3u);
  t.first();
  EXPECT_EQ(nav(), 11);
  // A committed batch stays, so the reader opened anew after close sees the first record gone.
  t.beginBatch();
  t.deleteRecord();
  t.commitBatch();
  t.close();
  EXPECT_EQ(navsOnDisk(), (std::vector<double>{20, 30}));
}

TEST_F(TableTest, CloseDropsAnUnpostedEdit) {
  open();
  t.edit();
  t.fieldByName("NAV").setAsFloat(77);
  t.close();
  EXPECT_EQ(navsOnDisk(), (std::vector<double>{10, 20, 30}));
  // A closed table has no record, so its fields read as empty.
  EXPECT_EQ(t.fieldByName("NAV").asFloat(), 0) << "a closed table reads empty";
}

// The process's file-size limit is set to the file's current size, so committing 3000 appended
// records at close cannot grow the file. SIGXFSZ is ignored, so the write fails with an error
// instead of a signal ending the process. close must still throw a storage error, leave the table
// closed and release the file, and the failed batch must be undone. The limits are restored before
// the checks.
TEST_F(TableTest, AFailedCommitAtCloseStillReleasesTheTable) {
  open();
  t.beginBatch();
  for (int i = 0; i < 3000; ++i) t.appendRecord({Value::date(2024, 2, 1)});
  // The batch's blocks cannot be written past the current size of the file.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = std::filesystem::file_size(path);
  ::setrlimit(RLIMIT_FSIZE, &small);
  bool threw = false;
  try {
    t.close();
  } catch (const std::exception& e) {
    threw = isStorageError(e);
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(threw);
  EXPECT_FALSE(t.active());
  open();  // not "in use by another program"
  EXPECT_EQ(t.recordCount(), 3u) << "the failed batch was undone";
  EXPECT_EQ(navsOnDisk(), (std::vector<double>{10, 20, 30}));
}

// With no declared fields, open makes one field per column. The memo column declared with size 50
// stores and returns 5000 characters. close removes the fields made this way.
TEST_F(TableTest, WithoutDeclaredFieldsTheTableMakesItsOwn) {
  createTable(dir.file("doc.ro"), {{"Document", ColumnType::Memo, 50}});
  Table d;
  d.setTableName(dir.file("doc.ro"));
  d.open();
  d.appendRecord({Value::text(std::string(5000, 'd'))});
  d.close();
  d.setReadOnly(true);
  d.open();
  ASSERT_EQ(d.fields().size(), 1u);
  EXPECT_EQ(d.fieldByName("document").kind(), FieldKind::Memo);
  EXPECT_EQ(d.fieldByName("Document").asString(), std::string(5000, 'd'));
  d.next();
  EXPECT_EQ(d.recNo(), 1u) << "at the last record the position stays";
  d.close();
  EXPECT_TRUE(d.fields().empty());
}

}  // namespace
}  // namespace kova
