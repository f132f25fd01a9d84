// SQLite run beside our engine on the same data, as the yardstick a reader of
// the benchmarks compares against: the connection settings, prepared
// statements, the paired timings a benchmark reports as counters, and a main
// that ends with a table of ours ÷ SQLite per row.
//
// Every connection opens with the same settings: WAL journal, synchronous OFF
// (our engine does not flush to the disk by default either) and the default
// page cache. The settings actually in force are printed in the context at
// the top of each run.

#ifndef KURA_BENCH_SQLITE_PEER_H_
#define KURA_BENCH_SQLITE_PEER_H_

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace kura::bench {

// One statement prepared once and stepped many times. Any failure ends the
// program with SQLite's message: a benchmark has no use for a half result.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const std::string& sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  void BindBlob(int index, const void* data, int size);
  void BindInt(int index, std::int64_t value);
  void BindDouble(int index, double value);
  void BindText(int index, const char* text, int size);
  // True while a row is ready; false once the statement is done.
  bool Step();
  // Steps a statement that returns no rows, then readies it for new values.
  void Run();
  void Reset();
  std::int64_t ColumnInt(int column) const { return sqlite3_column_int64(stmt_, column); }
  const unsigned char* ColumnText(int column) const { return sqlite3_column_text(stmt_, column); }
  int ColumnBytes(int column) const { return sqlite3_column_bytes(stmt_, column); }
  int ColumnCount() const { return sqlite3_column_count(stmt_); }
  int ColumnType(int column) const { return sqlite3_column_type(stmt_, column); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// A connection to a database file with the benchmark settings.
class SqlitePeer {
 public:
  explicit SqlitePeer(const std::string& path);
  ~SqlitePeer();
  SqlitePeer(const SqlitePeer&) = delete;
  SqlitePeer& operator=(const SqlitePeer&) = delete;

  sqlite3* Handle() const { return db_; }
  void Exec(const std::string& sql);
  // The first column of the first row, as text.
  std::string QueryText(const std::string& sql);
  std::int64_t QueryInt(const std::string& sql);

 private:
  sqlite3* db_ = nullptr;
};

// Wall-clock time since it was made.
class Stopwatch {
 public:
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Wall-clock seconds taken by `work`.
template <typename Work>
double Seconds(Work&& work) {
  const Stopwatch watch;
  std::forward<Work>(work)();
  return watch.Seconds();
}

// CPU seconds the whole process has used so far: on a machine busy with
// other work wall time scatters, while the CPU a side uses does not.
inline double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The time both engines took over one benchmark call, reported as the
// counters ours_ns and sqlite_ns (wall, per item) and their ratio, and,
// when measured, ours_cpu_ns, sqlite_cpu_ns and cpu_ratio.
struct PairedTimes {
  double Ours = 0;
  double Sqlite = 0;
  double OursCpu = 0;
  double SqliteCpu = 0;
  void Report(benchmark::State& state, std::int64_t items_per_iteration) const;
};

// Runs `work` and adds its wall and CPU seconds to `wall` and `cpu`.
template <typename Work>
void AddTimes(double& wall, double& cpu, Work&& work) {
  const double cpu_start = ProcessCpuSeconds();
  wall += Seconds(std::forward<Work>(work));
  cpu += ProcessCpuSeconds() - cpu_start;
}

// Runs one row: `ours` then `peer`, each timed, both giving a check value
// that must agree. Engine errors end the row with their message.
template <typename Ours, typename Peer>
void RunPair(benchmark::State& state, std::int64_t items, Ours ours, Peer peer) {
  PairedTimes times;
  for (auto _ : state) {
    std::uint64_t ours_check = 0;
    std::uint64_t peer_check = 0;
    try {
      AddTimes(times.Ours, times.OursCpu, [&] { ours_check = ours(); });
    } catch (const std::exception& error) {
      state.SkipWithError((std::string("our engine: ") + error.what()).c_str());
      return;
    }
    AddTimes(times.Sqlite, times.SqliteCpu, [&] { peer_check = peer(); });
    if (ours_check != peer_check) {
      state.SkipWithError(("the engines disagree: " + std::to_string(ours_check) + " against " +
                           std::to_string(peer_check))
                              .c_str());
      return;
    }
    state.counters["check"] = static_cast<double>(ours_check);
  }
  times.Report(state, items);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * items);
}

// A fresh folder /tmp/<prefix>_XXXXXX/ (with the trailing '/'); the program
// ends when none can be made.
std::string MakeBenchFolder(const std::string& prefix);

// Formats a count with thousands separators: 1000000 as "1,000,000".
std::string Thousands(std::uint64_t value);

// Runs the benchmarks selected on the command line with `context` (pairs of
// name and text, such as the SQLite schema of each workload) added to the
// settings shown, then prints ours ÷ SQLite for every row that reported both.
int RunWithPeer(int argc, char** argv,
                const std::vector<std::pair<std::string, std::string>>& context);

}  // namespace kura::bench

#endif  // KURA_BENCH_SQLITE_PEER_H_
