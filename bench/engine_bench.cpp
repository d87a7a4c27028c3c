// Table engine benchmarks on a fund table of 1,000,000 records (set KOVA_BENCH_RECORDS to change):
// append, read in order, update every record in one committed batch, open and read the first 20
// and the last record; and the same update done by the sqlite3 shell in one transaction as the
// yardstick.  Each measurement runs in a child process so that its peak memory (peak_MB) is its
// own.  Run from the build folder: bench/engine_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "paradox/table.h"

namespace fs = std::filesystem;
using namespace px;

namespace {

// A value that does not parse as a number gives 0 records, and the benchmarks then run on an empty
// table.
uint32_t recordCount() {
  const char* n = std::getenv("KOVA_BENCH_RECORDS");
  return n ? static_cast<uint32_t>(std::strtoul(n, nullptr, 10)) : 1000000;
}

// Made once per process on first call, under the system temporary folder; the pid in the name
// keeps separate runs of the bench apart, and main removes the folder at the end.
const fs::path& workDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("kova-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Three leading fields, then 11 Money fields of 8 bytes, 14 in all; field 3 is the first Money
// field, the one BM_ReadAllInOrder sums.
std::vector<FieldDef> fundFields() {
  std::vector<FieldDef> f = {{"Transaction Date", FieldType::Date, 4}, {"Transaction", FieldType::Alpha, 50},
                             {"Self", FieldType::Logical, 1}};
  const char* names[] = {"Net Investment", "Purchase Amount", "Redemption Amount", "NAV", "Purch Shs this Trans",
                         "Sale Shs this Trans", "Cost of Shares Sold", "Share Balance", "Market Value",
                         "Cumulative Tax Cost", "Avg Cost per Share"};
  for (const char* n : names) f.push_back({n, FieldType::Money, 8});
  return f;
}

// Record i, e.g. i = 5: date 738005 (dates repeat every 9,000 records), text "Monthly purchase 5",
// logical true (false for every fourth i), and Money values 100.05 through 110.05; the yardstick's
// SQL fills its rows with the same formulas.
Record fundRecord(uint32_t i) {
  Record r{Value::date(Date{738000 + static_cast<int32_t>(i % 9000)}), Value::text("Monthly purchase " + std::to_string(i)),
           Value::logical(i % 4 != 0)};
  for (int k = 0; k < 11; ++k) r.push_back(Value::number(100.0 + i * 0.01 + k));
  return r;
}

// A negative seconds value marks a failed child.
struct Outcome {
  double seconds;
  double peakMB;
};

// Runs `work` in a child process; returns the time it reports and its peak resident memory.
Outcome inChild(const std::function<double()>& work) {
  // The pipe carries the single double the child measured back to the parent.
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  pid_t pid = fork();
  // In the child, an exception from work leaves s at -1, which report turns into a skipped
  // benchmark.
  if (pid == 0) {
    close(fds[0]);
    double s = -1;
    try {
      s = work();
    } catch (const std::exception& e) {
      fprintf(stderr, "benchmark failed: %s\n", e.what());
    }
    // _exit rather than exit or return, so the child runs no atexit handlers or static destructors
    // and does not flush stdio buffers copied from the parent.
    if (write(fds[1], &s, sizeof s) != sizeof s) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  double s = -1;
  // A short read, as when the child dies before writing, also yields -1.
  if (read(fds[0], &s, sizeof s) != sizeof s) s = -1;
  close(fds[0]);
  int status;
  rusage ru{};
  // wait4 both reaps the child and fills ru with its resource use; ru_maxrss is taken as
  // kilobytes, so dividing by 1024 gives MB.
  wait4(pid, &status, 0, &ru);
  return {s, ru.ru_maxrss / 1024.0};
}

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Built once in the parent on first use, outside any timing, with every record appended in one
// batch; the reading and updating benchmarks share this file, and BM_UpdateAllInOneBatch changes
// it in place before BM_OpenAndReadFirst20AndLast runs.
const std::string& bigTable() {
  static const std::string path = [] {
    std::string p = (workDir() / "big.fnd").string();
    auto t = Table::create(p, fundFields());
    t->beginBatch();
    for (uint32_t i = 0; i < recordCount(); ++i) t->append(fundRecord(i));
    t->commit();
    return p;
  }();
  return path;
}

// SetIterationTime supplies the manual time that UseManualTime makes the library report.
void report(benchmark::State& state, const Outcome& o) {
  if (o.seconds < 0) state.SkipWithError("the child process failed");
  state.SetIterationTime(o.seconds);
  state.counters["peak_MB"] = o.peakMB;
  state.counters["records"] = recordCount();
}

void BM_Append(benchmark::State& state) {
  for (auto _ : state) {
    report(state, inChild([] {
             std::string p = (workDir() / "append.fnd").string();
             // The clock starts before create, so file creation counts, and stops after commit,
             // before the table is released and its file removed.
             auto t0 = std::chrono::steady_clock::now();
             auto t = Table::create(p, fundFields());
             t->beginBatch();
             for (uint32_t i = 0; i < recordCount(); ++i) t->append(fundRecord(i));
             t->commit();
             double s = since(t0);
             t.reset();
             fs::remove(p);
             return s;
           }));
  }
}

void BM_ReadAllInOrder(benchmark::State& state) {
  const std::string& p = bigTable();
  for (auto _ : state) {
    report(state, inChild([&] {
             auto t0 = std::chrono::steady_clock::now();
             // Timing includes the open; records are numbered from 1 to recordCount().
             auto t = Table::open(p, OpenMode::ReadOnly);
             double sum = 0;
             Record r;
             for (uint32_t i = 1; i <= t->recordCount(); ++i) {
               t->read(i, r);
               sum += r[3].asNumber();
             }
             // Keeping sum alive stops the compiler from dropping the reads.
             benchmark::DoNotOptimize(sum);
             return since(t0);
           }));
  }
}

void BM_UpdateAllInOneBatch(benchmark::State& state) {
  const std::string& p = bigTable();
  for (auto _ : state) {
    report(state, inChild([&] {
             auto t = Table::open(p);
             // The clock starts after open, so only the reads, updates and commit are measured.
             auto t0 = std::chrono::steady_clock::now();
             t->beginBatch();
             Record r;
             std::vector<bool> which(14, false);
             // which is true for fields 3 and 7 to 13, the same column positions the sqlite3
             // yardstick's UPDATE sets.
             for (int k = 3; k < 14; ++k) which[k] = k != 4 && k != 5 && k != 6;  // 8 of the 14 fields
             for (uint32_t i = 1; i <= t->recordCount(); ++i) {
               t->read(i, r);
               for (int k = 3; k < 14; ++k)
                 if (which[k]) r[k].setNumber(r[k].asNumber() * 1.0001);
               // Only flagged fields are written; three iterations on the same file multiply those
               // values by 1.0001 each time.
               t->updateFields(i, r, which);
             }
             t->commit();
             return since(t0);
           }));
  }
}

void BM_OpenAndReadFirst20AndLast(benchmark::State& state) {
  const std::string& p = bigTable();
  // Arg 0 times the open alone; Arg 1 opens and reads records 1 to 20 untimed, then times reading
  // only the last record.
  const bool last = state.range(0) == 1;
  for (auto _ : state) {
    report(state, inChild([&] {
             auto t0 = std::chrono::steady_clock::now();
             auto t = Table::open(p, OpenMode::ReadOnly);
             if (!last) return since(t0);  // the open alone
             for (uint32_t i = 1; i <= 20; ++i) benchmark::DoNotOptimize(t->read(i));
             auto t1 = std::chrono::steady_clock::now();
             benchmark::DoNotOptimize(t->read(t->recordCount()));
             return since(t1);  // the last record alone
           }));
  }
  // The label is set once, after the loop, from the same argument.
  state.SetLabel(last ? "read last record (after open and first 20)" : "open");
}

// The yardstick: the sqlite3 shell updating 8 of 14 columns of every row in one transaction.
void BM_Sqlite3ShellUpdate8Columns(benchmark::State& state) {
  const fs::path db = workDir() / "yardstick.sqlite";
  const fs::path setup = workDir() / "setup.sql", update = workDir() / "update.sql";
  {
    std::ofstream s(setup);
    s << "PRAGMA journal_mode=DELETE;\nCREATE TABLE t(d INTEGER, tr TEXT, self INTEGER, ni REAL, pa REAL, ra REAL, "
         "nav REAL, ps REAL, ss REAL, cs REAL, sb REAL, mv REAL, ct REAL, ac REAL);\n"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < " << recordCount() << ") "
         "INSERT INTO t SELECT 738000 + i % 9000, 'Monthly purchase ' || i, i % 4 != 0, 100+i*0.01, 101+i*0.01, "
         "102+i*0.01, 103+i*0.01, 104+i*0.01, 105+i*0.01, 106+i*0.01, 107+i*0.01, 108+i*0.01, 109+i*0.01, "
         "110+i*0.01 FROM n;\n";
    std::ofstream u(update);
    u << "PRAGMA journal_mode=DELETE;\nPRAGMA synchronous=FULL;\nBEGIN;\n"
         "UPDATE t SET ni=ni*1.0001, ps=pa/nav, ss=ra/nav, cs=cs*1.0001, sb=sb*1.0001, mv=mv*1.0001, ct=ct*1.0001, "
         "ac=ac*1.0001;\nCOMMIT;\n";
  }
  // The database is deleted first so CREATE TABLE starts from nothing; the setup runs once,
  // untimed, and any failure of it is reported as the shell being missing.
  fs::remove(db);
  if (std::system(("sqlite3 " + db.string() + " < " + setup.string() + " > /dev/null").c_str()) != 0) {
    state.SkipWithError("sqlite3 shell not available");
    return;
  }
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // exec makes the shell replace itself with sqlite3, so the process wait4 reaps and measures is
    // sqlite3 itself.
    const std::string command = "exec sqlite3 " + db.string() + " < " + update.string() + " > /dev/null";
    pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails; the status check below turns 127 into an error.
      _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    // The time covers the fork and the shell's start as well as the update.
    state.SetIterationTime(since(t0));
    state.counters["peak_MB"] = ru.ru_maxrss / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("sqlite3 failed");
  }
}

}  // namespace

// Each benchmark reports the times it passes to SetIterationTime, and Iterations fixes how many
// long runs it makes.
BENCHMARK(BM_Append)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllInOrder)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateAllInOneBatch)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3ShellUpdate8Columns)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// Arg(0) and Arg(1) make two runs of the same function: the open, and the last-record read.
BENCHMARK(BM_OpenAndReadFirst20AndLast)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The error_code overload keeps a failed removal from throwing at exit.
  std::error_code ec;
  fs::remove_all(workDir(), ec);
  return 0;
}
