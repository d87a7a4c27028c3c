// The table report of a fund table of 10,000 records (KOVA_BENCH_RECORDS to change): its lines
// alone, its pages to a PDF file through the printer text stream, and `kova-ledger report --pdf`
// as a user runs it, in a process of its own.
//
// Run by hand from the build folder: bench/report_bench.  The table is made once in
// $KOVA_BENCH_DIR (default: ./report-bench-data).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPrinter>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dataset/schema.h"
#include "dataset/table.h"
#include "ledger/fundrecord.h"
#include "print/TableReport.h"

namespace fs = std::filesystem;

namespace {

// A value that is not a number gives 0 records; the default is 10,000.
int recordCount() {
  const char* env = std::getenv("KOVA_BENCH_RECORDS");
  return env ? std::atoi(env) : 10000;
}

// The file name carries the record count, so tables of different sizes sit side by side, and an
// existing one is reused untouched.
std::string tablePath() {
  const char* env = std::getenv("KOVA_BENCH_DIR");
  const fs::path dir = env ? env : "report-bench-data";
  fs::create_directories(dir);
  const std::string path = (dir / ("FUND" + std::to_string(recordCount()) + ".fnd")).string();
  if (fs::exists(path)) return path;
  kova::createTable(path, kova::fundColumns());
  kova::Table t;
  t.setTableName(path);
  t.open();
  t.beginBatch();
  for (int n = 1; n <= recordCount(); ++n) {
    std::vector<kova::Value> v(14);
    // Record n = 30 is dated year 2005, month 7, day 3; days stop at 28 so every month is valid.
    v[0] = kova::Value::date(2000 + n % 25, 1 + n % 12, 1 + n % 28);
    v[1] = kova::Value::text("Monthly investment " + std::to_string(n));
    v[2] = kova::Value::logical(true);
    // Fields 3 to 13 get n * 12.34567 + i, e.g. 12.34567 + 3 = 15.34567 for field 3 of record 1.
    for (int i = 3; i < 14; ++i) v[size_t(i)] = kova::Value::number(n * 12.34567 + i);
    t.appendRecord(v);
  }
  t.commitBatch();
  t.close();
  return path;
}

// Field specs for the form view are added before open, and the table is opened read-only.
void openTable(kova::Table& t, const std::string& path) {
  t.setTableName(path);
  t.setReadOnly(true);
  for (const kova::FieldSpec& s : kova::fundFieldSpecs(kova::FundView::FormView)) t.addField(s);
  t.open();
}

// A fixed report date rather than today's, so every run gets the same input.
const kova::Date kToday = kova::Date::fromYmd(2024, 3, 9);

void BM_ReportLines(benchmark::State& state) {
  const std::string path = tablePath();
  kova::Table t;
  // The table is opened once, outside the timed loop; only the report writing is measured.
  openTable(t, path);
  for (auto _ : state) {
    kova::print::ReportText out;
    kova::print::WriteTableReport(t, "FUND.fnd", kToday, kova::RegionalSettings::unitedStates(), out);
    benchmark::DoNotOptimize(out.lines().size());
  }
  state.counters["records"] = recordCount();
}

void BM_ReportToPdf(benchmark::State& state) {
  const std::string path = tablePath();
  kova::Table t;
  openTable(t, path);
  const fs::path pdf = fs::temp_directory_path() / "kova-report-bench.pdf";
  for (auto _ : state) {
    // A new printer each iteration writes a Letter-size PDF over the same file; pdf_KB comes from
    // the last one.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    kova::print::PrintReportOn(printer, t, "FUND.fnd", kToday, kova::RegionalSettings::unitedStates());
  }
  state.counters["records"] = recordCount();
  state.counters["pdf_KB"] = double(fs::file_size(pdf)) / 1024;
  fs::remove(pdf);
}

void BM_KovaLedgerReportPdf(benchmark::State& state) {
  const std::string path = tablePath();
  const fs::path pdf = fs::temp_directory_path() / "kova-report-bench-cli.pdf";
  const std::string command = std::string(KOVA_LEDGER) + " report '" + path + "' --pdf '" + pdf.string() + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("kova-ledger report failed");
  fs::remove(pdf);
}

}  // namespace

BENCHMARK(BM_ReportLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond);
// UseRealTime, because the work happens in a child process whose time this process's CPU clock
// would not see.
BENCHMARK(BM_KovaLedgerReportPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  // Setting the offscreen platform before QGuiApplication is built lets the bench run without a
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt may remove its own options from argc and argv before the benchmark library parses what is
  // left.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
