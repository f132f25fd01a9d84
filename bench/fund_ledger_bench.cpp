// The fund ledger on generated years of 10,000, 50,000 and 200,000 voucher
// lines over 300 accounts and 80 fund lines, one department, the whole year
// as the period: the movements of every fund line routed into `WTBL2` (the
// journal read once, the charts looked up by key) followed by the ledgers of
// all lines built into `WTBL2B`. The goal is under 1 s at 50,000 lines on
// one core, growing near-linearly with the lines.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/ledgers/fund_ledger/fund_ledger_rows.h"
#include "app/testing/fixture_books.h"
#include "bench/quiet_services.h"
#include "bench/sized_books.h"

namespace {

class TFundLedgerBook {
 public:
  explicit TFundLedgerBook(int lines) {
    root_ = (std::filesystem::temp_directory_path() / "kura_fund_ledger_bench").string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    app::testing::TBookSizes sizes;
    sizes.lines = lines;
    sizes.departments = 1;
    TQuietServices services;
    app::testing::TBook book = app::testing::GenerateBook(20240401, sizes);
    // The assets are the fund accounts, so that expenses paid from them and
    // income received into them move funds.
    for (app::testing::TBookAccount& account : book.accounts)
      if (account.FlgA == 0 && account.code[0] == '1') account.FlgG = 1;
    books_ = std::make_unique<app::testing::TFixtureBooks>(root_, book);
    books_->RunPeriod({1, "2024-04-01", "2025-03-31", 0, 0});
  }
  ~TFundLedgerBook() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  app::TProgram& Program() { return books_->Program(); }

 private:
  std::string root_;
  std::unique_ptr<app::testing::TFixtureBooks> books_;
};

void BM_FundMovesAndAllLedgers(benchmark::State& state, int lines) {
  TQuietServices services;
  TFundLedgerBook& book = BookOfSize<TFundLedgerBook>(lines);
  app::FundLedgerBuilder builder(book.Program());
  TimeSteps(state, [&] {
    builder.BuildFundMoves();
    app::TFundLedgerState ledger;
    ledger.FundLedgerBuildMode = 1;
    app::TLedgerTotalsText totals;
    builder.BuildFundLedger(ledger, totals);
  });
  state.counters["lines_read"] = builder.LinesRead();
  state.counters["unrouted"] = static_cast<double>(builder.Unrouted().size());
}

}  // namespace

// Size by size, so that each book is written once.
int main(int argc, char** argv) {
  for (const int lines : {10000, 50000, 200000}) {
    const std::string size = "/" + std::to_string(lines);
    benchmark::RegisterBenchmark(("BM_FundMovesAndAllLedgers" + size).c_str(), BM_FundMovesAndAllLedgers, lines)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
