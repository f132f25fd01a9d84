// The trial balance on a generated year of 50,000 voucher lines over 20
// departments: for one department, the period dialog's run (its work chart
// loaded, its work journal built, the account and fund totals for the whole
// year) and then the screen's activation (the three statements' grids and
// totals). Each department's run should take under 0.5 s on one core.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/ledgers/trial_balance/trial_balance_model.h"
#include "app/testing/fixture_books.h"
#include "bench/quiet_services.h"

namespace {

class TTrialBalanceBench {
 public:
  TTrialBalanceBench() {
    root_ = (std::filesystem::temp_directory_path() / "kura_trial_balance_bench").string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    app::testing::TBookSizes sizes;
    sizes.lines = 50000;
    sizes.departments = 20;
    books_ = std::make_unique<app::testing::TFixtureBooks>(root_, app::testing::GenerateBook(20240401, sizes));
  }
  ~TTrialBalanceBench() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  app::testing::TFixtureBooks& Books() { return *books_; }

 private:
  std::string root_;
  std::unique_ptr<app::testing::TFixtureBooks> books_;
};

TTrialBalanceBench& Bench() {
  static TTrialBalanceBench bench;
  return bench;
}

void BM_DepartmentTrialBalance(benchmark::State& state) {
  TQuietServices services;
  app::testing::TFixtureBooks& books = Bench().Books();
  const int dept = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (!books.RunPeriod({dept, "2024-04-01", "2025-03-31", 0, 0})) state.SkipWithError("the period run failed");
    app::TrialBalanceModel model(books.Program());
    model.FormActivate();
    benchmark::DoNotOptimize(model.Totals(0));
    model.FormClose();
  }
}
BENCHMARK(BM_DepartmentTrialBalance)->DenseRange(1, 20, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
