// The consumption tax's builders on a generated year of 10,000 and 50,000
// voucher lines of one department, the whole year as the period, every line
// carrying tax classes on both sides: the standard method's read of the work
// journal and chart, its totals and the three work tables `WTBL9a`, `WTBL9b`,
// `WTBL9` written whole; the simplified method's read, totals and its
// `WTBL9`, `WTBL9b`. Our target: under 1 s at 50,000 lines on one core.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/statements/tax/tax_totals_rows.h"
#include "app/statements/tax/tax_work_tables.h"
#include "app/testing/fixture_books.h"
#include "bench/quiet_services.h"
#include "bench/sized_books.h"
#include "platform/data/date_time.h"

namespace {

class TTaxBook {
 public:
  explicit TTaxBook(int lines) {
    root_ = (std::filesystem::temp_directory_path() / "kura_consumption_tax_bench").string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    app::testing::TBookSizes sizes;
    sizes.lines = lines;
    sizes.departments = 1;
    app::testing::TBook book = app::testing::GenerateBook(20240401, sizes);
    // Classes 1 to 6 in turn on the debit side, shifted by two on the credit
    // side, so that every builder's column is filled.
    for (std::size_t i = 0; i < book.lines.size(); ++i) {
      book.lines[i].LflgS = static_cast<int>(i % 6) + 1;
      book.lines[i].RflgS = static_cast<int>((i + 2) % 6) + 1;
    }
    TQuietServices services;
    books_ = std::make_unique<app::testing::TFixtureBooks>(root_, book);
    books_->RunPeriod({1, "2024-04-01", "2025-03-31", 0, 0});
  }
  ~TTaxBook() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::string root_;
  std::unique_ptr<app::testing::TFixtureBooks> books_;
};

platform::TDateTime Day(int year, int month, int day) {
  platform::TDateTime value = 0;
  platform::TryEncodeDate(year, month, day, value);
  return value;
}

void BM_StandardBuilders(benchmark::State& state, int lines) {
  TQuietServices services;
  BookOfSize<TTaxBook>(lines);
  TimeSteps(state, [&] {
    const auto journal = app::ReadTaxJournal(Day(2024, 4, 1), Day(2025, 3, 31));
    app::WriteStandardTables(app::BuildStandardTotals(journal, app::ReadTaxChart()));
    state.counters["lines_read"] = static_cast<double>(journal.size());
  });
}

void BM_SimplifiedBuilders(benchmark::State& state, int lines) {
  TQuietServices services;
  BookOfSize<TTaxBook>(lines);
  TimeSteps(state, [&] {
    const auto journal = app::ReadTaxJournal(Day(2024, 4, 1), Day(2025, 3, 31));
    app::WriteSimpleTables(app::BuildSimpleTotals(journal));
    state.counters["lines_read"] = static_cast<double>(journal.size());
  });
}

}  // namespace

// Size by size, so that each book is written once.
int main(int argc, char** argv) {
  for (const int lines : {10000, 50000}) {
    const std::string size = "/" + std::to_string(lines);
    benchmark::RegisterBenchmark(("BM_StandardBuilders" + size).c_str(), BM_StandardBuilders, lines)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_SimplifiedBuilders" + size).c_str(), BM_SimplifiedBuilders, lines)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
