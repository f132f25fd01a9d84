// Building a table of memos with 64-byte BLOB blocks (46 bytes of data each)
// inside one transaction: every record gets a memo of 4,000 bytes, 87
// blocks. Until the commit nothing may be written, so the block cache fills
// with changed blocks and grows far past its limit of 32768 div 64 = 512
// blocks.
//
// The figure to read is the time per record ("per_record"): it should stay
// flat from 40 to 320 records. A cache that walked all its blocks to find one
// to reuse for every block it took would show it growing with the records.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/sqlite_peer.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/field_types.h"

namespace kura {
namespace {

constexpr std::uint32_t kMemoSize = 4000;

TFieldDescriptor BenchField(std::uint16_t number, const char* name, std::uint8_t type,
                            std::uint8_t subtype) {
  TFieldDescriptor field;
  field.FieldNumber = number;
  field.Name = name;
  field.FieldType = type;
  field.SubType = subtype;
  return field;
}

void BM_MemosInOneTransaction(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  const std::string memo(kMemoSize, 'm');
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = bench::MakeBenchFolder("kura_blob_bench");
    {
      TDataSession session(false);
      TDataDirectory* directory = session.OpenDataDirectory("bench", folder);
      {
        TDataCursor cursor(directory);
        cursor.SetTableName("memos");
        cursor.SetExclusive(true);
        TDataCursor::TTableDefinition d;
        d.Fields = {BenchField(1, "Code", kFieldTypeInteger, 0),
                    BenchField(2, "Memo", kFieldTypeBlob, kSubTypeMemo)};
        d.BlobBlockSize = 64;
        cursor.CreateTable(d);
        cursor.Open();
        std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
        state.ResumeTiming();

        directory->StartTransaction();
        for (std::uint32_t n = 1; n <= count; ++n) {
          cursor.InitRecord(record.data());
          const auto code = static_cast<std::int32_t>(n);
          cursor.PutField(1, record.data(), &code);
          std::uint32_t size = 0;
          cursor.OpenBlob(2, record.data(), 2, true, false, size);
          cursor.PutBlob(2, record.data(), 0, memo.data(), kMemoSize, true);
          cursor.AppendRecord(record.data(), false);
        }
        directory->Commit();

        state.PauseTiming();
      }
      session.CloseDataDirectory(directory);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    state.ResumeTiming();
  }
  state.counters["per_record"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                      benchmark::Counter::kInvert);
}

BENCHMARK(BM_MemosInOneTransaction)
    ->ArgName("records")
    ->Arg(40)
    ->Arg(80)
    ->Arg(160)
    ->Arg(320)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kura

BENCHMARK_MAIN();
