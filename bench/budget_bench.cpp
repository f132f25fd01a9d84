// The budget recalculation's speed on a department of 754 activity rows:
// two sides of 34 blocks (a level-3, a level-2 and a level-1 total over
// three small items and five other posting rows, with a 119 row among
// them), each side closed by a level-4, a level-9 and a level-5 row. A run
// is what the budget screen's recalculation does on its tables: the row
// formulas, both passes of totals and the zero fill of the activity rows
// and the fund lines. Before each run the initial budget of every posting
// row moves by 1 yen, so that every run posts the rows it changes. Should
// stay under 300 ms; each row reports the posts per run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/masters/budget/budget_tables.h"
#include "app/tables/table_access.h"
#include "bench/one_department_book.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace {

constexpr int kDept = TOneDepartmentBook::kDept;

class TBudgetBenchBook {
  TOneDepartmentBook folder_;

 public:
  TBudgetBenchBook() : folder_("kura_budget_bench") { WriteChart(); }
  int rows = 0;

 private:
  void WriteChart() {
    kura::TKuraTable table;
    app::PointTable(table, "AAA", "Mkamoku");
    table.Open();
    int code = 10000;
    auto add = [&](int side, int level, int flg_e, int flg_g, std::int64_t initial) {
      table.Append();
      table.FieldByName("B_ID")->SetAsInteger(kDept);
      table.FieldByName("code")->SetAsString(platform::Cp932String(std::to_string(code++)));
      table.FieldByName("FlgA")->SetAsInteger(level);
      table.FieldByName("FlgB")->SetAsInteger(2);
      table.FieldByName("FlgC")->SetAsInteger(side);
      if (flg_e) table.FieldByName("FlgE")->SetAsInteger(flg_e);
      if (flg_g) table.FieldByName("FlgG")->SetAsInteger(flg_g);
      if (level == 0) table.FieldByName(app::Cp932Name("当初予算"))->SetAsFloat(static_cast<double>(initial));
      table.Post();
      ++rows;
    };
    for (int side = 0; side < 2; ++side) {
      for (int block = 0; block < 34; ++block) {
        add(side, 3, 0, 0, 0);
        add(side, 2, 0, 0, 0);
        add(side, 1, 0, 0, 0);
        for (int i = 0; i < 3; ++i) add(side, 0, 1, 0, 1000 * (block + i + 1));
        for (int i = 0; i < 5; ++i) add(side, 0, 0, i == 4 && block % 5 == 0 ? 119 : 0, 2000 * (i + 1));
      }
      add(side, 4, 0, 0, 0);
      add(side, 9, 0, 0, 0);
      add(side, 5, 0, 0, 0);
    }
    table.Close();
  }
};

void BM_BudgetCalc(benchmark::State& state) {
  static TBudgetBenchBook book;
  kura::TKuraTable view, fund;
  app::PointBudgetView(view, app::TBudgetChart::Activity, kDept);
  app::PointBudgetView(fund, app::TBudgetChart::Fund, kDept);
  std::int64_t posts = 0;
  view.AfterPost = [&posts](platform::TDataSet&) { ++posts; };
  const app::TCorrectionSwitches switches = {true, true, true, true};
  for (auto _ : state) {
    state.PauseTiming();
    RunBookSql("UPDATE Mkamoku SET 当初予算 = 当初予算 + 1 WHERE B_ID = 1 AND FlgA = 0");
    state.ResumeTiming();
    view.Open();
    benchmark::DoNotOptimize(app::CalcBudgetView(view, switches));
    app::ZeroSetBudgetView(view);
    view.Close();
    app::ZeroSetBudgetView(fund);
  }
  state.counters["rows"] = book.rows;
  state.counters["posts"] = static_cast<double>(posts) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BudgetCalc)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
