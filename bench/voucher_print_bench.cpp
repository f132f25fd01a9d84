// The voucher print of one department on a generated year of 50,000 voucher
// lines over 20 departments, for a month (April) and for the whole year: the
// dialog's run (the department's work journal built, the joined query, the
// print table `WTBL8` written) and then the pages prepared on the two-to-a-
// sheet form. Each row reports the pages and pages per second beside the
// report layer's own 50 pages per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/journal/print/voucher_print.h"
#include "app/journal/print/voucher_print_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "bench/quiet_services.h"

namespace {

constexpr int kDept = 2;

class TVoucherPrintBench {
 public:
  TVoucherPrintBench() {
    root_ = (std::filesystem::temp_directory_path() / "kura_voucher_print_bench").string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    app::testing::TBookSizes sizes;
    sizes.lines = 50000;
    sizes.departments = 20;
    books_ = std::make_unique<app::testing::TFixtureBooks>(root_, app::testing::GenerateBook(20240401, sizes));
  }
  ~TVoucherPrintBench() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  app::TProgram& Program() { return books_->Program(); }

 private:
  std::string root_;
  std::unique_ptr<app::testing::TFixtureBooks> books_;
};

TVoucherPrintBench& Bench() {
  static TVoucherPrintBench bench;
  return bench;
}

// range(0): the months printed from April (1 or 12).
void BM_VoucherPrint(benchmark::State& state) {
  TQuietServices services;
  app::TProgram& program = Bench().Program();
  const int months = static_cast<int>(state.range(0));
  std::int64_t pages = 0;
  for (auto _ : state) {
    app::VoucherPrintModel model(program);
    model.FormShow();
    model.ComboBox1Change(kDept);
    model.Options.Layout = 1;
    model.Options.Order = 0;
    model.From = {2024, 4, 1};
    model.To = months == 12 ? app::TSpinDate{2025, 3, 31} : app::TSpinDate{2024, 4, 30};
    app::TVoucherPreview shown;
    model.OnPreview = [&shown](const app::TVoucherPreview& preview) { shown = preview; };
    if (!model.Button1Click()) state.SkipWithError("the print run failed");
    pages += app::PrepareVoucherPrint(shown, program).PageCount();
    model.FormClose();
  }
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages) / state.iterations());
  state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VoucherPrint)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
