// The recalculation pass over fund tables of 10,000 to 1,000,000 records, committed to disk, beside
// the sqlite3 shell writing the same eight columns of as many rows in one transaction.
//
// Run by hand from the build folder: bench/recalc_bench.  The tables are made once in
// $KOVA_BENCH_DIR (default: ./recalc-bench-data), which must be on the disk being measured.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dataset/schema.h"
#include "dataset/table.h"
#include "ledger/fundrecord.h"
#include "ledger/recalc.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

fs::path benchDir() {
  const char* env = std::getenv("KOVA_BENCH_DIR");
  fs::path dir = env ? env : "recalc-bench-data";
  fs::create_directories(dir);
  return dir;
}

// A ledger of monthly purchases with an occasional redemption; the share balance never reaches 0.
kova::Record entry(uint32_t i) {
  kova::Record r(14);
  r[0] = kova::Value::date(kova::Date{730000 + static_cast<int32_t>(i % 20000)});
  r[1] = kova::Value::text(i % 10 == 9 ? "Redemption" : "Monthly investment");
  r[2] = kova::Value::logical(i % 3 != 0);
  if (i % 10 == 9) r[5] = kova::Value::number(50);
  else r[4] = kova::Value::number(100 + (i % 7) * 10);
  r[6] = kova::Value::number(10 + (i % 100) * 0.05);
  return r;
}

// The pristine table of `records` records, made once.
fs::path pristineFund(uint32_t records) {
  fs::path p = benchDir() / ("fund_" + std::to_string(records) + ".fnd");
  if (fs::exists(p)) return p;
  fs::path tmp = p;
  tmp += ".part";
  {
    // A table holds at most 65,535 blocks: 4 KB blocks hold about 1.7 million fund records.
    kova::CreateTableOptions options;
    if (records > 1500000) options.blockSizeKB = 8;
    kova::createTable(tmp.string(), kova::fundColumns(), options);
    kova::Table t;
    t.setTableName(tmp.string());
    t.open();
    t.beginBatch();
    for (uint32_t i = 0; i < records; ++i) t.appendRecord(entry(i));
    t.commitBatch();
    t.close();
  }
  fs::rename(tmp, p);
  return p;
}

fs::path workCopy(uint32_t records) {
  fs::path work = benchDir() / "work.fnd";
  fs::copy_file(pristineFund(records), work, fs::copy_options::overwrite_existing);
  ::sync();
  return work;
}

void perRecord(benchmark::State& state, uint32_t records) {
  state.counters["ns_per_record"] = benchmark::Counter(
      static_cast<double>(records) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * records);
}

// The pass in this process, from open to the committed end.  Each iteration works on a fresh copy
// of the pristine table; the finished journal the previous iteration left is reused, as it is
// beside a user's table.
void BM_RecalcPass(benchmark::State& state) {
  const uint32_t records = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    const fs::path work = workCopy(records);
    auto start = Clock::now();
    kova::Table table;
    table.setTableName(work.string());
    for (const kova::FieldSpec& s : kova::fundFieldSpecs()) table.addField(s);
    table.open();
    kova::RecalcOutcome out = kova::recalculate(table);
    table.close();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!out.ok) state.SkipWithError(out.message.c_str());
  }
  perRecord(state, records);
}

// Runs a shell command and returns its exit code, and its peak resident memory in MB as GNU time
// (/usr/bin/time) measures it.  The peak the bench itself could read from wait4 would include this
// process's own pages: the child starts out sharing them, and the kernel keeps a process's peak
// across exec.  Without GNU time the peak is reported as 0.
int runProgram(const std::string& shellCommand, double& peakMB) {
  const bool measure = ::access("/usr/bin/time", X_OK) == 0;
  const std::string peakFile = (benchDir() / "peak.txt").string();
  const std::string command = "exec " + shellCommand;
  std::vector<const char*> argv;
  if (measure) argv = {"/usr/bin/time", "-f", "%M", "-o", peakFile.c_str()};
  for (const char* a : {"/bin/sh", "-c", command.c_str()}) argv.push_back(a);
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  peakMB = 0;
  if (measure) {
    std::ifstream in(peakFile);
    double kb = 0;
    if (in >> kb) peakMB = kb / 1024.0;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same pass as the command-line tool runs it, as a process of its own (so its peak memory
// is the pass's alone).
void BM_KovaLedgerRecalc(benchmark::State& state) {
  const uint32_t records = static_cast<uint32_t>(state.range(0));
  double peak = 0;
  for (auto _ : state) {
    const fs::path work = workCopy(records);
    auto start = Clock::now();
    int rc = runProgram(std::string("'") + KOVA_LEDGER + "' recalc '" + work.string() + "'", peak);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (rc != 0) state.SkipWithError("kova-ledger recalc failed");
  }
  state.counters["peak_MB"] = peak;
  perRecord(state, records);
}

// The yardstick: the sqlite3 shell updating the eight derived columns of a 14-column table of as
// many rows in one transaction, with a rollback journal and full synchronous writes.  The derived
// columns already hold non-integral reals (so no row grows and no value is stored as an integer),
// and the update writes other non-integral values, so that every row really changes.
const char* const kSqliteUpdate =
    "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN; "
    "UPDATE fund SET ni = ifnull(pa, 0) - ifnull(ra, 0) + 0.125, ps = ifnull(pa, 0) / nav + 0.125, "
    "ss = ifnull(ra, 0) / nav + 0.125, coss = ifnull(ra, 0) / nav * 10.5 + 0.125, "
    "sb = (ifnull(pa, 0) - ifnull(ra, 0)) / nav + 1000.125, mv = nav * 1000.3 + 0.125, "
    "ctc = ifnull(pa, 0) * 1.5 + 0.125, avg = ifnull(pa, 0) * 1.5 / 1000 + 0.00125; COMMIT;";

// The pristine database of `records` rows, made once; empty on failure.
fs::path pristineSqlite(uint32_t records) {
  const fs::path db = benchDir() / ("yardstick_" + std::to_string(records) + ".sqlite");
  if (fs::exists(db)) return db;
  fs::path tmp = db;
  tmp += ".part";
  fs::remove(tmp);
  const std::string make =
      "CREATE TABLE fund(d TEXT, tr TEXT, self INTEGER, ni REAL, pa REAL, ra REAL, nav REAL, ps REAL, "
      "ss REAL, coss REAL, sb REAL, mv REAL, ctc REAL, avg REAL);"
      "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < " +
      std::to_string(records - 1) +
      ") INSERT INTO fund SELECT '2024-01-01', CASE WHEN i % 10 = 9 THEN 'Redemption' ELSE 'Monthly investment' END, "
      "i % 3 != 0, NULL, CASE WHEN i % 10 = 9 THEN NULL ELSE 100 + (i % 7) * 10 END, "
      "CASE WHEN i % 10 = 9 THEN 50 ELSE NULL END, 10 + (i % 100) * 0.05, NULL, NULL, NULL, NULL, NULL, NULL, "
      "NULL FROM c;"
      "UPDATE fund SET ni = ifnull(pa, 0) - ifnull(ra, 0) + 0.25, ps = ifnull(pa, 0) / nav + 0.25, "
      "ss = ifnull(ra, 0) / nav + 0.25, coss = ifnull(ra, 0) / nav * 10.5 + 0.25, "
      "sb = (ifnull(pa, 0) - ifnull(ra, 0)) / nav + 1000.25, mv = nav * 1000.3 + 0.2, "
      "ctc = ifnull(pa, 0) * 1.5 + 0.25, avg = ifnull(pa, 0) * 1.5 / 1000 + 0.0025; VACUUM;";
  double peak = 0;
  if (runProgram("sqlite3 '" + tmp.string() + "' \"" + make + "\"", peak) != 0) return {};
  fs::rename(tmp, db);
  return db;
}

// How many derived values of the database are integral (stored in the compact integer form).
long integralDerived(const fs::path& db) {
  const fs::path out = benchDir() / "integral.txt";
  double peak = 0;
  const std::string query =
      "SELECT count(*) FROM fund WHERE ni = cast(ni AS INTEGER) OR ps = cast(ps AS INTEGER) OR "
      "ss = cast(ss AS INTEGER) OR coss = cast(coss AS INTEGER) OR sb = cast(sb AS INTEGER) OR "
      "mv = cast(mv AS INTEGER) OR ctc = cast(ctc AS INTEGER) OR avg = cast(avg AS INTEGER) OR ni IS NULL;";
  if (runProgram("sqlite3 '" + db.string() + "' '" + query + "' > '" + out.string() + "'", peak) != 0) return -1;
  std::ifstream in(out);
  long n = -1;
  in >> n;
  return n;
}

fs::path sqliteWorkCopy(const fs::path& pristine) {
  const fs::path work = benchDir() / "work.sqlite";
  fs::remove(benchDir() / "work.sqlite-journal");
  fs::copy_file(pristine, work, fs::copy_options::overwrite_existing);
  ::sync();
  return work;
}

// Seconds the update of a fresh copy takes, as a process of its own; negative on failure.
double timeSqliteUpdate(const fs::path& pristine, double& peak) {
  const fs::path work = sqliteWorkCopy(pristine);
  auto start = Clock::now();
  const int rc = runProgram("sqlite3 '" + work.string() + "' \"" + kSqliteUpdate + "\" > /dev/null", peak);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return rc == 0 ? seconds : -1;
}

// Seconds `kova-ledger recalc` takes on the table at `work`; negative on failure.
double timeKovaRecalc(const fs::path& work, double& peak) {
  auto start = Clock::now();
  const int rc = runProgram(std::string("'") + KOVA_LEDGER + "' recalc '" + work.string() + "'", peak);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return rc == 0 ? seconds : -1;
}

void BM_Sqlite3Update(benchmark::State& state) {
  const uint32_t records = static_cast<uint32_t>(state.range(0));
  const fs::path pristine = pristineSqlite(records);
  if (pristine.empty() || integralDerived(pristine) != 0) {
    state.SkipWithError("the yardstick's table could not be made with non-integral derived values");
    return;
  }
  double peak = 0;
  for (auto _ : state) {
    const double seconds = timeSqliteUpdate(pristine, peak);
    if (seconds < 0) {
      state.SkipWithError("sqlite3 failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["peak_MB"] = peak;
  perRecord(state, records);
}

// The targets as ratios, measured alternately in one run: each iteration times the yardstick,
// the pass on a fresh copy of the table, and a second pass over the table it left.
void BM_RatioToSqlite(benchmark::State& state) {
  const uint32_t records = static_cast<uint32_t>(state.range(0));
  const fs::path pristine = pristineSqlite(records);
  if (pristine.empty() || integralDerived(pristine) != 0) {
    state.SkipWithError("the yardstick's table could not be made with non-integral derived values");
    return;
  }
  double sqlite = 0, first = 0, second = 0, peak = 0, sqlitePeak = 0;
  for (auto _ : state) {
    const double y = timeSqliteUpdate(pristine, sqlitePeak);
    const fs::path work = workCopy(records);
    const double a = timeKovaRecalc(work, peak);
    ::sync();
    const double b = timeKovaRecalc(work, peak);
    if (y < 0 || a < 0 || b < 0) {
      state.SkipWithError("a program failed");
      break;
    }
    sqlite += y;
    first += a;
    second += b;
    state.SetIterationTime(a);
  }
  state.counters["sqlite_ms"] = sqlite * 1e3 / static_cast<double>(state.iterations());
  state.counters["first_ms"] = first * 1e3 / static_cast<double>(state.iterations());
  state.counters["second_ms"] = second * 1e3 / static_cast<double>(state.iterations());
  state.counters["first_ratio"] = first / sqlite;
  state.counters["second_ratio"] = second / sqlite;
  state.counters["peak_MB"] = peak;
}

}  // namespace

BENCHMARK(BM_RecalcPass)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KovaLedgerRecalc)->Arg(10000)->Arg(1000000)->Arg(3000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sqlite3Update)->Arg(10000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RatioToSqlite)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
