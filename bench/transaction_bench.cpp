// One long transaction on a shared table: every record of a table of N
// records (an integer and a 40-character string, 56 bytes) is changed inside
// one transaction and committed. Until the commit nothing may be written, so
// the record cache fills with modified records and grows past its limit of
// 16384 div 56 = 292 records.
//
// The figure to read is the time per changed record ("per_change"): it should
// stay flat from 5,000 to 50,000 changes. A cache that searched all its
// records for one to evict at every read would show it growing with N.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/sqlite_peer.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"

namespace kura {
namespace {

std::vector<TFieldDescriptor> Fields() {
  TFieldDescriptor code;
  code.FieldNumber = 1;
  code.Name = "Code";
  code.FieldType = kFieldTypeInteger;
  TFieldDescriptor name;
  name.FieldNumber = 2;
  name.Name = "Name";
  name.FieldType = kFieldTypeString;
  name.Size = 40;
  std::vector<TFieldDescriptor> fields = {code, name};
  LayOutRecord(fields);
  return fields;
}

// A fresh folder with the table "bench" holding `count` records.
class BenchFolder {
 public:
  explicit BenchFolder(std::uint32_t count) : session_(false) {
    folder_ = bench::MakeBenchFolder("kura_transaction_bench");
    directory_ = session_.OpenDataDirectory("bench", folder_);
    const std::vector<TFieldDescriptor> fields = Fields();
    TTableFilesDefinition definition;
    definition.Fields = fields;
    TDataTable* table = nullptr;
    directory_->GetTableForCreate("bench", table, {}, definition);
    for (std::uint32_t i = 1; i <= count; ++i) {
      TRecord* record = nullptr;
      table->AllocateRecord(nullptr, record);
      record->Clear(true);
      std::uint8_t* buffer = record->GetBuffer();
      buffer[9] = 1;
      PutU32(buffer + 10, i);
      record->SetModified(true);
      table->ReleaseRecord(record);
    }
    directory_->CloseTable(table, false, {});
  }
  ~BenchFolder() {
    session_.CloseDataDirectory(directory_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  TDataDirectory& Directory() { return *directory_; }

 private:
  TDataSession session_;
  TDataDirectory* directory_;
  std::string folder_;
};

void BM_ChangesInOneTransaction(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    BenchFolder folder(count);
    TDataTable* table = nullptr;
    folder.Directory().OpenTable("bench", table, {});
    state.ResumeTiming();

    folder.Directory().StartTransaction();
    for (std::uint32_t n = 1; n <= count; ++n) {
      TRecord* record = nullptr;
      table->GetRecord(nullptr, n, record, {.Forward = true, .ReadAhead = true});
      std::uint8_t* buffer = record->GetBuffer();
      buffer[14] = 1;
      buffer[15] = 'x';
      record->SetModified(true);
      table->ReleaseRecord(record);
    }
    folder.Directory().Commit();

    state.PauseTiming();
    folder.Directory().CloseTable(table, false, {});
    state.ResumeTiming();
  }
  state.counters["per_change"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                      benchmark::Counter::kInvert);
}

BENCHMARK(BM_ChangesInOneTransaction)
    ->ArgName("changes")
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kura

BENCHMARK_MAIN();
