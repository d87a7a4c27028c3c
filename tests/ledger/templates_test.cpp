/*
 * Tests the ledger templates. writeTemplates followed by copyFundTemplates must give a fund table
 * that opens empty with the fourteen fund columns, plus a documentation table whose memo rows hold
 * the given texts in order. A failure while writing templates must raise a DatasetError whose
 * message names the path that failed.
 */
#include "ledger/templates.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dataset/error.h"
#include "dataset/table.h"
#include "ledger/fundcreate.h"
#include "ledger/fundrecord.h"
#include "tempdir.h"

namespace kova {
namespace {

using testing::TempDir;

TEST(Templates, MakeFundTablesThatOpenEmptyWithTheFundRecord) {
  // Entering the folder makes the relative names "data/new" and "FUND.fnd" resolve inside it.
  TempDir dir(true);
  // The second text is 3000 bytes plus a line break, so the check at the end also covers a long
  // memo with a newline.
  writeTemplates("data/new", {"How to use it", std::string(3000, 'x') + "\nAbout"});
  std::filesystem::current_path("data/new");
  ASSERT_EQ(checkFundName("FUND"), FundNameCheck::Ok) << "both templates are there";
  copyFundTemplates("FUND");

  Table fund;
  fund.setTableName("FUND.fnd");
  for (const FieldSpec& s : fundFieldSpecs()) fund.addField(s);
  fund.open();
  EXPECT_EQ(fund.recordCount(), 0u);
  const auto columns = fund.columns();
  const auto expected = fundColumns();
  ASSERT_EQ(columns.size(), 14u);
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(columns[i].name, fundFieldNames()[i]);
    EXPECT_EQ(columns[i].type, expected[i].type) << columns[i].name;
  }
  EXPECT_EQ(fund.fieldByName("Transaction").definition().size, 50);
  // Gives only three of the fourteen fields, and it still counts as one appended record.
  fund.appendRecord({Value::date(2024, 1, 2), Value::text("Bought"), Value::logical(true)});
  EXPECT_EQ(fund.recordCount(), 1u);
  fund.close();

  Table admin;
  admin.setTableName(kDocumentationTable);
  admin.setReadOnly(true);
  admin.open();
  ASSERT_EQ(admin.rowCount(), 2u);
  EXPECT_EQ(admin.fieldByName("Document").kind(), FieldKind::Memo);
  EXPECT_EQ(admin.fieldByName("Document").asString(), "How to use it");
  admin.next();
  EXPECT_EQ(admin.fieldByName("Document").asString(), std::string(3000, 'x') + "\nAbout");
}

TEST(Templates, AFailureNamesTheFile) {
  TempDir dir;
  const std::string blocked = dir.file("blocked");
  testing::writeFile(blocked, "a file where the folder should be");
  try {
    // The path "blocked" is a regular file, so the folder below it cannot be made.
    writeTemplates(blocked + "/sub", {});
    FAIL();
  } catch (const DatasetError& e) {
    EXPECT_NE(std::string(e.what()).find(blocked + "/sub"), std::string::npos) << e.what();
  }
  std::filesystem::create_directory(dir.file("ro"));
  // A folder sitting where the template file goes makes writing that file fail.
  std::filesystem::create_directory(dir.file("ro/" + std::string(kMasterTemplate)));  // not a file
  try {
    writeFundTemplates(dir.file("ro"));
    FAIL();
  } catch (const DatasetError& e) {
    EXPECT_NE(std::string(e.what()).find(dir.file("ro/MASTER.RO")), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kova
