/*
 * Runs SQLite as the yardstick of the benchmarks and turns paired timings into a closing table.
 * SqlitePeer owns a connection and SqliteStatement a prepared statement on it; a failing SQLite
 * call in either prints a message and ends the process, so callers check no error codes.
 * PairedTimes::Report writes per-item figures into benchmark counters, and PeerReporter picks the
 * same counters up by name when the library reports the runs. RunWithPeer ties this together: it
 * reads SQLite's settings into the context, runs the benchmarks and prints the table last.
 */
#include "bench/sqlite_peer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace kura::bench {
namespace {

// SQLite may leave no handle at all when it cannot allocate one, hence the null case. std::exit
// does not unwind the stack, so destructors of locals are skipped and a folder made by
// MakeBenchFolder can stay on disk.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  std::fprintf(stderr, "SQLite: %s: %s\n", what.c_str(),
               db != nullptr ? sqlite3_errmsg(db) : "out of memory");
  std::exit(1);
}

// The settings in force on a fresh connection, read back from SQLite itself.
std::string SettingsText() {
  const std::string folder = MakeBenchFolder("kura_sqlite_settings");
  std::string text;
  {
    // The inner scope closes the connection before the folder under it is removed.
    SqlitePeer peer(folder + "settings.db");
    const std::int64_t cache = peer.QueryInt("PRAGMA cache_size");
    // SQLite gives a negative cache_size in KiB and a positive one in pages: -2000 becomes "2000
    // KiB", 500 becomes "500 pages".
    const std::string cache_text =
        cache < 0 ? std::to_string(-cache) + " KiB" : std::to_string(cache) + " pages";
    text = std::string("SQLite ") + sqlite3_libversion() +
           ", journal_mode=" + peer.QueryText("PRAGMA journal_mode") +
           ", synchronous=" + peer.QueryText("PRAGMA synchronous") + " (0 = OFF)" +
           ", cache_size=" + std::to_string(cache) + " (" + cache_text + ")" +
           ", page_size=" + peer.QueryText("PRAGMA page_size") +
           ", temp_store=" + peer.QueryText("PRAGMA temp_store") +
           ", mmap_size=" + peer.QueryText("PRAGMA mmap_size") +
           "; prepared statements, one transaction around each timed loop";
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return text;
}

struct RowFigures {
  std::string Label;
  double OursNs = 0;
  double SqliteNs = 0;
  double Ratio = 0;
  // 0 when the row measured no CPU time.
  double OursCpuNs = 0;
  double SqliteCpuNs = 0;
  double CpuRatio = 0;
};

// Takes a copy because it sorts. An even count averages the two middle values: 1, 3, 5, 9 gives (3
// + 5) / 2 = 4. An empty list gives 0.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// An absent counter is nullopt, which keeps it apart from one measured as 0.
std::optional<double> Counter(const benchmark::BenchmarkReporter::Run& run, const char* name) {
  const auto found = run.counters.find(name);
  if (found == run.counters.end()) return std::nullopt;
  return found->second.value;
}

// The console output, plus the paired counters of every row kept for the
// table at the end: the median aggregate when repetitions were asked for,
// else the median of the single runs.
class PeerReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  // Rows are matched by run name across calls, so the repetitions of one benchmark gather in one
  // Row even if they arrive separately.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const auto ours = Counter(run, "ours_ns");
      const auto sqlite = Counter(run, "sqlite_ns");
      const auto ratio = Counter(run, "ratio");
      // PairedTimes::Report sets these three together or not at all, so benchmarks without a pair
      // stay out of the table.
      if (!ours || !sqlite || !ratio) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // Mean, deviation and other aggregates must not be mixed in with the single runs, whose
      // median they would shift.
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      Row& row = RowFor(run.run_name.str());
      if (!run.report_label.empty()) row.Label = run.report_label;
      // Missing CPU figures are stored as 0, which keeps the six lists equally long.
      const double ours_cpu = Counter(run, "ours_cpu_ns").value_or(0);
      const double sqlite_cpu = Counter(run, "sqlite_cpu_ns").value_or(0);
      const double cpu_ratio = Counter(run, "cpu_ratio").value_or(0);
      if (median) {
        row.Median =
            RowFigures{row.Label, *ours, *sqlite, *ratio, ours_cpu, sqlite_cpu, cpu_ratio};
      } else {
        row.Ours.push_back(*ours);
        row.Sqlite.push_back(*sqlite);
        row.Ratios.push_back(*ratio);
        row.OursCpu.push_back(ours_cpu);
        row.SqliteCpu.push_back(sqlite_cpu);
        row.CpuRatios.push_back(cpu_ratio);
      }
    }
  }

  void PrintTable() const {
    if (rows_.empty()) return;
    std::vector<RowFigures> figures;
    std::size_t width = 8;
    for (const Row& row : rows_) {
      // The library's own median wins over the collected runs. The ratio is the median of the
      // ratios, not the quotient of the two medians: ours 10, 20, 60 beside SQLite 10, 40, 40
      // gives ratios 1, 0.5, 1.5 and so 1, while the medians 20 and 40 would give 0.5.
      RowFigures f = row.Median ? *row.Median
                                : RowFigures{row.Label,          Median(row.Ours),
                                             Median(row.Sqlite),  Median(row.Ratios),
                                             Median(row.OursCpu), Median(row.SqliteCpu),
                                             Median(row.CpuRatios)};
      f.Label = row.Label.empty() ? row.Name : row.Label;
      width = std::max(width, f.Label.size());
      figures.push_back(f);
    }
    std::printf("\nours / SQLite per item (median; ratio below 1 means ours is faster), "
                "wall time, then CPU time\n");
    std::printf("%-*s %12s %12s %8s %12s %12s %8s\n", static_cast<int>(width), "workload",
                "ours", "SQLite", "ratio", "ours CPU", "SQLite CPU", "CPU ratio");
    for (const RowFigures& f : figures) {
      std::printf("%-*s %12s %12s %8.2f", static_cast<int>(width), f.Label.c_str(),
                  TimeText(f.OursNs).c_str(), TimeText(f.SqliteNs).c_str(), f.Ratio);
      // A ratio of 0 marks a row without CPU figures; its last three columns stay blank.
      if (f.CpuRatio > 0) {
        std::printf(" %12s %12s %8.2f", TimeText(f.OursCpuNs).c_str(),
                    TimeText(f.SqliteCpuNs).c_str(), f.CpuRatio);
      }
      std::printf("\n");
    }
    std::fflush(stdout);
  }

 private:
  struct Row {
    std::string Name;
    std::string Label;
    std::vector<double> Ours, Sqlite, Ratios;
    std::vector<double> OursCpu, SqliteCpu, CpuRatios;
    std::optional<RowFigures> Median;
  };

  // The linear search keeps rows in the order first reported. The reference holds only until the
  // next call, since push_back may move the rows.
  Row& RowFor(const std::string& name) {
    for (Row& row : rows_) {
      if (row.Name == name) return row;
    }
    rows_.push_back(Row{name, "", {}, {}, {}, {}, {}, {}, std::nullopt});
    return rows_.back();
  }

  // The unit follows the size: 1500 prints as "1.50 us", 2500000 as "2.50 ms".
  static std::string TimeText(double ns) {
    char text[32];
    if (ns < 1000) {
      std::snprintf(text, sizeof text, "%.0f ns", ns);
    } else if (ns < 1e6) {
      std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
    } else {
      std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
    }
    return text;
  }

  std::vector<Row> rows_;
};

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
    Fail(db, "prepare " + sql);
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

// SQLITE_STATIC means SQLite keeps the pointer and makes no copy: the bytes must stay alive and
// unchanged until the parameter is bound again or the statement is destroyed. BindText has the
// same rule.
void SqliteStatement::BindBlob(int index, const void* data, int size) {
  if (sqlite3_bind_blob(stmt_, index, data, size, SQLITE_STATIC) != SQLITE_OK) Fail(db_, "bind");
}

void SqliteStatement::BindInt(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail(db_, "bind");
}

void SqliteStatement::BindDouble(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) Fail(db_, "bind");
}

void SqliteStatement::BindText(int index, const char* text, int size) {
  if (sqlite3_bind_text(stmt_, index, text, size, SQLITE_STATIC) != SQLITE_OK) Fail(db_, "bind");
}

// True while a row is ready to read, false at the end. Call Reset before binding again, as SQLite
// refuses a bind on a statement that has been stepped and not reset.
bool SqliteStatement::Step() {
  const int result = sqlite3_step(stmt_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  Fail(db_, std::string("step ") + sqlite3_sql(stmt_));
}

void SqliteStatement::Run() {
  while (Step()) {
  }
  Reset();
}

// Rewinds the statement but keeps its bound values, so a parameter not bound again carries over to
// the next execution.
void SqliteStatement::Reset() {
  if (sqlite3_reset(stmt_) != SQLITE_OK) Fail(db_, "reset");
}

SqlitePeer::SqlitePeer(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    Fail(db_, "open " + path);
  }
  // SQLite reports a refused journal mode by answering with the mode still in force, not by an
  // error, so the answer itself is compared.
  if (QueryText("PRAGMA journal_mode=WAL") != "wal") Fail(db_, "WAL journal refused");
  Exec("PRAGMA synchronous=OFF");
  // Our engine maps its files; KURA_BENCH_SQLITE_MMAP lets SQLite map its
  // database too, for the figures beside a peer that reads the same way: "1"
  // maps up to 4 GiB, another number is the map's size in bytes.
  if (const char* mmap_bytes = std::getenv("KURA_BENCH_SQLITE_MMAP")) {
    // Text that is no number parses as 0, which turns mapping off.
    const long long bytes = std::string(mmap_bytes) == "1" ? 4294967296LL : std::strtoll(mmap_bytes, nullptr, 10);
    Exec("PRAGMA mmap_size=" + std::to_string(bytes));
  }
}

// With close_v2 the connection lives on until its last statement is finalized, if one outlasts
// this object.
SqlitePeer::~SqlitePeer() { sqlite3_close_v2(db_); }

void SqlitePeer::Exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "SQLite: %s: %s\n", sql.c_str(), message != nullptr ? message : "");
    sqlite3_free(message);
    std::exit(1);
  }
}

// The text belongs to the statement, so it is copied into the result before the statement goes. No
// row and NULL both give "".
std::string SqlitePeer::QueryText(const std::string& sql) {
  SqliteStatement statement(db_, sql);
  if (!statement.Step()) return "";
  const unsigned char* text = statement.ColumnText(0);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

std::int64_t SqlitePeer::QueryInt(const std::string& sql) {
  SqliteStatement statement(db_, sql);
  return statement.Step() ? statement.ColumnInt(0) : 0;
}

// Turns seconds into nanoseconds per item: 0.002 s against 0.004 s over 1,000 items gives 2000 ns,
// 4000 ns and a ratio of 0.5. Without items or SQLite time no counter is set, which avoids
// dividing by zero.
void PairedTimes::Report(benchmark::State& state, std::int64_t items_per_iteration) const {
  const double items = static_cast<double>(state.iterations()) * items_per_iteration;
  if (items <= 0 || Sqlite <= 0) return;
  state.counters["ours_ns"] = Ours * 1e9 / items;
  state.counters["sqlite_ns"] = Sqlite * 1e9 / items;
  state.counters["ratio"] = Ours / Sqlite;
  if (OursCpu > 0 && SqliteCpu > 0) {
    state.counters["ours_cpu_ns"] = OursCpu * 1e9 / items;
    state.counters["sqlite_cpu_ns"] = SqliteCpu * 1e9 / items;
    state.counters["cpu_ratio"] = OursCpu / SqliteCpu;
  }
}

// mkdtemp writes the unique name over the X characters in place. The result ends in a slash, so
// callers append a file name directly; removing the folder is up to them.
std::string MakeBenchFolder(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return pattern + "/";
}

std::string Thousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234567 gets one before the 2
    // and the 5, giving 1,234,567. The test on i keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

int RunWithPeer(int argc, char** argv,
                const std::vector<std::pair<std::string, std::string>>& context) {
  // Initialize takes the library's own flags out of argv, so whatever remains is unknown and ends
  // the run before any work.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Context must be added before the benchmarks run, because the reporter prints it ahead of the
  // first row.
  benchmark::AddCustomContext("sqlite", SettingsText());
  for (const auto& [name, text] : context) benchmark::AddCustomContext(name, text);
  PeerReporter reporter(isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_ColorTabular
                                                   : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kura::bench
