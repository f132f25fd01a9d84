// The queries the program runs on its screens, beside SQLite, on a voucher
// table of a school's sizes: 10,000 and 100,000 vouchers, and 1,000,000 with
// KURA_BENCH_LARGE=1 (building that table takes a while). Each voucher has a
// date, a department, a debit and a credit account, a sub-account, an amount
// and a text; indexes on the date, the department and both accounts; a chart
// of 300 accounts keyed by code. The queries:
// - monthly sums per debit account of one department over one year
//   (EXTRACT(MONTH ...), GROUP BY 1, 2), once per department;
// - the ledger of one account on either side, ORDER BY date;
// - the ledger of one account, debit side only, ORDER BY date;
// - the trial balance: the chart LEFT JOIN the vouchers, SUM per account;
// - vouchers per month (COUNT(*) GROUP BY year, month).
//
// Each statement is prepared once and executed with parameter values, as a
// query component runs it, and every row of every result is read. Three
// sides run in one process: ours, SQLite, and SQLite with its own file map
// (PRAGMA mmap_size), which is what our engine's shared maps correspond to.
// Per side: CPU time of the running thread, wall time, and the peak private
// memory (resident minus file-backed, sampled in an untimed run) above what
// the process held before; both engines' results are reduced to a checksum
// that must agree (and an ordered query's rows must come in date order).
// SQLite keeps dates as the same day numbers; its month comes from its own
// date functions on them.

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/sqlite_peer.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "engine/sql/sql_model.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/session/engine_startup.h"

namespace kura {
namespace {

using bench::SqliteStatement;

constexpr int kChartAccounts = 300;
constexpr int kDepartments = 10;
// Two fiscal years from 1 April 2023 (day numbers from 1 January 0001 as 1).
constexpr std::int32_t kFirstDay = 738611;
constexpr std::int32_t kDays = 731;
// The fiscal year the monthly sums cover.
constexpr std::int32_t kYearFirst = kFirstDay;
constexpr std::int32_t kYearLast = kFirstDay + 365;
// SQLite's julian day of day number 0.
constexpr const char* kJulianOfDayZero = "1721424.5";
// Ledgers read per measurement.
constexpr int kLedgerAccounts = 30;

enum TQueryKind : int { kMonthly, kLedgerEither, kLedgerDebit, kTrialBalance, kPerMonth, kQueryKinds };

constexpr const char* kQueryLabels[kQueryKinds] = {
    "monthly SUM by account, one department, one year",
    "ledger of one account, debit or credit, ORDER BY date",
    "ledger of one account, debit side, ORDER BY date",
    "trial balance: chart LEFT JOIN vouchers, SUM per account",
    "vouchers per month (COUNT(*) GROUP BY year, month)",
};

std::string AccountCode(int n) { return std::to_string(1000 + n); }

struct TVoucher {
  std::int32_t Number = 0;
  std::int32_t Date = 0;
  std::int16_t Department = 0;
  std::string Debit;
  std::string Credit;
  std::string SubAccount;
  std::int64_t Amount = 0;
  std::string Text;
};

// The vouchers of one size, from a fixed seed: the accounts a school uses
// most (cash, deposits, tuition) come up more often than the rest.
std::vector<TVoucher> MakeVouchers(std::uint32_t count) {
  std::vector<TVoucher> rows(count);
  std::mt19937 rng(65);
  const auto account = [&] {
    const std::uint32_t r = rng() % 100;
    return AccountCode(r < 30 ? static_cast<int>(r % 10) : static_cast<int>(rng() % kChartAccounts));
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    TVoucher& v = rows[i];
    v.Number = static_cast<std::int32_t>(i + 1);
    v.Date = kFirstDay + static_cast<std::int32_t>(rng() % kDays);
    v.Department = static_cast<std::int16_t>(rng() % kDepartments);
    v.Debit = account();
    do {
      v.Credit = account();
    } while (v.Credit == v.Debit);
    v.SubAccount = std::to_string(rng() % 100);
    v.Amount = static_cast<std::int64_t>(100 + rng() % 2000000);
    v.Text = "text " + std::to_string(rng() % 100000) + " " + std::to_string(i % 977);
  }
  return rows;
}

// ---------------------------------------------------------------------------
// Checksums of a result, the same for both engines whatever order rows of
// equal sort keys come in.

struct TChecksum {
  std::uint64_t Sum = 0;
  std::uint64_t Rows = 0;
  bool Ordered = true;
};

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdull;
}

std::uint64_t MixText(std::uint64_t h, const char* text, std::size_t size) {
  std::uint64_t t = 1469598103934665603ull;
  for (std::size_t i = 0; i < size; ++i) t = (t ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
  return Mix(h, t);
}

constexpr std::uint64_t kNullValue = 0x6e756c6cull;

// ---------------------------------------------------------------------------
// Measurement

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The process's private resident bytes: resident minus file-backed pages.
std::int64_t PrivateBytes() {
  FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  long size = 0, resident = 0, shared = 0;
  const int read = std::fscanf(file, "%ld %ld %ld", &size, &resident, &shared);
  std::fclose(file);
  if (read != 3) return 0;
  return static_cast<std::int64_t>(resident - shared) * sysconf(_SC_PAGESIZE);
}

// The peak of PrivateBytes above its value at the start, sampled every
// millisecond by a thread of its own while `work` runs.
template <typename Work>
std::int64_t PeakPrivateGrowth(Work&& work) {
  const std::int64_t base = PrivateBytes();
  std::atomic<bool> done{false};
  std::atomic<std::int64_t> peak{base};
  std::thread sampler([&] {
    while (!done.load()) {
      const std::int64_t now = PrivateBytes();
      if (now > peak.load()) peak.store(now);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  work();
  const std::int64_t last = PrivateBytes();
  if (last > peak.load()) peak.store(last);
  done.store(true);
  sampler.join();
  return std::max<std::int64_t>(0, peak.load() - base);
}

struct TSideTimes {
  double Cpu = 0;
  double Wall = 0;
  std::int64_t PeakBytes = 0;
};

template <typename Work>
void TimeSide(TSideTimes& times, Work&& work) {
  const double cpu = ThreadCpuSeconds();
  const bench::Stopwatch wall;
  work();
  times.Wall += wall.Seconds();
  times.Cpu += ThreadCpuSeconds() - cpu;
}

// ---------------------------------------------------------------------------
// Both engines loaded with the vouchers of one size.

TFieldDescriptor Field(const char* name, std::uint8_t type, std::uint8_t size = 0) {
  TFieldDescriptor desc;
  desc.Name = name;
  desc.FieldType = type;
  desc.Size = size;
  return desc;
}

TIndexDescriptor Index(const char* name, std::uint16_t field) {
  TIndexDescriptor index;
  index.Name = name;
  index.FieldNumbers[0] = field;
  return index;
}

TDataCursor::TTableDefinition VoucherDefinition() {
  TDataCursor::TTableDefinition d;
  d.Fields = {Field("VoucherNo", kFieldTypeInteger), Field("VDate", kFieldTypeDate),
              Field("Dept", kFieldTypeSmallInt),     Field("Debit", kFieldTypeString, 6),
              Field("Credit", kFieldTypeString, 6),  Field("SubAccount", kFieldTypeString, 4),
              Field("Amount", kFieldTypeLargeInt),   Field("Descr", kFieldTypeString, 40)};
  for (std::size_t i = 0; i < d.Fields.size(); ++i) d.Fields[i].FieldNumber = static_cast<std::uint16_t>(i + 1);
  d.Indexes[kPrimaryIndexSlot] = Index("", 1);
  d.Indexes[1] = Index("ByDate", 2);
  d.Indexes[2] = Index("ByDept", 3);
  d.Indexes[3] = Index("ByDebit", 4);
  d.Indexes[4] = Index("ByCredit", 5);
  d.SecondaryIndexCount = 4;
  return d;
}

constexpr const char* kPeerSchema =
    "CREATE TABLE vouchers (voucher_no INTEGER PRIMARY KEY, vdate INTEGER NOT NULL, dept INTEGER, "
    "debit TEXT, credit TEXT, sub_account TEXT, amount INTEGER, descr TEXT); "
    "CREATE INDEX vouchers_by_date ON vouchers (vdate); "
    "CREATE INDEX vouchers_by_dept ON vouchers (dept); "
    "CREATE INDEX vouchers_by_debit ON vouchers (debit); "
    "CREATE INDEX vouchers_by_credit ON vouchers (credit); "
    "CREATE TABLE accounts (code TEXT PRIMARY KEY, name TEXT)";

TParamValue IntegerParam(std::uint8_t type, std::int32_t value) {
  TParamValue param;
  param.FieldType = type;
  param.IsNull = false;
  param.Value.resize(type == kFieldTypeSmallInt ? 2 : 4);
  if (type == kFieldTypeSmallInt) {
    PutStoredSmallInt(param.Value.data(), static_cast<std::int16_t>(value));
  } else {
    PutStoredInteger(param.Value.data(), value);
  }
  return param;
}

TParamValue TextParam(const std::string& text) {
  TParamValue param;
  param.FieldType = kFieldTypeString;
  param.IsNull = false;
  param.Value.assign(text.begin(), text.end());
  param.Value.push_back(0);
  return param;
}

// One execution's parameter values, for ours and for SQLite (integers or
// texts in the order of the markers).
struct TExecution {
  std::vector<TParamValue> Ours;
  std::vector<std::string> PeerTexts;
  std::vector<std::int64_t> PeerIntegers;  // bound after the texts
};

class TAccountingWorld {
 public:
  explicit TAccountingWorld(std::uint32_t size) : size_(size) {
    folder_ = bench::MakeBenchFolder("kura_accounting_bench");
    const std::vector<TVoucher> rows = MakeVouchers(size);
    session_ = std::make_unique<TDataSession>(false);
    session_->SetPrivateDir(folder_);
    directory_ = session_->OpenDataDirectory("bench", folder_);
    {
      TDataCursor creator(directory_);
      creator.SetTableName("vouchers");
      creator.SetExclusive(true);
      TDataCursor::TTableDefinition definition = VoucherDefinition();
      creator.CreateTable(definition);
    }
    {
      TDataCursor cursor(directory_);
      cursor.SetTableName("vouchers");
      cursor.Open();
      std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
      directory_->StartTransaction();
      std::uint32_t n = 0;
      for (const TVoucher& v : rows) {
        cursor.InitRecord(record.data());
        cursor.PutField(1, record.data(), &v.Number);
        cursor.PutField(2, record.data(), &v.Date);
        cursor.PutField(3, record.data(), &v.Department);
        cursor.PutField(4, record.data(), v.Debit.c_str());
        cursor.PutField(5, record.data(), v.Credit.c_str());
        cursor.PutField(6, record.data(), v.SubAccount.c_str());
        cursor.PutField(7, record.data(), &v.Amount);
        cursor.PutField(8, record.data(), v.Text.c_str());
        cursor.AppendRecord(record.data(), false);
        // Large loads commit in parts, as the program's imports do.
        if (++n % 100000 == 0) {
          directory_->Commit();
          directory_->StartTransaction();
        }
      }
      directory_->Commit();
    }
    Run("CREATE TABLE accounts (Code VARCHAR(6), Name VARCHAR(30), PRIMARY KEY (Code))");
    {
      TQueryStatement insert(directory_);
      insert.Prepare("INSERT INTO accounts VALUES (?, ?)");
      directory_->StartTransaction();
      for (int n = 0; n < kChartAccounts; ++n) {
        TDataCursor* none = nullptr;
        insert.Execute(none, {TextParam(AccountCode(n)), TextParam("Account " + AccountCode(n))});
      }
      directory_->Commit();
    }

    peer_ = std::make_unique<bench::SqlitePeer>(folder_ + "peer.db");
    peer_->Exec(kPeerSchema);
    {
      SqliteStatement insert(peer_->Handle(),
                             "INSERT INTO vouchers VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
      peer_->Exec("BEGIN");
      for (const TVoucher& v : rows) {
        insert.BindInt(1, v.Number);
        insert.BindInt(2, v.Date);
        insert.BindInt(3, v.Department);
        insert.BindText(4, v.Debit.data(), static_cast<int>(v.Debit.size()));
        insert.BindText(5, v.Credit.data(), static_cast<int>(v.Credit.size()));
        insert.BindText(6, v.SubAccount.data(), static_cast<int>(v.SubAccount.size()));
        insert.BindInt(7, v.Amount);
        insert.BindText(8, v.Text.data(), static_cast<int>(v.Text.size()));
        insert.Run();
      }
      SqliteStatement account(peer_->Handle(), "INSERT INTO accounts VALUES (?1, ?2)");
      for (int n = 0; n < kChartAccounts; ++n) {
        const std::string code = AccountCode(n);
        const std::string name = "Account " + code;
        account.BindText(1, code.data(), static_cast<int>(code.size()));
        account.BindText(2, name.data(), static_cast<int>(name.size()));
        account.Run();
      }
      peer_->Exec("COMMIT");
      peer_->Exec("ANALYZE");
    }
    mapped_ = std::make_unique<bench::SqlitePeer>(folder_ + "peer.db");
    mapped_->Exec("PRAGMA mmap_size=4294967296");
  }

  ~TAccountingWorld() {
    mapped_.reset();
    peer_.reset();
    session_->CloseDataDirectory(directory_);
    session_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::uint32_t Size() const { return size_; }
  TDataDirectory* Directory() { return directory_; }
  bench::SqlitePeer& Peer() { return *peer_; }
  bench::SqlitePeer& Mapped() { return *mapped_; }

  void Run(const std::string& sql) {
    TQueryStatement statement(directory_);
    statement.Prepare(sql);
    TDataCursor* result = nullptr;
    statement.Execute(result);
  }

 private:
  std::uint32_t size_;
  std::string folder_;
  std::unique_ptr<TDataSession> session_;
  TDataDirectory* directory_ = nullptr;
  std::unique_ptr<bench::SqlitePeer> peer_;
  std::unique_ptr<bench::SqlitePeer> mapped_;
};

// The world of the size asked for; the one before is let go first, so that
// at most one size's tables exist at a time.
TAccountingWorld& World(std::uint32_t size) {
  static std::unique_ptr<TAccountingWorld> world;
  if (!world || world->Size() != size) {
    world.reset();
    world = std::make_unique<TAccountingWorld>(size);
  }
  return *world;
}

// ---------------------------------------------------------------------------
// The queries

struct TQuery {
  std::string Ours;
  std::string Peer;
  std::vector<TExecution> Executions;
  // The first column must not decrease from row to row.
  bool Ordered = false;
};

TQuery QueryOf(int kind) {
  TQuery query;
  const std::string month = std::string("CAST(strftime('%m', vdate + ") + kJulianOfDayZero + ") AS INTEGER)";
  const std::string year = std::string("CAST(strftime('%Y', vdate + ") + kJulianOfDayZero + ") AS INTEGER)";
  const std::string ledger_columns = "SELECT VDate, VoucherNo, Debit, Credit, Amount, Descr FROM vouchers ";
  const std::string peer_ledger_columns = "SELECT vdate, voucher_no, debit, credit, amount, descr FROM vouchers ";
  std::mt19937 rng(7);
  switch (kind) {
    case kMonthly:
      query.Ours = "SELECT EXTRACT(MONTH FROM VDate), Debit, SUM(Amount) FROM vouchers "
                   "WHERE Dept = ? AND VDate BETWEEN ? AND ? GROUP BY 1, 2";
      query.Peer = "SELECT " + month + ", debit, SUM(amount) FROM vouchers "
                   "WHERE dept = ?1 AND vdate BETWEEN ?2 AND ?3 GROUP BY 1, 2";
      for (int d = 0; d < kDepartments; ++d) {
        query.Executions.push_back({{IntegerParam(kFieldTypeSmallInt, d), IntegerParam(kFieldTypeDate, kYearFirst),
                                     IntegerParam(kFieldTypeDate, kYearLast)},
                                    {},
                                    {d, kYearFirst, kYearLast}});
      }
      break;
    case kLedgerEither:
    case kLedgerDebit:
      if (kind == kLedgerEither) {
        query.Ours = ledger_columns + "WHERE Debit = ? OR Credit = ? ORDER BY VDate";
        query.Peer = peer_ledger_columns + "WHERE debit = ?1 OR credit = ?1 ORDER BY vdate";
      } else {
        query.Ours = ledger_columns + "WHERE Debit = ? ORDER BY VDate";
        query.Peer = peer_ledger_columns + "WHERE debit = ?1 ORDER BY vdate";
      }
      for (int i = 0; i < kLedgerAccounts; ++i) {
        const std::string code = AccountCode(static_cast<int>(rng() % kChartAccounts));
        TExecution e;
        e.Ours.push_back(TextParam(code));
        if (kind == kLedgerEither) e.Ours.push_back(TextParam(code));
        e.PeerTexts.push_back(code);
        query.Executions.push_back(std::move(e));
      }
      query.Ordered = true;
      break;
    case kTrialBalance:
      query.Ours = "SELECT a.Code, a.Name, SUM(v.Amount) FROM accounts a "
                   "LEFT JOIN vouchers v ON v.Debit = a.Code GROUP BY a.Code, a.Name";
      query.Peer = "SELECT a.code, a.name, SUM(v.amount) FROM accounts a "
                   "LEFT JOIN vouchers v ON v.debit = a.code GROUP BY a.code, a.name";
      query.Executions.emplace_back();
      break;
    default:
      query.Ours = "SELECT EXTRACT(YEAR FROM VDate), EXTRACT(MONTH FROM VDate), COUNT(*) FROM vouchers "
                   "GROUP BY 1, 2";
      query.Peer = "SELECT " + year + ", " + month + ", COUNT(*) FROM vouchers GROUP BY 1, 2";
      query.Executions.emplace_back();
      break;
  }
  return query;
}

// Every row of our result, reduced to a checksum as a program reads it:
// field by field from the record buffer.
void ReadOurs(TDataCursor& cursor, bool ordered, TChecksum& check) {
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  const std::uint16_t fields = cursor.GetCursorFieldCount();
  std::vector<TFieldDescriptor> descs;
  for (std::uint16_t n = 1; n <= fields; ++n) descs.push_back(cursor.GetFieldDesc(n));
  std::uint8_t value[256];
  std::int64_t last = INT64_MIN;
  cursor.SetToBegin();
  while (cursor.GetNextRecord(record.data()) == 0) {
    std::uint64_t h = 0;
    for (std::uint16_t n = 1; n <= fields; ++n) {
      bool is_null = false;
      cursor.GetField(n, record.data(), is_null, value);
      std::int64_t number = 0;
      if (is_null) {
        h = Mix(h, kNullValue);
        continue;
      }
      switch (descs[n - 1].FieldType) {
        case kFieldTypeString: {
          const char* text = reinterpret_cast<const char*>(value);
          h = MixText(h, text, std::strlen(text));
          continue;
        }
        case kFieldTypeSmallInt: number = GetStoredSmallInt(value); break;
        case kFieldTypeLargeInt: number = GetStoredLargeInt(value); break;
        default: number = GetStoredInteger(value); break;
      }
      if (n == 1 && ordered) {
        check.Ordered = check.Ordered && number >= last;
        last = number;
      }
      h = Mix(h, static_cast<std::uint64_t>(number));
    }
    check.Sum += Mix(h, 0);
    ++check.Rows;
  }
}

// Kept out of line, so that profiles show our side apart.
[[gnu::noinline]] void RunOurs(TAccountingWorld& world, const TQuery& query, TQueryStatement& statement, TChecksum& check) {
  for (const TExecution& e : query.Executions) {
    TDataCursor* result = nullptr;
    statement.Execute(result, e.Ours);
    ReadOurs(*result, query.Ordered, check);
  }
  static_cast<void>(world);
}

void RunPeer(bench::SqlitePeer& peer, const TQuery& query, SqliteStatement& statement, TChecksum& check) {
  peer.Exec("BEGIN");
  for (const TExecution& e : query.Executions) {
    int marker = 1;
    for (const std::string& text : e.PeerTexts) statement.BindText(marker++, text.data(), static_cast<int>(text.size()));
    for (const std::int64_t value : e.PeerIntegers) statement.BindInt(marker++, value);
    std::int64_t last = INT64_MIN;
    while (statement.Step()) {
      std::uint64_t h = 0;
      for (int c = 0; c < statement.ColumnCount(); ++c) {
        switch (statement.ColumnType(c)) {
          case SQLITE_NULL:
            h = Mix(h, kNullValue);
            break;
          case SQLITE_TEXT:
            h = MixText(h, reinterpret_cast<const char*>(statement.ColumnText(c)),
                        static_cast<std::size_t>(statement.ColumnBytes(c)));
            break;
          default: {
            const std::int64_t number = statement.ColumnInt(c);
            if (c == 0 && query.Ordered) {
              check.Ordered = check.Ordered && number >= last;
              last = number;
            }
            h = Mix(h, static_cast<std::uint64_t>(number));
            break;
          }
        }
      }
      check.Sum += Mix(h, 0);
      ++check.Rows;
    }
    statement.Reset();
  }
  peer.Exec("COMMIT");
}

// ---------------------------------------------------------------------------
// The rows and the table printed at the end

struct TRowFigures {
  std::string Label;
  std::uint32_t Size = 0;
  TSideTimes Ours, Peer, Mapped;
  std::uint64_t Executions = 0;
};

std::vector<TRowFigures>& Figures() {
  static std::vector<TRowFigures> figures;
  return figures;
}

void BM_Accounting(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  TAccountingWorld& world = World(size);
  const TQuery query = QueryOf(kind);
  TQueryStatement ours(world.Directory());
  ours.Prepare(query.Ours);
  SqliteStatement peer(world.Peer().Handle(), query.Peer);
  SqliteStatement mapped(world.Mapped().Handle(), query.Peer);

  TRowFigures figures;
  figures.Label = kQueryLabels[kind];
  figures.Size = size;
  // One untimed run per side: warms the caches, gives the peak memory and
  // the checksums.
  TChecksum our_check, peer_check, mapped_check;
  figures.Ours.PeakBytes = PeakPrivateGrowth([&] { RunOurs(world, query, ours, our_check); });
  figures.Peer.PeakBytes = PeakPrivateGrowth([&] { RunPeer(world.Peer(), query, peer, peer_check); });
  figures.Mapped.PeakBytes = PeakPrivateGrowth([&] { RunPeer(world.Mapped(), query, mapped, mapped_check); });
  if (our_check.Sum != peer_check.Sum || our_check.Rows != peer_check.Rows ||
      mapped_check.Sum != peer_check.Sum || !our_check.Ordered || !peer_check.Ordered) {
    state.SkipWithError(("the engines disagree: ours " + std::to_string(our_check.Rows) + " rows, sum " +
                         std::to_string(our_check.Sum) + (our_check.Ordered ? "" : ", out of order") +
                         "; SQLite " + std::to_string(peer_check.Rows) + " rows, sum " +
                         std::to_string(peer_check.Sum))
                            .c_str());
    return;
  }
  for (auto _ : state) {
    TChecksum a, b, c;
    TimeSide(figures.Ours, [&] { RunOurs(world, query, ours, a); });
    TimeSide(figures.Peer, [&] { RunPeer(world.Peer(), query, peer, b); });
    TimeSide(figures.Mapped, [&] { RunPeer(world.Mapped(), query, mapped, c); });
  }
  const double executions = static_cast<double>(state.iterations() * query.Executions.size());
  figures.Executions = static_cast<std::uint64_t>(executions);
  state.counters["ours_ns"] = figures.Ours.Cpu * 1e9 / executions;
  state.counters["sqlite_ns"] = figures.Peer.Cpu * 1e9 / executions;
  state.counters["ratio"] = figures.Ours.Cpu / figures.Peer.Cpu;
  state.counters["mmap_ratio"] = figures.Ours.Cpu / figures.Mapped.Cpu;
  state.counters["rows"] = static_cast<double>(our_check.Rows) / static_cast<double>(query.Executions.size());
  state.SetLabel(std::string(kQueryLabels[kind]) + ", " + bench::Thousands(size));
  Figures().push_back(figures);
}

std::string Ms(double seconds, std::uint64_t executions) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds * 1e3 / static_cast<double>(executions));
  return text;
}

std::string Kib(std::int64_t bytes) { return bench::Thousands(static_cast<std::uint64_t>(bytes / 1024)); }

void PrintFigures() {
  std::printf("\nper execution (ms); CPU of the running thread, wall in brackets; peak private KiB\n");
  std::printf("%-56s %9s | %16s %16s %16s | %6s %6s %6s | %9s %9s %9s\n", "query", "vouchers", "ours",
              "SQLite", "SQLite mmap", "ratio", "mmap", "wall", "ours KiB", "SQLite", "mmap");
  for (const TRowFigures& f : Figures()) {
    const auto side = [&](const TSideTimes& t) {
      return Ms(t.Cpu, f.Executions) + " (" + Ms(t.Wall, f.Executions) + ")";
    };
    std::printf("%-56s %9s | %16s %16s %16s | %6.2f %6.2f %6.2f | %9s %9s %9s\n", f.Label.c_str(),
                bench::Thousands(f.Size).c_str(), side(f.Ours).c_str(), side(f.Peer).c_str(),
                side(f.Mapped).c_str(), f.Ours.Cpu / f.Peer.Cpu, f.Ours.Cpu / f.Mapped.Cpu,
                f.Ours.Wall / f.Peer.Wall, Kib(f.Ours.PeakBytes).c_str(), Kib(f.Peer.PeakBytes).c_str(),
                Kib(f.Mapped.PeakBytes).c_str());
  }
  std::fflush(stdout);
}

void RegisterRows() {
  std::vector<std::int64_t> sizes = {10000, 100000};
  const char* large = std::getenv("KURA_BENCH_LARGE");
  if (large != nullptr && std::string(large) == "1") sizes.push_back(1000000);
  for (const std::int64_t size : sizes) {
    // Enough executions that the small sizes are not lost in the clock.
    const std::int64_t iterations = size <= 10000 ? 10 : size <= 100000 ? 3 : 1;
    for (int kind = 0; kind < kQueryKinds; ++kind) {
      benchmark::RegisterBenchmark("BM_Accounting", BM_Accounting)
          ->Args({size, kind})
          ->Iterations(iterations)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace
}  // namespace kura

int main(int argc, char** argv) {
  kura::InitializeEngine();
  kura::RegisterRows();
  const int status = kura::bench::RunWithPeer(argc, argv, {{"sqlite_table", kura::kPeerSchema}});
  kura::PrintFigures();
  return status;
}
