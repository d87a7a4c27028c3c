// The row reader as a grid uses it: a screen of 40 rows, every field's display text, painted at
// random places in a fund-shaped table of 1,000,000 records (KOVA_BENCH_RECORDS to change), with
// and without a pending edit, and painted again where it stands.
//
// Run by hand from the build folder: bench/rows_bench.  The table is made once in
// $KOVA_BENCH_DIR (default: ./rows-bench-data).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench_table.h"
#include "dataset/schema.h"
#include "dataset/table.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kScreen = 40;

std::vector<kova::ColumnDef> columns() {
  using kova::ColumnType;
  std::vector<kova::ColumnDef> c = {{"Transaction Date", ColumnType::Date}, {"Transaction", ColumnType::Alpha, 50},
                                    {"Self", ColumnType::Logical}};
  for (int i = 0; i < 11; ++i) c.push_back({"Amount " + std::to_string(i), i % 2 ? ColumnType::Number : ColumnType::Money});
  return c;
}

void declareFields(kova::Table& t) {
  for (const kova::ColumnDef& c : columns()) {
    kova::FieldSpec s{c.name, kova::FieldKind::Currency, 0, "", "", ""};
    if (c.type == kova::ColumnType::Date) s = {c.name, kova::FieldKind::Date, 0, "!99/99/00;1;_", "", ""};
    if (c.type == kova::ColumnType::Alpha) s = {c.name, kova::FieldKind::String, 50, "", "", ""};
    if (c.type == kova::ColumnType::Logical) s = {c.name, kova::FieldKind::Boolean, 0, "", "Y;N", ""};
    if (c.type == kova::ColumnType::Number) s = {c.name, kova::FieldKind::Float, 0, "", "", "##,###,###.###"};
    t.addField(s);
  }
}

std::string table() {
  const char* env = std::getenv("KOVA_BENCH_DIR");
  const fs::path dir = env ? env : "rows-bench-data";
  fs::create_directories(dir);
  const uint32_t n = bench::recordCount();
  const fs::path path = dir / ("rows_" + std::to_string(n) + ".db");
  if (fs::exists(path)) return path.string();
  const std::string part = path.string() + ".part";
  kova::createTable(part, columns());
  {
    kova::Table t;
    t.setTableName(part);
    declareFields(t);
    t.open();
    bench::appendFundRecords(t, n);
  }
  fs::rename(part, path);
  return path.string();
}

void paint(const kova::Table& t, uint32_t top, benchmark::State& state) {
  size_t bytes = 0;
  for (uint32_t row = top; row < top + kScreen && row <= t.rowCount(); ++row)
    for (const auto& f : t.fields()) bytes += f->displayTextAt(row).size();
  benchmark::DoNotOptimize(bytes);
  state.counters["rows"] += kScreen;
}

void BM_PaintScreen(benchmark::State& state) {
  kova::Table t;
  t.setTableName(table());
  declareFields(t);
  t.setReadOnly(state.range(0) == 0);
  t.open();
  if (state.range(0)) {  // a pending edit in the middle of the table
    t.moveTo(t.recordCount() / 2);
    t.edit();
    t.fieldByName("Amount 0").setAsFloat(1);
  }
  std::mt19937 random(42);
  std::uniform_int_distribution<uint32_t> place(1, t.rowCount() - kScreen);
  for (auto _ : state) paint(t, place(random), state);
  state.counters["rows"] = benchmark::Counter(state.counters["rows"], benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RepaintScreen(benchmark::State& state) {
  kova::Table t;
  t.setTableName(table());
  declareFields(t);
  t.setReadOnly(true);
  t.open();
  const uint32_t top = t.rowCount() - kScreen;
  for (auto _ : state) paint(t, top, state);
  state.counters["rows"] = benchmark::Counter(state.counters["rows"], benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RepaintScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
