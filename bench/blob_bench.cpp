// Building a table of memos with 64-byte BLOB blocks (46 bytes of data each):
// every record gets a memo of 4,000 bytes, 87 blocks. Inside one transaction,
// or through an exclusive cursor, nothing is written until the end (the
// commit, the close), so the block cache fills with changed blocks and grows
// far past its limit of 32768 div 64 = 512 blocks.
//
// The figure to read is the time per record ("per_record"): it should stay
// flat as the records grow. A cache that walked all its blocks to find one to
// reuse for every block it took would show it growing with the records (once
// 40 records took 12 s, 80 records 65 s and 120 records over 400 s).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/sqlite_peer.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/session/engine_startup.h"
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

// Appends `count` records with memos; in one transaction, or through the
// exclusive cursor alone, its changes written when it closes.
void BuildMemoTable(benchmark::State& state, bool in_transaction) {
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

        if (in_transaction) directory->StartTransaction();
        for (std::uint32_t n = 1; n <= count; ++n) {
          cursor.InitRecord(record.data());
          const auto code = static_cast<std::int32_t>(n);
          cursor.PutField(1, record.data(), &code);
          std::uint32_t size = 0;
          cursor.OpenBlob(2, record.data(), 2, {.TableDescriptors = true}, size);
          cursor.PutBlob(2, record.data(), 0, memo.data(), kMemoSize, true);
          cursor.AppendRecord(record.data(), false);
        }
        if (in_transaction) directory->Commit();
        cursor.Close();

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

void BM_MemosInOneTransaction(benchmark::State& state) { BuildMemoTable(state, true); }
void BM_MemosThroughAnExclusiveCursor(benchmark::State& state) { BuildMemoTable(state, false); }

BENCHMARK(BM_MemosInOneTransaction)
    ->ArgName("records")
    ->Arg(40)
    ->Arg(80)
    ->Arg(120)
    ->Arg(160)
    ->Arg(320)
    ->Arg(1280)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MemosThroughAnExclusiveCursor)
    ->ArgName("records")
    ->Arg(40)
    ->Arg(80)
    ->Arg(120)
    ->Arg(1280)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kura

int main(int argc, char** argv) {
  kura::InitializeEngine();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kura::ShutdownEngine();
  return 0;
}
