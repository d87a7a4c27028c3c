// A small fund table open in the store, for the data-aware controls' tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include "dataset/table.h"
#include "fundfixture.h"
#include "platform/ScriptedUi.h"
#include "tempdir.h"

class ControlTest : public ::testing::Test {
 protected:
  // `count` dated records with purchases of 100, 200, ... at a NAV of 10, 11, ...
  void openFund(int count) {
    std::vector<kova::testing::Entry> entries;
    for (int i = 1; i <= count; ++i) entries.push_back({true, 100.0 * i, {}, 9.0 + i});
    kova::testing::writeFund(path, entries);
    kova::testing::openFund(table, path);
  }
  double nav(uint32_t row) const { return table.rowValues(row)[6].isNull() ? -1 : table.rowValues(row)[6].asNumber(); }

  kova::testing::TempDir dir;
  std::string path = dir.file("F.fnd");
  kova::Table table;
  kova::DataSource source{&table};
  kova::platform::ScriptedUi script;
};
