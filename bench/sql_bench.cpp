// SQL statements beside SQLite on the journal table of the engine benchmark
// (100,000 rows, a primary index on the entry number, secondary indexes on
// the entry date and the account code) and a table of 200 accounts keyed by
// their code. Each statement is prepared once and executed with parameter
// values, as a query component runs it; both engines read every row of the
// result, and each row checks that both return the same figure:
// - keyed SELECT by the primary key (1,000 random entries), SQLite's inside
//   one read transaction and ours each with its own read lock (a comparison
//   of the locking as much as of the lookups, labelled so), again both each
//   with its own (the fair comparison outside a transaction), and again
//   both inside one transaction;
// - a range on the secondary date index (200 days, about 150 rows each);
// - a filtered scan on one field no index serves;
// - a two-table join on the indexed account code (for 200 days);
// - SUM of the amount over the whole table;
// - SUM of the amount grouped by account;
// - the whole table ordered by a field no index serves;
// - DISTINCT of one field over the whole table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/journal_table.h"
#include "bench/sqlite_peer.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_values.h"
#include "engine/sql/sql_model.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/session/engine_startup.h"
#include "engine/foundation/stored_values.h"

namespace kura {
namespace {

using bench::PairedTimes;
using bench::RunPair;
using bench::Seconds;
using bench::SqliteStatement;

constexpr std::uint32_t kSqlLookups = 1000;
constexpr std::uint32_t kSqlDays = 200;

class SqlWorld {
 public:
  SqlWorld() {
    folder_ = bench::MakeBenchFolder("kura_sql_bench");
    session_ = std::make_unique<TDataSession>(false);
    session_->SetPrivateDir(folder_);
    directory_ = session_->OpenDataDirectory("bench", folder_);
    {
      TDataCursor creator(directory_);
      creator.SetTableName(bench::kTableName);
      creator.SetExclusive(true);
      TDataCursor::TTableDefinition definition = bench::JournalDefinition();
      creator.CreateTable(definition);
    }
    {
      TDataCursor cursor(directory_);
      cursor.SetTableName(bench::kTableName);
      cursor.Open();
      std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
      directory_->StartTransaction();
      for (const bench::TJournalRow& row : bench::Rows()) {
        cursor.InitRecord(record.data());
        bench::PutJournalRow(cursor, record.data(), row);
        cursor.AppendRecord(record.data(), false);
      }
      directory_->Commit();
    }
    Run("CREATE TABLE accounts (Code VARCHAR(8), Name VARCHAR(20), PRIMARY KEY (Code))");
    for (int n = 0; n < bench::kAccounts; ++n) {
      const std::string code = bench::AccountCode(static_cast<std::uint32_t>(n));
      Run("INSERT INTO accounts VALUES ('" + code + "', 'Account " + code + "')");
    }

    peer_ = std::make_unique<bench::SqlitePeer>(folder_ + "peer.db");
    peer_->Exec(bench::kPeerSchema);
    peer_->Exec("CREATE TABLE accounts (code TEXT PRIMARY KEY, name TEXT)");
    SqliteStatement insert(peer_->Handle(), std::string("INSERT INTO journal (") +
                                                bench::kPeerColumns +
                                                ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                                                "?10, ?11, ?12)");
    peer_->Exec("BEGIN");
    for (const bench::TJournalRow& row : bench::Rows()) bench::BindJournalRow(insert, row);
    for (int n = 0; n < bench::kAccounts; ++n) {
      const std::string code = bench::AccountCode(static_cast<std::uint32_t>(n));
      peer_->Exec("INSERT INTO accounts VALUES ('" + code + "', 'Account " + code + "')");
    }
    peer_->Exec("COMMIT");
  }
  ~SqlWorld() {
    peer_.reset();
    session_->CloseDataDirectory(directory_);
    session_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  TDataDirectory* Directory() { return directory_; }
  bench::SqlitePeer& Peer() { return *peer_; }

  void Run(const std::string& sql) {
    TQueryStatement statement(directory_);
    statement.Prepare(sql);
    TDataCursor* result = nullptr;
    statement.Execute(result);
  }

 private:
  std::string folder_;
  std::unique_ptr<TDataSession> session_;
  TDataDirectory* directory_ = nullptr;
  std::unique_ptr<bench::SqlitePeer> peer_;
};

SqlWorld& World() {
  static std::unique_ptr<SqlWorld> world;
  if (!world) world = std::make_unique<SqlWorld>();
  return *world;
}

TParamValue IntegerParam(std::uint8_t type, std::int32_t value) {
  TParamValue param;
  param.FieldType = type;
  param.IsNull = false;
  param.Value.resize(4);
  PutStoredInteger(param.Value.data(), value);
  return param;
}

// Reads every row of the result; the sum of the first column's integers
// (or the row count when `count_rows`).
std::uint64_t ReadResult(TDataCursor& cursor, bool count_rows) {
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  std::uint64_t sum = 0;
  cursor.SetToBegin();
  TExpTreeHolder node(NewExpToken());
  const TFieldDescriptor desc = cursor.GetFieldDesc(1);
  while (cursor.GetNextRecord(record.data()) == 0) {
    if (count_rows) {
      ++sum;
      continue;
    }
    node->Kind = kKindColumn;
    node->FieldNumber = 1;
    node->DataType = desc.FieldType;
    cursor.ReadColumnValue(record.data(), *node);
    if (node->IsNull == 0) sum += static_cast<std::uint64_t>(NodeInteger(*node));
  }
  return sum;
}

// Our statement run once per value; the summed figure of its results.
// Each execution takes and gives back its table read lock, unless
// `in_one_transaction`: then the executions run inside one transaction of
// the directory, whose lock already keeps other writers out, and take none.
std::uint64_t RunOurs(const std::string& sql, std::uint8_t type,
                      const std::vector<std::int32_t>& values, bool count_rows,
                      bool in_one_transaction = false) {
  TDataDirectory* directory = World().Directory();
  TQueryStatement statement(directory);
  statement.Prepare(sql);
  std::uint64_t total = 0;
  if (in_one_transaction) directory->StartTransaction();
  try {
    for (const std::int32_t value : values) {
      TDataCursor* result = nullptr;
      statement.Execute(result, {IntegerParam(type, value)});
      total += ReadResult(*result, count_rows);
    }
  } catch (...) {
    // The rows after this one run outside any transaction.
    if (in_one_transaction) directory->Rollback();
    throw;
  }
  if (in_one_transaction) directory->Commit();
  return total;
}

// SQLite's executions inside one read transaction, unless
// `each_its_own_transaction`: then each execution takes and gives back its
// read lock, as each of ours does.
std::uint64_t RunPeer(const std::string& sql, const std::vector<std::int32_t>& values,
                      bool count_rows, bool each_its_own_transaction = false) {
  SqliteStatement statement(World().Peer().Handle(), sql);
  std::uint64_t total = 0;
  if (!each_its_own_transaction) World().Peer().Exec("BEGIN");
  for (const std::int32_t value : values) {
    statement.BindInt(1, value);
    while (statement.Step()) total += count_rows ? 1 : static_cast<std::uint64_t>(statement.ColumnInt(0));
    statement.Reset();
  }
  if (!each_its_own_transaction) World().Peer().Exec("COMMIT");
  return total;
}

std::vector<std::int32_t> DrawValues(std::uint32_t count, std::int32_t low, std::int32_t span,
                                     unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::int32_t> values(count);
  for (std::int32_t& value : values) value = low + static_cast<std::int32_t>(rng() % span);
  return values;
}

// How the two sides lock around 1,000 keyed lookups.
enum class TLookupLocking {
  // Ours: each execution its own table read lock; SQLite: one read
  // transaction around them all.
  OursEachPeerOnce,
  // Both: each execution its own read lock.
  BothEach,
  // Both: one transaction around them all.
  BothOnce,
};

// 1,000 lookups of random entries, locked as `locking` says.
void RunKeyedSelect(benchmark::State& state, unsigned seed, TLookupLocking locking) {
  const auto entries = DrawValues(kSqlLookups, 1, bench::kRecordCount, seed);
  RunPair(
      state, kSqlLookups,
      [&] {
        return RunOurs("SELECT VoucherNo, Amount FROM journal WHERE EntryNo = ?", kFieldTypeInteger,
                       entries, false, locking == TLookupLocking::BothOnce);
      },
      [&] {
        return RunPeer("SELECT voucher_no, amount FROM journal WHERE entry_no = ?1", entries, false,
                       locking == TLookupLocking::BothEach);
      });
}

// Keyed lookups of both engines before any row is timed, of entries drawn
// apart from the rows' own: the load's commit leaves our caches emptied and the statement
// paths untaken, so that the first row would otherwise time their first
// pages and runs as well (its first lookups cost up to ten times the
// others), which the rows after it never pay.
void WarmUpKeyedLookups() {
  const auto entries = DrawValues(kSqlLookups, 1, bench::kRecordCount, 99);
  const std::uint64_t ours = RunOurs("SELECT VoucherNo, Amount FROM journal WHERE EntryNo = ?",
                                     kFieldTypeInteger, entries, false);
  const std::uint64_t peer =
      RunPeer("SELECT voucher_no, amount FROM journal WHERE entry_no = ?1", entries, false);
  if (ours != peer) std::abort();
}

void BM_SqlKeyedSelect(benchmark::State& state) {
  RunKeyedSelect(state, 7, TLookupLocking::OursEachPeerOnce);
  // Not alike: the row beside it, each side locking per execution, is the
  // fair comparison of the two engines' lookups.
  state.SetLabel("keyed SELECT outside a transaction: ours a read lock each, SQLite one read transaction");
}

// Entries drawn apart for each keyed row, so that no lookup repeats one of
// another keyed row.
void BM_SqlKeyedSelectEachLocked(benchmark::State& state) {
  RunKeyedSelect(state, 17, TLookupLocking::BothEach);
  state.SetLabel("keyed SELECT outside a transaction, both a read lock each (alike)");
}

void BM_SqlKeyedSelectInOneTransaction(benchmark::State& state) {
  RunKeyedSelect(state, 27, TLookupLocking::BothOnce);
  state.SetLabel("keyed SELECT, both inside one transaction");
}

void BM_SqlDateRange(benchmark::State& state) {
  const auto days = DrawValues(kSqlDays, bench::kFirstDay, bench::kDays, 11);
  RunPair(
      state, kSqlDays,
      [&] { return RunOurs("SELECT EntryNo, Amount FROM journal WHERE EntryDate = ?", kFieldTypeDate, days, false); },
      [&] { return RunPeer("SELECT entry_no, amount FROM journal WHERE entry_date = ?1", days, false); });
  state.SetLabel("range of one day on the date index");
}

void BM_SqlFilteredScan(benchmark::State& state) {
  RunPair(
      state, bench::kRecordCount,
      [&] { return RunOurs("SELECT EntryNo FROM journal WHERE Department = ?", kFieldTypeSmallInt, {7}, false); },
      [&] { return RunPeer("SELECT entry_no FROM journal WHERE department = ?1", {7}, false); });
  state.SetLabel("filtered scan of one unindexed field");
}

void BM_SqlJoin(benchmark::State& state) {
  const auto days = DrawValues(kSqlDays, bench::kFirstDay, bench::kDays, 13);
  RunPair(
      state, kSqlDays,
      [&] {
        return RunOurs("SELECT j.EntryNo, a.Name FROM journal j JOIN accounts a ON a.Code = j.Account "
                       "WHERE j.EntryDate = ?", kFieldTypeDate, days, false);
      },
      [&] {
        return RunPeer("SELECT j.entry_no, a.name FROM journal j JOIN accounts a ON a.code = j.account "
                       "WHERE j.entry_date = ?1", days, false);
      });
  state.SetLabel("join on the indexed account code, per day");
}

void BM_SqlSum(benchmark::State& state) {
  RunPair(
      state, bench::kRecordCount,
      [&] { return RunOurs("SELECT SUM(Amount) FROM journal WHERE EntryNo > ?", kFieldTypeInteger, {0}, false); },
      [&] { return RunPeer("SELECT SUM(amount) FROM journal WHERE entry_no > ?1", {0}, false); });
  state.SetLabel("SUM of the amount over the whole table");
}

void BM_SqlGroupedSum(benchmark::State& state) {
  RunPair(
      state, bench::kRecordCount,
      [&] {
        return RunOurs("SELECT SUM(Amount), Account FROM journal WHERE EntryNo > ? GROUP BY Account",
                       kFieldTypeInteger, {0}, false);
      },
      [&] {
        return RunPeer("SELECT SUM(amount), account FROM journal WHERE entry_no > ?1 GROUP BY account",
                       {0}, false);
      });
  state.SetLabel("SUM of the amount grouped by account");
}

void BM_SqlOrderByUnindexed(benchmark::State& state) {
  RunPair(
      state, bench::kRecordCount,
      [&] {
        return RunOurs("SELECT EntryNo, Amount FROM journal WHERE EntryNo > ? ORDER BY Amount",
                       kFieldTypeInteger, {0}, false);
      },
      [&] {
        return RunPeer("SELECT entry_no, amount FROM journal WHERE entry_no > ?1 ORDER BY amount", {0},
                       false);
      });
  state.SetLabel("ORDER BY a field no index serves");
}

void BM_SqlDistinct(benchmark::State& state) {
  RunPair(
      state, bench::kRecordCount,
      [&] {
        return RunOurs("SELECT DISTINCT Department FROM journal WHERE EntryNo > ?", kFieldTypeInteger,
                       {0}, false);
      },
      [&] { return RunPeer("SELECT DISTINCT department FROM journal WHERE entry_no > ?1", {0}, false); });
  state.SetLabel("DISTINCT of one field");
}

BENCHMARK(BM_SqlKeyedSelect)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlKeyedSelectEachLocked)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlDateRange)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlFilteredScan)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlJoin)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlSum)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlGroupedSum)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlOrderByUnindexed)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlDistinct)->Iterations(1)->Unit(benchmark::kMillisecond);

// Long UNION chains and deep sub-selects over a table of three rows, ours
// alone: the time per query of the statement stays flat as their number
// grows (each query fills a result table or filters its own cursor); the
// items are the queries.
void MakeTinyTable() {
  static bool made = false;
  if (made) return;
  World().Run("CREATE TABLE tiny (a INTEGER); INSERT INTO tiny VALUES (1);"
              "INSERT INTO tiny VALUES (2); INSERT INTO tiny VALUES (3)");
  made = true;
}

void BM_SqlUnionChain(benchmark::State& state) {
  MakeTinyTable();
  const auto parts = state.range(0);
  std::string sql = "SELECT a FROM tiny";
  for (std::int64_t i = 1; i < parts; ++i) sql += i % 2 == 0 ? " UNION SELECT a FROM tiny" : " UNION ALL SELECT a FROM tiny";
  std::uint64_t rows = 0;
  for (auto _ : state) rows = RunOurs(sql, kFieldTypeInteger, {0}, true);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * parts);
  state.SetLabel(std::to_string(parts) + " parts, " + std::to_string(rows) + " rows");
}

void BM_SqlNestedSubSelects(benchmark::State& state) {
  MakeTinyTable();
  const auto levels = state.range(0);
  std::string sql = "SELECT a FROM tiny WHERE a > ?";
  for (std::int64_t i = 0; i < levels; ++i) sql = "SELECT a FROM tiny WHERE a IN (" + sql + ")";
  std::uint64_t rows = 0;
  for (auto _ : state) rows = RunOurs(sql, kFieldTypeInteger, {1}, true);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * levels);
  state.SetLabel(std::to_string(levels) + " nested sub-selects, " + std::to_string(rows) + " rows");
}

BENCHMARK(BM_SqlUnionChain)->Arg(16)->Arg(64)->Arg(256)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlNestedSubSelects)->Arg(8)->Arg(16)->Arg(32)->Arg(63)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kura

// Data changes beside SQLite, run after the reading rows above (the DELETE
// row takes rows out of the journal, so it comes last):
// - INSERT … SELECT of the whole journal (100,000 rows) into a fresh copy
//   keyed by the entry number, in the statement's own transaction;
// - UPDATE and DELETE of 10,000 rows by key, one execution of a prepared
//   statement per key, inside one transaction on both engines.
namespace kura {
namespace {

constexpr std::uint32_t kSqlChangedRows = 10000;

constexpr const char* kOurJournalCopy =
    "CREATE TABLE journal_copy (EntryNo INTEGER, EntryDate DATE, Account VARCHAR(8), "
    "SubAccount VARCHAR(4), Department SMALLINT, Amount LARGEINT, TaxCode SMALLINT, "
    "Descr VARCHAR(36), Partner VARCHAR(12), VoucherNo INTEGER, Posted BOOLEAN, "
    "EnteredAt TIMESTAMP, PRIMARY KEY (EntryNo))";
constexpr const char* kPeerJournalCopy =
    "CREATE TABLE journal_copy (entry_no INTEGER PRIMARY KEY, entry_date INTEGER NOT NULL, "
    "account TEXT NOT NULL, sub_account TEXT, department INTEGER, amount INTEGER, "
    "tax_code INTEGER, description TEXT, partner TEXT, voucher_no INTEGER, posted INTEGER, "
    "entered_at REAL)";

// Distinct entry numbers in a random order.
std::vector<std::int32_t> DrawChangedKeys(unsigned seed) {
  std::vector<std::int32_t> keys(bench::kRecordCount);
  for (std::uint32_t i = 0; i < bench::kRecordCount; ++i) keys[i] = static_cast<std::int32_t>(i + 1);
  std::mt19937 rng(seed);
  std::shuffle(keys.begin(), keys.end(), rng);
  keys.resize(kSqlChangedRows);
  return keys;
}

// Our prepared statement run once per key inside one transaction; the rows
// it changed.
std::uint64_t ChangeOursByKey(const std::string& sql, const std::vector<std::int32_t>& keys) {
  TDataDirectory* directory = World().Directory();
  TQueryStatement statement(directory);
  statement.Prepare(sql);
  std::uint64_t changed = 0;
  directory->StartTransaction();
  for (const std::int32_t key : keys) {
    TDataCursor* result = nullptr;
    statement.Execute(result, {IntegerParam(kFieldTypeInteger, key)});
    changed += statement.RowsAffected;
  }
  directory->Commit();
  return changed;
}

std::uint64_t ChangePeerByKey(const std::string& sql, const std::vector<std::int32_t>& keys) {
  bench::SqlitePeer& peer = World().Peer();
  SqliteStatement statement(peer.Handle(), sql);
  std::uint64_t changed = 0;
  peer.Exec("BEGIN");
  for (const std::int32_t key : keys) {
    statement.BindInt(1, key);
    statement.Run();
    changed += static_cast<std::uint64_t>(sqlite3_changes(peer.Handle()));
    statement.Reset();
  }
  peer.Exec("COMMIT");
  return changed;
}

void BM_SqlInsertSelect(benchmark::State& state) {
  World();  // the tables are made before the timing starts
  RunPair(
      state, bench::kRecordCount,
      [&] {
        World().Run("DROP TABLE IF EXISTS journal_copy");
        World().Run(kOurJournalCopy);
        TQueryStatement statement(World().Directory());
        statement.Prepare("INSERT INTO journal_copy SELECT * FROM journal");
        TDataCursor* result = nullptr;
        statement.Execute(result);
        return static_cast<std::uint64_t>(statement.RowsAffected);
      },
      [&] {
        bench::SqlitePeer& peer = World().Peer();
        peer.Exec("DROP TABLE IF EXISTS journal_copy");
        peer.Exec(kPeerJournalCopy);
        peer.Exec("BEGIN");
        peer.Exec("INSERT INTO journal_copy SELECT * FROM journal");
        const auto changed = static_cast<std::uint64_t>(sqlite3_changes(peer.Handle()));
        peer.Exec("COMMIT");
        return changed;
      });
  state.SetLabel("INSERT ... SELECT of 100,000 rows into a keyed copy");
}

void BM_SqlUpdateByKey(benchmark::State& state) {
  World();
  const auto keys = DrawChangedKeys(17);
  RunPair(
      state, kSqlChangedRows,
      [&] { return ChangeOursByKey("UPDATE journal SET Amount = Amount + 1 WHERE EntryNo = ?", keys); },
      [&] { return ChangePeerByKey("UPDATE journal SET amount = amount + 1 WHERE entry_no = ?1", keys); });
  state.SetLabel("UPDATE of 10,000 rows, one per key");
}

void BM_SqlDeleteByKey(benchmark::State& state) {
  World();
  const auto keys = DrawChangedKeys(19);
  RunPair(
      state, kSqlChangedRows,
      [&] { return ChangeOursByKey("DELETE FROM journal WHERE EntryNo = ?", keys); },
      [&] { return ChangePeerByKey("DELETE FROM journal WHERE entry_no = ?1", keys); });
  state.SetLabel("DELETE of 10,000 rows, one per key");
}

BENCHMARK(BM_SqlInsertSelect)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlUpdateByKey)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlDeleteByKey)->Iterations(1)->Unit(benchmark::kMillisecond);
// Last of all: the final commit of its transaction empties the table's
// caches, which the rows above would otherwise find filled. Lookups of
// entries the DELETE row took out find nothing on both sides.
BENCHMARK(BM_SqlKeyedSelectInOneTransaction)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kura

int main(int argc, char** argv) {
  kura::InitializeEngine();
  // The tables are built before any row is timed: the first row would
  // otherwise carry the loading of both engines.
  kura::World();
  kura::WarmUpKeyedLookups();
  return kura::bench::RunWithPeer(argc, argv, {{"sqlite_table", kura::bench::kPeerSchema}});
}
