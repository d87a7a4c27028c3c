// Compatibility with an independent reader and writer of the format (Debian's pxlib, used only
// here).  pxlib misreads empty dates and loses empty numbers in its whole-record call, so values
// are compared field by field from the raw record bytes.
#include <gtest/gtest.h>

extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cstring>

#include "../support/temp_dir.h"
#include "fixtures.h"
#include "paradox/table.h"

using namespace px;
using kova::test::TempDir;

namespace {

// Owns one pxlib document for a scope: the destructor closes its file and then frees the document,
// so an ASSERT that returns early from a test still releases it.
struct PxDoc {
  pxdoc_t* doc;
  PxDoc() : doc(PX_new()) {}
  ~PxDoc() {
    PX_close(doc);
    PX_delete(doc);
  }
};

// Seven fields, one for each type that pxField converts. The sizes are the byte widths that both
// tests add up as running offsets (30+4+1+8+8+2+4 = 57 bytes), and the second test hard-codes this
// order.
std::vector<FieldDef> mixedFields() {
  return {{"Name", FieldType::Alpha, 30}, {"When", FieldType::Date, 4},   {"Flag", FieldType::Logical, 1},
          {"Cash", FieldType::Money, 8},  {"Ratio", FieldType::Number, 8}, {"Small", FieldType::Short, 2},
          {"Big", FieldType::Long, 4}};
}

Record mixedRecord(int i) {
  // Makes positions 6, 13, 20 and so on records whose seven fields are all empty. The others vary
  // with i: i = 3 gives a Short of -3 and a Long of 300000, while i = 4 gives 4 and 400000.
  if (i % 7 == 6) return Record(7);  // an empty record now and then
  return {Value::text("Fund " + std::to_string(i)),
          Value::date(px::Date{738900 + i}),
          Value::logical(i % 2 == 0),
          Value::number(i * 100.25 - 3000),
          Value::number(1.0 / (i + 1)),
          Value::integer(i % 2 ? -i : i),
          Value::integer(100000 * i)};
}

// One field of a raw pxlib record, as our Value.
Value pxField(pxdoc_t* doc, char* data, const pxfield_t& f) {
  // The width comes from pxlib's own field header, not from mixedFields, so a width mismatch shows
  // up as wrong values rather than going unnoticed.
  const int len = f.px_flen;
  // pxlib does not report every empty field as empty; the format's rule is all bytes zero.
  if (std::all_of(data, data + len, [](char c) { return c == 0; })) return Value();
  // Switches on pxlib's type codes. Currency and Number are both read as 8-byte doubles, because
  // our Money and Number values are both Value::number.
  switch (f.px_ftype) {
    case pxfAlpha: {
      char* s = nullptr;
      // The string is allocated by pxlib; it is copied before being released through the
      // document's own free function.
      if (PX_get_data_alpha(doc, data, len, &s) <= 0 || !s) return Value();
      std::string text(s);
      doc->free(doc, s);
      return Value::text(text);
    }
    case pxfDate: {
      const auto* b = reinterpret_cast<unsigned char*>(data);
      if (!b[0] && !b[1] && !b[2] && !b[3]) return Value();
      long v = 0;
      // Reads the day number as a 4-byte long and narrows it to our 32-bit Date.
      PX_get_data_long(doc, data, 4, &v);
      return Value::date(px::Date{static_cast<int32_t>(v)});
    }
    case pxfLogical: {
      char v = 0;
      if (PX_get_data_byte(doc, data, 1, &v) <= 0) return Value();
      return Value::logical(v != 0);
    }
    case pxfCurrency:
    case pxfNumber: {
      double v = 0;
      if (PX_get_data_double(doc, data, 8, &v) <= 0) return Value();
      return Value::number(v);
    }
    case pxfShort: {
      short v = 0;
      if (PX_get_data_short(doc, data, 2, &v) <= 0) return Value();
      return Value::integer(v);
    }
    case pxfLong: {
      long v = 0;
      if (PX_get_data_long(doc, data, 4, &v) <= 0) return Value();
      return Value::integer(v);
    }
  }
  // Reached only for a type the switch does not list. The test fails, but the empty value lets the
  // comparison of the other fields go on.
  ADD_FAILURE() << "unexpected field type " << int(f.px_ftype);
  return Value();
}

// Boots pxlib once before any test runs and shuts it down after all of them.
class PxlibEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { PX_boot(); }
  void TearDown() override { PX_shutdown(); }
};
// Registers the environment during static initialisation; the variable exists only so that the
// call runs.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new PxlibEnvironment);

}  // namespace

// Our engine writes the table at 1 KB and 4 KB blocks in versions 5 and 7, and pxlib must then
// read back the same header and values.
TEST(PxlibCompat, TablesWeWriteReadBackIdenticallyThroughPxlib) {
  for (int kb : {1, 4}) {
    for (int version : {5, 7}) {
      TempDir dir;
      const std::string path = dir.file("ours.db");
      std::vector<Record> written;
      {
        auto t = Table::create(path, mixedFields(), {.formatVersion = version, .blockSizeKB = kb});
        t->beginBatch();
        for (int i = 0; i < 250; ++i) {
          written.push_back(mixedRecord(i));
          t->append(written.back());
        }
        // Deletes and inserts that reshape the block list.
        for (int i = 0; i < 40; ++i) {
          // Position 10 is index 9 in the vector. Removing it 40 times takes out original indices
          // 9 to 48, leaving 210 records; with the insert below there are 211.
          t->remove(10);
          written.erase(written.begin() + 9);
        }
        t->insert(1, mixedRecord(900));
        // Inserting at position 1 puts the record at the front of the vector.
        written.insert(written.begin(), mixedRecord(900));
        t->commit();
      }
      PxDoc px;
      ASSERT_EQ(PX_open_file(px.doc, path.c_str()), 0);
      const pxhead_t* head = px.doc->px_head;
      ASSERT_EQ(head->px_numrecords, static_cast<int>(written.size()));
      ASSERT_EQ(head->px_numfields, 7);
      const auto fields = mixedFields();
      for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(head->px_fields[i].px_fname, fields[i].name.c_str());
        // Compares our FieldType enumerator with pxlib's type byte, so the two must hold the same
        // type code.
        EXPECT_EQ(head->px_fields[i].px_ftype, static_cast<char>(fields[i].type));
        EXPECT_EQ(head->px_fields[i].px_flen, fields[i].size);
      }
      // PX_get_record counts from 0, so r indexes written directly, while our Table counts from 1.
      std::vector<char> data(head->px_recordsize);
      for (size_t r = 0; r < written.size(); ++r) {
        ASSERT_NE(PX_get_record(px.doc, static_cast<int>(r), data.data()), nullptr) << r;
        int offset = 0;
        for (int f = 0; f < 7; ++f) {
          Value v = pxField(px.doc, data.data() + offset, head->px_fields[f]);
          EXPECT_TRUE(v == written[r][f]) << "record " << r << " field " << f << ": " << v.debugString() << " vs "
                                          << written[r][f].debugString();
          // Fields are packed back to back with no padding, so each one starts at the running sum
          // of the widths before it.
          offset += head->px_fields[f].px_flen;
        }
      }
    }
  }
}

// The reverse direction: pxlib writes 300 records, and our engine must read them all and then be
// able to append to the file.
TEST(PxlibCompat, TablesPxlibWritesReadBackIdenticallyThroughOurs) {
  TempDir dir;
  const std::string path = dir.file("theirs.db");
  const auto fields = mixedFields();
  std::vector<Record> written;
  {
    PxDoc px;
    // The field array and each name are allocated through the document's allocator rather than
    // with new.
    auto* pf = static_cast<pxfield_t*>(px.doc->malloc(px.doc, sizeof(pxfield_t) * fields.size(), "fields"));
    for (size_t i = 0; i < fields.size(); ++i) {
      pf[i].px_fname = static_cast<char*>(px.doc->malloc(px.doc, fields[i].name.size() + 1, "name"));
      std::strcpy(pf[i].px_fname, fields[i].name.c_str());
      pf[i].px_ftype = static_cast<char>(fields[i].type);
      pf[i].px_flen = fields[i].size;
      pf[i].px_fdc = 0;
    }
    // Creates a data file without a primary index.
    ASSERT_EQ(PX_create_file(px.doc, pf, static_cast<int>(fields.size()), path.c_str(), pxfFileTypNonIndexDB), 0);
    std::vector<char> data(px.doc->px_head->px_recordsize);
    for (int i = 0; i < 300; ++i) {
      Record r = mixedRecord(i);
      // pxlib cannot write an empty number (its null is a positive zero), so this side has none.
      if (r[3].isNull()) r = mixedRecord(i + 1000);
      // Zeroing first keeps every byte that the calls below do not write at zero.
      std::memset(data.data(), 0, data.size());
      int offset = 0;
      char* d = data.data();
      // The widths and offsets here must match mixedFields field by field.
      PX_put_data_alpha(px.doc, d + offset, 30, const_cast<char*>(r[0].asText().c_str()));
      offset += 30;
      PX_put_data_long(px.doc, d + offset, 4, r[1].asDate().day);
      offset += 4;
      PX_put_data_byte(px.doc, d + offset, 1, r[2].asLogical() ? 1 : 0);
      offset += 1;
      PX_put_data_double(px.doc, d + offset, 8, r[3].asNumber());
      offset += 8;
      PX_put_data_double(px.doc, d + offset, 8, r[4].asNumber());
      offset += 8;
      PX_put_data_short(px.doc, d + offset, 2, static_cast<short>(r[5].asInteger()));
      offset += 2;
      PX_put_data_long(px.doc, d + offset, 4, static_cast<int>(r[6].asInteger()));
      // A negative result means the record was not written.
      ASSERT_GE(PX_put_record(px.doc, d), 0);
      written.push_back(r);
    }
  }
  // The pxlib document was destroyed at the end of the block above, so its file is closed before
  // our engine opens it.
  auto t = Table::open(path);
  ASSERT_EQ(t->recordCount(), written.size());
  for (uint32_t i = 1; i <= t->recordCount(); ++i) {
    Record r = t->read(i);
    for (size_t f = 0; f < fields.size(); ++f)
      EXPECT_TRUE(r[f] == written[i - 1][f]) << "record " << i << " field " << f << ": " << r[f].debugString()
                                             << " vs " << written[i - 1][f].debugString();
  }
  // And the engine can go on writing what pxlib made.
  t->append(mixedRecord(5));
  // Closing the table before reopening it makes the count come from the file rather than from this
  // handle.
  t.reset();
  EXPECT_EQ(Table::open(path)->recordCount(), written.size() + 1);
}
