// The carry-forward recalculation's speed on a department of 708
// balance-sheet rows: two sides of 35 blocks (a level-3, a level-2 and a
// level-1 total over two small items and five other posting rows), each
// side closed by a level-4, a level-10, a level-9 and a level-5 row. A run is
// what the carry-forward screen's recalculation does on its view: both
// passes of totals and the side sums. Before each run the opening balance
// of every posting row moves by 1 yen, so that every run posts the totals
// it changes. Should stay under 300 ms; each row reports the posts per run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/masters/carry_forward/opening_tables.h"
#include "app/tables/table_access.h"
#include "bench/one_department_book.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace {

constexpr int kDept = TOneDepartmentBook::kDept;

class TCarryForwardBenchBook {
  TOneDepartmentBook folder_;

 public:
  TCarryForwardBenchBook() : folder_("kura_carry_forward_bench") { WriteChart(); }
  int rows = 0;

 private:
  void WriteChart() {
    kura::TKuraTable table;
    app::PointTable(table, "AAA", "Mkamoku");
    table.Open();
    int code = 10000;
    auto add = [&](int side, int level, int flg_e, std::int64_t opening) {
      table.Append();
      table.FieldByName("B_ID")->SetAsInteger(kDept);
      table.FieldByName("code")->SetAsString(platform::Cp932String(std::to_string(code++)));
      table.FieldByName("FlgA")->SetAsInteger(level);
      table.FieldByName("FlgB")->SetAsInteger(1);
      table.FieldByName("FlgC")->SetAsInteger(side);
      if (flg_e) table.FieldByName("FlgE")->SetAsInteger(flg_e);
      if (level == 0 || level == 10) table.FieldByName(app::Cp932Name("期首繰越"))->SetAsFloat(static_cast<double>(opening));
      table.Post();
      ++rows;
    };
    for (int side = 0; side < 2; ++side) {
      for (int block = 0; block < 35; ++block) {
        add(side, 3, 0, 0);
        add(side, 2, 0, 0);
        add(side, 1, 0, 0);
        for (int i = 0; i < 2; ++i) add(side, 0, 1, 1000 * (block + i + 1));
        for (int i = 0; i < 5; ++i) add(side, 0, 0, 2000 * (i + 1));
      }
      add(side, 4, 0, 0);
      add(side, 10, 0, 5000);
      add(side, 9, 0, 0);
      add(side, 5, 0, 0);
    }
    table.Close();
  }
};

void BM_CarryForwardCalc(benchmark::State& state) {
  static TCarryForwardBenchBook book;
  kura::TKuraTable view;
  app::PointOpeningView(view, kDept);
  std::int64_t posts = 0;
  view.AfterPost = [&posts](platform::TDataSet&) { ++posts; };
  const app::TOpeningVariant& variant = app::OpeningVariantOf("vesQ7K3");
  view.Open();
  for (auto _ : state) {
    state.PauseTiming();
    view.Close();
    RunBookSql("UPDATE Mkamoku SET 期首繰越 = 期首繰越 + 1 WHERE B_ID = 1 AND FlgA = 0");
    view.Open();
    state.ResumeTiming();
    benchmark::DoNotOptimize(app::CalcOpeningView(view, variant));
  }
  view.Close();
  state.counters["rows"] = book.rows;
  state.counters["posts"] = static_cast<double>(posts) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CarryForwardCalc)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
