// Walking 100,000 records of one table through the table component (First,
// then Next to the end, reading four fields of every record: an integer, a
// 20-character text, a money amount and a date) against walking them with
// the bare engine cursor (SetToBegin, GetNextRecord, GetField of the same four
// fields into values of the same kinds). Both walks run in every iteration,
// one after the other on the same table; the row reports both times per
// record and dataset / cursor.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/sqlite_peer.h"
#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/foundation/field_types.h"
#include "platform/data/field.h"

namespace kura {
namespace {

constexpr int kWalkRecords = 100000;

struct TWalkTable {
  std::string folder;
  std::string database;  // the folder without its trailing separator
};

// The table "walk" with Code (primary index), Name, Amount and Day.
const TWalkTable& WalkTable() {
  static const TWalkTable table = [] {
    TWalkTable made;
    made.folder = bench::MakeBenchFolder("kura_components_bench");
    made.database = made.folder.substr(0, made.folder.size() - 1);
    TKuraTable creator;
    creator.SetDatabaseName(made.database);
    creator.SetTableName("walk");
    creator.FieldDefs().Add("Code", platform::ftInteger);
    creator.FieldDefs().Add("Name", platform::ftString, 20);
    creator.FieldDefs().Add("Amount", platform::ftCurrency);
    creator.FieldDefs().Add("Day", platform::ftDate);
    creator.IndexDefs().Add("", "Code", platform::ixPrimary);
    creator.CreateTable();
    creator.SetExclusive(true);
    creator.Open();
    TDataCursor& cursor = *creator.Handle();
    std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
    for (std::int32_t code = 1; code <= kWalkRecords; ++code) {
      cursor.InitRecord(record.data());
      char name[24];
      std::snprintf(name, sizeof name, "Name %06d", static_cast<int>(code));
      const double amount = code * 1.5;
      const std::int32_t day = 738000 + code % 365;
      cursor.PutField(1, record.data(), &code);
      cursor.PutField(2, record.data(), name);
      cursor.PutField(3, record.data(), &amount);
      cursor.PutField(4, record.data(), &day);
      cursor.AppendRecord(record.data(), false);
    }
    creator.Close();
    return made;
  }();
  return table;
}

// What one walk reads, so that nothing is optimised away.
struct TWalkSum {
  std::int64_t codes = 0;
  std::size_t name_bytes = 0;
  double amounts = 0;
  std::int64_t days = 0;
};

TWalkSum CursorWalk(TDataCursor& cursor) {
  TWalkSum sum;
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  std::array<std::uint8_t, kValueBufferSize> value{};
  bool is_null = false;
  cursor.SetToBegin();
  while (cursor.GetNextRecord(record.data()) == 0) {
    std::int32_t code;
    cursor.GetField(1, record.data(), is_null, value.data());
    std::memcpy(&code, value.data(), sizeof code);
    cursor.GetField(2, record.data(), is_null, value.data());
    const std::string name(reinterpret_cast<const char*>(value.data()));
    double amount;
    cursor.GetField(3, record.data(), is_null, value.data());
    std::memcpy(&amount, value.data(), sizeof amount);
    std::int32_t day;
    cursor.GetField(4, record.data(), is_null, value.data());
    std::memcpy(&day, value.data(), sizeof day);
    sum.codes += code;
    sum.name_bytes += name.size();
    sum.amounts += amount;
    sum.days += day;
  }
  return sum;
}

TWalkSum DataSetWalk(TKuraTable& table) {
  TWalkSum sum;
  platform::TField* code = table.FieldByName("Code");
  platform::TField* name = table.FieldByName("Name");
  platform::TField* amount = table.FieldByName("Amount");
  platform::TField* day = table.FieldByName("Day");
  for (table.First(); !table.Eof(); table.Next()) {
    sum.codes += code->AsInteger();
    sum.name_bytes += name->AsString().bytes().size();
    sum.amounts += amount->AsFloat();
    sum.days += static_cast<std::int64_t>(day->AsDateTime());
  }
  return sum;
}

void BM_WalkDataSetAgainstCursor(benchmark::State& state) {
  const TWalkTable& walk = WalkTable();
  TKuraTable table;
  table.SetDatabaseName(walk.database);
  table.SetTableName("walk");
  table.Open();
  // The bare cursor is a second cursor on the same table.
  std::unique_ptr<TDataCursor> cursor = table.Handle()->Clone();
  double data_set_seconds = 0, cursor_seconds = 0;
  for (auto _ : state) {
    TWalkSum by_cursor, by_data_set;
    cursor_seconds += bench::Seconds([&] { by_cursor = CursorWalk(*cursor); });
    data_set_seconds += bench::Seconds([&] { by_data_set = DataSetWalk(table); });
    benchmark::DoNotOptimize(by_cursor);
    benchmark::DoNotOptimize(by_data_set);
    if (by_cursor.codes != by_data_set.codes || by_cursor.name_bytes != by_data_set.name_bytes)
      state.SkipWithError("the walks read different records");
  }
  const double records = static_cast<double>(state.iterations()) * kWalkRecords;
  state.counters["dataset_ns"] = data_set_seconds / records * 1e9;
  state.counters["cursor_ns"] = cursor_seconds / records * 1e9;
  state.counters["dataset_per_cursor"] = data_set_seconds / cursor_seconds;
  state.SetItemsProcessed(static_cast<std::int64_t>(records));
  cursor->Close();
}
BENCHMARK(BM_WalkDataSetAgainstCursor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace kura

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kura::FinalizeSessions();
  std::filesystem::remove_all(kura::WalkTable().folder);
  return 0;
}
