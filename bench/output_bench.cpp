// kova-ledger's output beside the sqlite3 shell's on the same rows: the whole table as JSON
// (`dump` and `sqlite3 -json`), as CSV (`export` and `sqlite3 -csv`), and the first and the last
// 30 records read from a file that is not in the page cache.  Each benchmark runs the two programs
// alternately, as processes of their own writing to files on the measured disk, and reports both
// times and their ratio.
//
// Run by hand from the build folder: bench/output_bench.  The table (KOVA_BENCH_RECORDS records,
// default 1,000,000) and its SQLite copy are made once in $KOVA_BENCH_DIR (default
// ./output-bench-data).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_table.h"
#include "dataset/schema.h"
#include "dataset/table.h"
#include "ledger/fundrecord.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

fs::path benchDir() {
  const char* env = std::getenv("KOVA_BENCH_DIR");
  fs::path dir = env ? env : "output-bench-data";
  fs::create_directories(dir);
  return dir;
}

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Runs a shell command as a process of its own; true when it succeeds.
bool run(const std::string& shellCommand) {
  const std::string command = "exec " + shellCommand;
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Drops a file from the page cache (it must have no unwritten pages: sync first).
void dropFromCache(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

struct Data {
  fs::path table, sqlite;
  uint32_t records = 0;
  bool ok = false;
};

// The fund table and the SQLite database holding the same rows (typed columns; imported from
// the table's own CSV export), made once.
const Data& data() {
  static const Data d = [] {
    Data d;
    d.records = bench::recordCount();
    const std::string n = std::to_string(d.records);
    d.table = benchDir() / ("fund_" + n + ".fnd");
    d.sqlite = benchDir() / ("fund_" + n + ".sqlite");
    if (!fs::exists(d.table)) {
      fs::path tmp = benchDir() / "making.fnd";
      kova::createTable(tmp.string(), kova::fundColumns());
      kova::Table t;
      t.setTableName(tmp.string());
      t.open();
      bench::appendFundRecords(t, d.records);
      t.close();
      fs::rename(tmp, d.table);
      // The finished journal stays beside the table, as it does beside a user's.
      fs::rename(benchDir() / "making.fnd-journal", d.table.string() + "-journal");
    }
    if (!fs::exists(d.sqlite)) {
      const fs::path csv = benchDir() / "rows.csv";
      const fs::path tmp = benchDir() / "making.sqlite";
      fs::remove(tmp);
      const std::string create =
          "CREATE TABLE fund(\"Transaction Date\" TEXT, \"Transaction\" TEXT, \"Self\" TEXT, \"Net Investment\" REAL, "
          "\"Purchase Amount\" REAL, \"Redemption Amount\" REAL, \"NAV\" REAL, \"Purch Shs this Trans\" REAL, "
          "\"Sale Shs this Trans\" REAL, \"Cost of Shares Sold\" REAL, \"Share Balance\" REAL, \"Market Value\" REAL, "
          "\"Cumulative Tax Cost\" REAL, \"Avg Cost per Share\" REAL);";
      if (!run(std::string("'") + KOVA_LEDGER + "' export " + quote(d.table) + " " + quote(csv)) ||
          !run("sqlite3 " + quote(tmp) + " '" + create + "' '.import --csv --skip 1 " + csv.string() + " fund'"))
        return d;
      fs::remove(csv);
      fs::rename(tmp, d.sqlite);
    }
    d.ok = true;
    return d;
  }();
  return d;
}

double timed(const std::string& command) {
  ::sync();
  const auto start = Clock::now();
  const bool ok = run(command);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return ok ? seconds : -1;
}

// Times `kova` and `sqlite` alternately; the iteration time is KOVA's.
void alternate(benchmark::State& state, const std::function<double()>& kova, const std::function<double()>& sqlite) {
  if (!data().ok) {
    state.SkipWithError("the benchmark's table or database could not be made");
    return;
  }
  double k = 0, s = 0;
  for (auto _ : state) {
    const double a = sqlite();
    const double b = kova();
    if (a < 0 || b < 0) {
      state.SkipWithError("a program failed");
      return;
    }
    s += a;
    k += b;
    state.SetIterationTime(b);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["kova_ms"] = k * 1e3 / n;
  state.counters["sqlite_ms"] = s * 1e3 / n;
  state.counters["ratio"] = k / s;
}

void BM_DumpVsSqliteJson(benchmark::State& state) {
  const fs::path out = benchDir() / "out.json";
  alternate(
      state, [&] { return timed(std::string("'") + KOVA_LEDGER + "' dump " + quote(data().table) + " > " + quote(out)); },
      [&] { return timed("sqlite3 -json " + quote(data().sqlite) + " 'SELECT * FROM fund' > " + quote(out)); });
  fs::remove(out);
}

void BM_ExportVsSqliteCsv(benchmark::State& state) {
  const fs::path out = benchDir() / "out.csv";
  alternate(
      state, [&] { return timed(std::string("'") + KOVA_LEDGER + "' export " + quote(data().table) + " " + quote(out)); },
      [&] { return timed("sqlite3 -csv -header " + quote(data().sqlite) + " 'SELECT * FROM fund' > " + quote(out)); });
  fs::remove(out);
}

// The first 30 and the last 30 records, each read by a process of its own from a file just
// dropped from the page cache.
void BM_ColdEndsVsSqlite(benchmark::State& state) {
  const uint32_t n = data().records;
  const std::string last = std::to_string(n >= 30 ? n - 29 : 1);
  const fs::path& table = data().table;
  const fs::path& db = data().sqlite;
  const std::string kova = std::string("'") + KOVA_LEDGER + "' dump " + quote(table);
  const std::string sqlite = "sqlite3 -json " + quote(db);
  auto cold = [](const fs::path& p, const std::string& command) {
    ::sync();
    dropFromCache(p);
    dropFromCache(p.string() + "-journal");
    const auto start = Clock::now();
    const bool ok = run(command);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return ok ? seconds : -1;
  };
  auto both = [&](const fs::path& p, const std::string& first, const std::string& second) {
    const double a = cold(p, first);
    const double b = cold(p, second);
    return a < 0 || b < 0 ? -1 : a + b;
  };
  alternate(
      state,
      [&] { return both(table, kova + " --from 1 --count 30 > /dev/null", kova + " --from " + last + " --count 30 > /dev/null"); },
      [&] {
        return both(db, sqlite + " 'SELECT * FROM fund WHERE rowid <= 30' > /dev/null",
                    sqlite + " 'SELECT * FROM fund WHERE rowid >= " + last + "' > /dev/null");
      });
}

}  // namespace

BENCHMARK(BM_DumpVsSqliteJson)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportVsSqliteCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColdEndsVsSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
