// Shared fixtures of the engine tests: the fund record layout and records to fill it with.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "paradox/table.h"

namespace kova::test {

inline std::vector<px::FieldDef> fundFields() {
  using px::FieldType;
  std::vector<px::FieldDef> f = {{"Transaction Date", FieldType::Date, 4}, {"Transaction", FieldType::Alpha, 50},
                                 {"Self", FieldType::Logical, 1}};
  const char* numbers[] = {"Net Investment", "Purchase Amount", "Redemption Amount", "NAV",
                           "Purch Shs this Trans", "Sale Shs this Trans", "Cost of Shares Sold", "Share Balance",
                           "Market Value", "Cumulative Tax Cost", "Avg Cost per Share"};
  for (int i = 0; i < 11; ++i) {
    bool money = i != 4 && i != 5 && i != 7 && i != 10;
    f.push_back({numbers[i], money ? FieldType::Money : FieldType::Number, 8});
  }
  return f;
}

// A fund record whose values all follow from n, so that any record can be checked by number.
inline px::Record fundRecord(uint32_t n) {
  px::Record r;
  r.push_back(px::Value::date(px::Date{730000 + static_cast<int32_t>(n % 5000)}));
  r.push_back(px::Value::text("Purchase " + std::to_string(n)));
  r.push_back(px::Value::logical(n % 3 == 0));
  for (int i = 0; i < 11; ++i) r.push_back(px::Value::number(n * 1.25 + i / 7.0));
  return r;
}

inline std::vector<char> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
}

// Overwrites the file in place (it keeps its inode).
inline void spit(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every record of the table (opened for writing, so that an unfinished change is undone first).
inline std::vector<px::Record> contents(const std::string& path, px::OpenMode mode = px::OpenMode::ReadWrite) {
  auto t = px::Table::open(path, mode);
  std::vector<px::Record> out;
  for (uint32_t i = 1; i <= t->recordCount(); ++i) out.push_back(t->read(i));
  return out;
}

inline bool sameContents(const std::vector<px::Record>& a, const std::vector<px::Record>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < a[i].size(); ++j)
      if (!(a[i][j] == b[i][j])) return false;
  return true;
}

}  // namespace kova::test
