// The totals engine's speed on the shared large year (bench/large_year.h):
// 300 accounts, 80 fund lines, 500 sub-accounts, 20 departments and 250,000
// voucher lines, 30 % of them common lines split over the departments. One
// department's run (its work chart loaded, its work journal built, the
// account totals for the whole year) should take under 0.3 s, the
// consolidation and the breakdown under 1 s each, whatever order the
// journal's records lie in: their rows run on the year as written voucher by
// voucher in number order (argument 0) and on the same lines as users leave
// them (argument 1: typed day by day, numbered per department, vouchers
// corrected and lines added later; bench/users_journal.h), and report the
// process's peak resident size ("max_rss_MB", whole when the row runs alone
// in its process, --benchmark_filter). Beside the time each
// row reports, per run, the records the data sets read, the records they
// appended and the posts (appends and edits): reads are the data sets'
// scroll events (one per First and Next) less the one each append makes.
// A table scanned whole (ScanRecords) scrolls no record, so its records
// are not among the reads.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/program/data_module.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "app/totals/breakdown_totals.h"
#include "app/totals/calc1.h"
#include "app/totals/calc2.h"
#include "app/totals/consolidation_charts.h"
#include "app/totals/consolidation_columns.h"
#include "app/totals/consolidation_journal.h"
#include "bench/large_year.h"
#include "bench/layout_rows.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/data/data_set.h"

namespace {

using app::testing::TBookProgram;

constexpr int kDept = 1;

// The shared year in one layout, copied into a folder removed at the end.
class TBenchBook {
 public:
  explicit TBenchBook(TLargeYearLayout layout) {
    root_ = (std::filesystem::temp_directory_path() / "kura_totals_bench").string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    CopyLargeYear(root_ + "data/", layout);
    books_ = std::make_unique<TBookProgram>(root_);
    platform::TryEncodeDate(2024, 4, 1, start_);
    platform::TryEncodeDate(2025, 3, 31, end_);
  }
  ~TBenchBook() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  app::TDM& DM() { return books_->DM(); }
  platform::TDateTime start_ = 0, end_ = 0;

 private:
  std::string root_;
  std::unique_ptr<TBookProgram> books_;
};

TBenchBook& Book(TLargeYearLayout layout = TLargeYearLayout::KeyOrder) {
  return BookOfLayout<TBenchBook>(layout);
}

// Counts what the data sets owned by the given components do, while it
// lives: the events are unbound again when it ends, so that no later run
// counts into a benchmark that has returned.
struct TEngineCounts {
  std::int64_t scrolls = 0, appends = 0, posts = 0;
  std::vector<platform::TDataSet*> watched;

  TEngineCounts() = default;
  TEngineCounts(const TEngineCounts&) = delete;
  TEngineCounts& operator=(const TEngineCounts&) = delete;
  ~TEngineCounts() {
    for (platform::TDataSet* data_set : watched) {
      data_set->AfterScroll = nullptr;
      data_set->AfterInsert = nullptr;
      data_set->AfterPost = nullptr;
    }
  }

  void Watch(platform::TComponent& owner) {
    for (int i = 0; i < owner.ComponentCount(); ++i) {
      auto* data_set = dynamic_cast<platform::TDataSet*>(owner.Components(i));
      if (data_set == nullptr) continue;
      data_set->AfterScroll = [this](platform::TDataSet&) { ++scrolls; };
      data_set->AfterInsert = [this](platform::TDataSet&) { ++appends; };
      data_set->AfterPost = [this](platform::TDataSet&) { ++posts; };
      watched.push_back(data_set);
    }
  }
  void Report(benchmark::State& state) const {
    const double runs = static_cast<double>(state.iterations());
    state.counters["reads"] = static_cast<double>(scrolls - appends) / runs;
    state.counters["appends"] = static_cast<double>(appends) / runs;
    state.counters["posts"] = static_cast<double>(posts) / runs;
  }
};

// What the period dialogs run for one department: its chart and journal
// into the work folder, then the year's account totals.
void BM_DepartmentTotals(benchmark::State& state) {
  TBenchBook& book = Book();
  app::TCalc1 calc(book.DM());
  TEngineCounts counts;
  counts.Watch(book.DM());
  counts.Watch(calc);
  for (auto _ : state) calc.CalcA(book.start_, book.start_, book.end_, kDept, app::TVoucherModes{});
  counts.Report(state);
}
BENCHMARK(BM_DepartmentTotals)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of it: the work journal alone, and the totals alone on the
// work chart and journal already there (as for department 0).
void BM_BuildWorkJournal(benchmark::State& state) {
  TBenchBook& book = Book();
  TEngineCounts counts;
  counts.Watch(book.DM());
  for (auto _ : state) book.DM().BuildWorkJournal(kDept);
  counts.Report(state);
}
BENCHMARK(BM_BuildWorkJournal)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AccountTotalsOnly(benchmark::State& state) {
  TBenchBook& book = Book();
  book.DM().LoadDeptChart(kDept);
  book.DM().BuildWorkJournal(kDept);
  app::TCalc1 calc(book.DM());
  TEngineCounts counts;
  counts.Watch(calc);
  for (auto _ : state) calc.CalcA(book.start_, book.start_, book.end_, 0, app::TVoucherModes{});
  counts.Report(state);
}
BENCHMARK(BM_AccountTotalsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The columns of a consolidation of all 20 departments, in their order.
app::TDeptColumns AllTwentyColumns() {
  std::vector<app::TConsolidationDept> depts;
  for (int dept = 1; dept <= 20; ++dept) depts.push_back({dept, platform::Cp932String("x"), 1, {}});
  return app::BuildConsolidationColumns(depts).Columns;
}

// The consolidation of all 20 departments: the charts and breakdown rows,
// then the consolidated journal with its split common lines (goal: under
// 1 s).
void BM_Consolidation(benchmark::State& state) {
  TBenchBook& book = Book(LayoutOf(state));
  const app::TDeptColumns columns = AllTwentyColumns();
  TEngineCounts counts;
  counts.Watch(book.DM());
  for (auto _ : state) {
    app::THeigou2(book.DM(), columns, platform::Cp932String("vesQ7K3")).MergeCharts();
    app::THeigou3(book.DM(), columns).MergeVouchers();
  }
  counts.Report(state);
  ReportPeakMemory(state);
}
BENCHMARK(BM_Consolidation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The chart merge alone (THeigou2, the first step of the consolidation and
// of the breakdown): department 0's work charts and the breakdown rows
// from the 20 departments' charts.
void BM_ChartMerge(benchmark::State& state) {
  TBenchBook& book = Book();
  const app::TDeptColumns columns = AllTwentyColumns();
  TEngineCounts counts;
  counts.Watch(book.DM());
  for (auto _ : state) app::THeigou2(book.DM(), columns, platform::Cp932String("vesQ7K3")).MergeCharts();
  counts.Report(state);
}
BENCHMARK(BM_ChartMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

// How far the journal of each layout lies out of key order in its file: the
// records that come after one with a larger key (voucher and line number)
// and the place of the first (from 1); the time is that of one read of the
// whole file in its order.
void BM_JournalLayout(benchmark::State& state) {
  TBenchBook& book = Book(LayoutOf(state));
  kura::TKuraTable& journal = *book.DM().den1TB;
  journal.Close();
  journal.SetFilterText(platform::Cp932String());
  journal.SetFiltered(false);
  journal.Open();
  platform::TField* sno = journal.FieldByName("SNo");
  platform::TField* sub_no = journal.FieldByName("Sub_No");
  int out_of_place = 0, first_out_of_place = 0, records = 0;
  for (auto _ : state) {
    out_of_place = first_out_of_place = records = 0;
    std::pair<int, int> largest{0, 0};
    journal.ScanRecords([&] {
      ++records;
      const std::pair<int, int> key{sno->AsInteger(), sub_no->AsInteger()};
      if (key < largest) {
        ++out_of_place;
        if (first_out_of_place == 0) first_out_of_place = records;
      }
      largest = std::max(largest, key);
    });
  }
  journal.Close();
  state.counters["records"] = records;
  state.counters["out_of_place"] = out_of_place;
  state.counters["first_out_of_place"] = first_out_of_place;
}
BENCHMARK(BM_JournalLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the breakdown dialog's run does, in its order: the consolidation of
// all 20 departments, counting its lines for the breakdown as it writes
// them, then the breakdown's accounts, fund lines, subtotal columns and
// tidying. The counter "consolidation_ms" is the consolidation part of each
// run, "breakdown_ms" the four breakdown steps (goal for the whole: under
// 1 s).
void BM_BreakdownRun(benchmark::State& state) {
  TBenchBook& book = Book(LayoutOf(state));
  const app::TDeptColumns columns = AllTwentyColumns();
  app::TBreakdownTotals totals;
  TEngineCounts counts;
  counts.Watch(book.DM());
  counts.Watch(totals);
  using Clock = std::chrono::steady_clock;
  Clock::duration consolidation{}, breakdown{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    app::THeigou2(book.DM(), columns, platform::Cp932String("vesQ7K3")).MergeCharts();
    app::TBreakdownLines written(book.start_, book.end_, {});
    app::THeigou3(book.DM(), columns).MergeVouchers({}, &written);
    const Clock::time_point merged = Clock::now();
    totals.CalcA(book.start_, book.end_, columns, {}, written);
    totals.CalcB(book.start_, book.end_, columns, {});
    totals.CalcG(columns);
    totals.CalcE(columns);
    consolidation += merged - start;
    breakdown += Clock::now() - merged;
  }
  counts.Report(state);
  const double runs = static_cast<double>(state.iterations());
  state.counters["consolidation_ms"] = std::chrono::duration<double, std::milli>(consolidation).count() / runs;
  state.counters["breakdown_ms"] = std::chrono::duration<double, std::milli>(breakdown).count() / runs;
  ReportPeakMemory(state);
}
BENCHMARK(BM_BreakdownRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The breakdown's own steps alone (CalcA, CalcB, CalcG, CalcE), each run
// on a fresh consolidation made with the timer stopped, which counted its
// lines for CalcA as it wrote them: its time and CPU time are those of the
// steps only (goal: 0.1 to 0.2 s of the run's 1 s).
void BM_BreakdownSteps(benchmark::State& state) {
  TBenchBook& book = Book();
  const app::TDeptColumns columns = AllTwentyColumns();
  app::TBreakdownTotals totals;
  TEngineCounts counts;
  counts.Watch(totals);
  for (auto _ : state) {
    state.PauseTiming();
    app::THeigou2(book.DM(), columns, platform::Cp932String("vesQ7K3")).MergeCharts();
    app::TBreakdownLines written(book.start_, book.end_, {});
    app::THeigou3(book.DM(), columns).MergeVouchers({}, &written);
    state.ResumeTiming();
    totals.CalcA(book.start_, book.end_, columns, {}, written);
    totals.CalcB(book.start_, book.end_, columns, {});
    totals.CalcG(columns);
    totals.CalcE(columns);
  }
  counts.Report(state);
}
BENCHMARK(BM_BreakdownSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

// What OK in a period dialog runs, in its order: both totals' CalcA, then
// both CalcC; for a department (its chart and journal loaded first, as
// CalcA does) and for department 0 over what a consolidation left (goal as
// for one department: under 0.3 s).
void BM_PeriodDialogRun(benchmark::State& state) {
  TBenchBook& book = Book();
  const int dept = static_cast<int>(state.range(0));
  if (dept == 0) {
    std::vector<app::TConsolidationDept> depts;
    for (int d = 1; d <= 20; ++d) depts.push_back({d, platform::Cp932String("x"), 1, {}});
    const app::TDeptColumns columns = app::BuildConsolidationColumns(depts).Columns;
    app::THeigou2(book.DM(), columns, platform::Cp932String("vesQ7K3")).MergeCharts();
    app::THeigou3(book.DM(), columns).MergeVouchers();
  }
  app::TCalc1 accounts(book.DM());
  app::TCalc2 funds(book.DM());
  TEngineCounts counts;
  counts.Watch(book.DM());
  counts.Watch(accounts);
  counts.Watch(funds);
  for (auto _ : state) {
    accounts.CalcA(book.start_, book.start_, book.end_, dept, app::TVoucherModes{});
    funds.CalcA(book.start_, book.start_, book.end_, app::TVoucherModes{}, accounts.FundPairs());
    accounts.CalcC();
    funds.CalcC();
  }
  counts.Report(state);
}
BENCHMARK(BM_PeriodDialogRun)->Arg(kDept)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
