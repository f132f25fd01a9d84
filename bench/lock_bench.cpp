// The lock protocol's own cost on a shared table, without reading or
// writing records: what each posted change pays for its locks.
//
// BM_RecordLocks: N records locked and their unlocks deferred inside one
// transaction, then committed, which releases them. In record order the
// lock bytes lie side by side and the system keeps them as one lock; in a
// scattered order it keeps N locks and checks each new one against all of
// them, so the time per record grows with N ("per_record").
//
// BM_AppendLocks: N records added inside one transaction as a cursor adds
// them (write lock, the next free number locked, the record taken from the
// end of the data file, the lock let go), then rolled back, which releases
// the locks; with `locked` 0 the same without the record locks, so that the
// difference is what the record locks of an add cost ("per_add"). An add at
// the end of the file locks the numbers after its own in the same call,
// which the adds that follow find locked.
//
// BM_WriteLocks: the write lock taken and given back around each of N
// changes, outside a transaction (header semaphore and writer region: four
// system calls per change) and inside one (whose changes stay in the caches
// until the commit: none) ("per_change").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/sqlite_peer.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/files/record.h"
#include "engine/storage/table/data_table.h"

namespace kura {
namespace {

// A fresh folder with the empty table "locks", open shared.
class LockBenchTable {
 public:
  LockBenchTable() : session_(false) {
    folder_ = bench::MakeBenchFolder("kura_lock_bench");
    directory_ = session_.OpenDataDirectory("locks", folder_);
    TFieldDescriptor code;
    code.FieldNumber = 1;
    code.Name = "Code";
    code.FieldType = kFieldTypeInteger;
    std::vector<TFieldDescriptor> fields = {code};
    LayOutRecord(fields);
    TTableFilesDefinition definition;
    definition.Fields = fields;
    TDataTable* created = nullptr;
    directory_->GetTableForCreate("locks", created, {}, definition);
    directory_->CloseTable(created, false, {});
    directory_->OpenTable("locks", table_, {});
  }
  ~LockBenchTable() {
    directory_->CloseTable(table_, false, {});
    session_.CloseDataDirectory(directory_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  LockBenchTable(const LockBenchTable&) = delete;
  LockBenchTable& operator=(const LockBenchTable&) = delete;

  TDataDirectory& Directory() { return *directory_; }
  TDataTable& Table() { return *table_; }

 private:
  TDataSession session_;
  TDataDirectory* directory_ = nullptr;
  TDataTable* table_ = nullptr;
  std::string folder_;
};

// Runs `work` on a fresh table once per iteration, the table's making and
// removal outside the time; `per` is the counter of time per one of `count`.
template <typename Work>
void TimeOnFreshTables(benchmark::State& state, std::uint32_t count, const char* per,
                       Work work) {
  for (auto _ : state) {
    state.PauseTiming();
    auto bench_table = std::make_unique<LockBenchTable>();
    state.ResumeTiming();
    work(*bench_table);
    state.PauseTiming();
    bench_table.reset();
    state.ResumeTiming();
  }
  state.counters[per] = benchmark::Counter(
      static_cast<double>(count),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RecordLocks(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint32_t> records(count);
  std::iota(records.begin(), records.end(), 1u);
  if (state.range(1) != 0) std::shuffle(records.begin(), records.end(), std::mt19937(34));
  TimeOnFreshTables(state, count, "per_record", [&](LockBenchTable& bench_table) {
    TDataTable& table = bench_table.Table();
    bench_table.Directory().StartTransaction();
    for (const std::uint32_t n : records) {
      table.LockRecord(n);
      table.UnlockRecord(n);
    }
    bench_table.Directory().Commit();
  });
}

void BM_AppendLocks(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  const bool locked = state.range(1) != 0;
  TimeOnFreshTables(state, count, "per_add", [&](LockBenchTable& bench_table) {
    TDataTable& table = bench_table.Table();
    bench_table.Directory().StartTransaction();
    for (std::uint32_t i = 0; i < count; ++i) {
      table.WriteLock();
      const std::uint32_t n = table.DataFile().GetNextFreeRecordNumber();
      if (locked) table.LockRecord(n);
      TRecord* record = nullptr;
      table.AllocateRecord(nullptr, record);
      record->Clear(true);
      record->SetModified(true);
      table.ReleaseRecord(record);
      if (locked) table.UnlockRecord(n);
      table.WriteUnlock();
    }
    bench_table.Directory().Rollback();
  });
}

void BM_WriteLocks(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  const bool in_transaction = state.range(1) != 0;
  TimeOnFreshTables(state, count, "per_change", [&](LockBenchTable& bench_table) {
    TDataTable& table = bench_table.Table();
    if (in_transaction) bench_table.Directory().StartTransaction();
    for (std::uint32_t i = 0; i < count; ++i) {
      table.WriteLock();
      table.WriteUnlock();
    }
    if (in_transaction) bench_table.Directory().Commit();
  });
}

BENCHMARK(BM_RecordLocks)
    ->ArgNames({"records", "scattered"})
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendLocks)
    ->ArgNames({"adds", "locked"})
    ->ArgsProduct({{10000}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteLocks)
    ->ArgNames({"changes", "in_transaction"})
    ->ArgsProduct({{10000}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kura

BENCHMARK_MAIN();
