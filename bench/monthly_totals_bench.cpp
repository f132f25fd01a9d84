// The monthly totals on generated years of 10,000, 50,000 and 200,000
// voucher lines: Calc and then Calc2 as the screen runs them, in the monthly
// mode (0) and the cumulative mode (1), for department 1 of the twenty of
// GeneratedYear (its work chart and work journal rebuilt from the data
// folder's journal, every line read, then its own and its apportioned lines
// bucketed by month twice) and for a year of one department (every line in
// its work journal). The goal is under 0.5 s at 50,000 lines on one core,
// growing near-linearly with the lines.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>

#include "app/ledgers/monthly/monthly_totals_rows.h"
#include "app/program/data_module.h"
#include "app/totals/work_tables.h"
#include "bench/program_book.h"
#include "bench/quiet_services.h"
#include "bench/sized_books.h"

namespace {

// The asset accounts are the fund accounts, so that lines paid from them or
// received into them reach the fund lines; the period runs over the year.
class TMonthlyBook {
 public:
  TMonthlyBook(int departments, int lines) {
    TQuietServices services;
    app::testing::TBookSizes sizes;
    sizes.lines = lines;
    sizes.departments = 1;
    app::testing::TBook book = departments == 1 ? app::testing::GenerateBook(20240401, sizes) : GeneratedYear(lines);
    for (app::testing::TBookAccount& account : book.accounts)
      if (account.FlgA == 0 && account.code[0] == '1') account.FlgG = 1;
    book_ = std::make_unique<TProgramBook>("kura_monthly_totals_bench", book, 0, departments);
    platform::TDateTime start = 0, end = 0;
    platform::TryEncodeDate(2024, 4, 1, start);
    platform::TryEncodeDate(2025, 3, 31, end);
    app::StoreWorkPeriod(*Program().DM().head, start, end);
    Program().DM().head->Close();
  }
  app::TProgram& Program() { return book_->Program(); }

 private:
  std::unique_ptr<TProgramBook> book_;
};

// One book at a time: the program's session is one per process.
TMonthlyBook& MonthlyBook(int departments, int lines) {
  static std::unique_ptr<TMonthlyBook> book;
  static std::pair<int, int> key;
  if (!book || key != std::make_pair(departments, lines)) {
    book.reset();
    book = std::make_unique<TMonthlyBook>(departments, lines);
    key = {departments, lines};
  }
  return *book;
}

void BM_MonthlyCalcAndCalc2(benchmark::State& state, int departments, int mode, int lines) {
  TQuietServices services;
  TMonthlyBook& book = MonthlyBook(departments, lines);
  app::MonthlyTotals totals(book.Program());
  std::int64_t read = 0;
  TimeSteps(state, [&] {
    totals.Calc(mode);
    totals.Calc2(mode);
    read = totals.LinesRead();
  });
  state.counters["work_lines_read"] = static_cast<double>(read);
}

// The share of the run that rebuilds the department's work chart and work
// journal (the step the period dialogs share), for comparison.
void BM_MonthlyWorkJournalOnly(benchmark::State& state, int departments, int lines) {
  TQuietServices services;
  TMonthlyBook& book = MonthlyBook(departments, lines);
  TimeSteps(state, [&] {
    book.Program().DM().LoadDeptChart(1);
    book.Program().DM().BuildWorkJournal(1);
  });
}

}  // namespace

// Size by size, so that each book is written once.
int main(int argc, char** argv) {
  for (const int lines : {10000, 50000, 200000}) {
    for (const int mode : {0, 1}) {
      const std::string name = "/mode" + std::to_string(mode) + "/" + std::to_string(lines);
      benchmark::RegisterBenchmark(("BM_MonthlyTwentyDepartments" + name).c_str(), BM_MonthlyCalcAndCalc2, 20,
                                   mode, lines)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (const int lines : {10000, 50000, 200000}) {
    benchmark::RegisterBenchmark(("BM_MonthlyWorkJournalOnly/one_department/" + std::to_string(lines)).c_str(),
                                 BM_MonthlyWorkJournalOnly, 1, lines)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const int mode : {0, 1}) {
      const std::string name = "/mode" + std::to_string(mode) + "/" + std::to_string(lines);
      benchmark::RegisterBenchmark(("BM_MonthlyOneDepartment" + name).c_str(), BM_MonthlyCalcAndCalc2, 1, mode,
                                   lines)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
