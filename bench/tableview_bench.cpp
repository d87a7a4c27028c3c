// The Table View on a fund table of 1,000,000 records (KOVA_BENCH_RECORDS to change): opening the
// table in the window until the grid's first screen is painted (with the file in the page cache,
// and dropped from it), and Ctrl+End from the first record to the last, painted.
//
// Run by hand from the build folder: bench/tableview_bench (offscreen; QT_QPA_PLATFORM=xcb under
// xvfb-run for a real display).  The table is made once in $KOVA_BENCH_DIR (default
// ./tableview-bench-data).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_table.h"
#include "dataset/schema.h"
#include "dbwidgets/DBGrid.h"
#include "ledger/fundrecord.h"
#include "views/Dllunit1.h"

namespace fs = std::filesystem;

namespace {

std::string fundTable() {
  const char* env = std::getenv("KOVA_BENCH_DIR");
  const fs::path dir = env ? env : "tableview-bench-data";
  fs::create_directories(dir);
  const uint32_t n = bench::recordCount();
  const fs::path path = dir / ("fund_" + std::to_string(n) + ".fnd");
  if (fs::exists(path)) return path.string();
  const std::string part = path.string() + ".part";
  kova::createTable(part, kova::fundColumns());
  {
    kova::Table t;
    t.setTableName(part);
    for (const kova::FieldSpec& s : kova::fundFieldSpecs()) t.addField(s);
    t.open();
    bench::appendFundRecords(t, n);
  }
  fs::rename(part, path);
  return path.string();
}

// Opens the table in the view and shows it, painting the window at once.
void openAndPaint(TDllForm1& view, const std::string& path) {
  view.Table1.setTableName(path);
  view.Table1.open();
  view.show();
  view.repaint();
  view.DBGrid1->viewport()->repaint();
}

void close(TDllForm1& view) {
  view.hide();
  view.FormClose();
}

void BM_OpenInTableView(benchmark::State& state) {
  const std::string path = fundTable();
  TDllForm1 view;
  openAndPaint(view, path);  // fonts, styles and pictures are loaded once in the program too
  close(view);
  for (auto _ : state) {
    openAndPaint(view, path);
    state.PauseTiming();
    close(view);
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenInTableView)->Unit(benchmark::kMillisecond);

// The same with the table and its journal dropped from the page cache before each opening.
void BM_OpenInTableViewCold(benchmark::State& state) {
  const std::string path = fundTable();
  TDllForm1 view;
  openAndPaint(view, path);
  close(view);
  for (auto _ : state) {
    state.PauseTiming();
    ::sync();
    for (const std::string& file : {path, path + "-journal"}) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      ::close(fd);
    }
    state.ResumeTiming();
    openAndPaint(view, path);
    state.PauseTiming();
    close(view);
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenInTableViewCold)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CtrlEndToTheLastRecord(benchmark::State& state) {
  const std::string path = fundTable();
  TDllForm1 view;
  openAndPaint(view, path);
  view.DBGrid1->setFocus();
  for (auto _ : state) {
    state.PauseTiming();
    QTest::keyClick(view.DBGrid1, Qt::Key_Home, Qt::ControlModifier);
    view.DBGrid1->viewport()->repaint();
    state.ResumeTiming();
    QTest::keyClick(view.DBGrid1, Qt::Key_End, Qt::ControlModifier);
    view.DBGrid1->viewport()->repaint();
    view.DBGrid1->verticalHeader()->viewport()->repaint();
  }
  if (view.Table1.recNo() != view.Table1.recordCount()) state.SkipWithError("not on the last record");
  close(view);
}
BENCHMARK(BM_CtrlEndToTheLastRecord)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
