// What the benchmarks that need a large fund-shaped table share: its size, and its records.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dataset/table.h"

namespace bench {

// 1,000,000, or KOVA_BENCH_RECORDS.
inline uint32_t recordCount() {
  const char* env = std::getenv("KOVA_BENCH_RECORDS");
  return env ? static_cast<uint32_t>(std::stoul(env)) : 1000000;
}

// Appends `n` varied records of the fund record's 14 columns to the open table, in one batch.
inline void appendFundRecords(kova::Table& t, uint32_t n) {
  t.beginBatch();
  std::vector<kova::Value> v(14);
  for (uint32_t i = 0; i < n; ++i) {
    v[0] = kova::Value::date(kova::Date{730000 + static_cast<int32_t>(i % 20000)});
    v[1] = kova::Value::text(i % 10 == 9 ? "Redemption" : "Monthly investment");
    v[2] = kova::Value::logical(i % 3 != 0);
    for (size_t k = 3; k < 14; ++k) v[k] = kova::Value::number(i * 1.25 + static_cast<double>(k) / 3);
    t.appendRecord(v);
  }
  t.commitBatch();
}

}  // namespace bench
