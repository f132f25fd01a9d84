// The department breakdown on the shared large year (bench/large_year.h,
// 250,000 voucher lines over 20 departments): the period dialog's run (Tkikan3C: consolidation, the
// breakdown totals of both tables) followed by the breakdown print of the
// activity statement with all 20 department columns and the total on one
// A3 landscape run (rows into `wkBmn`, the report's cells made, the pages
// prepared and written to a PDF, kept in KURA_REPORT_OUTPUT_DIR when set);
// the print alone; and the dialog's run alone, on that year (argument 0) and
// on the same lines as users leave them in the journal's file (argument 1:
// typed day by day, numbered per department, vouchers corrected and lines
// added later; bench/users_journal.h), with the process's peak resident
// size ("max_rss_MB", whole when the row runs alone in its process).
// Target: the dialog's run under 1 s.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ledgers/departments/breakdown_print_model.h"
#include "app/ledgers/departments/breakdown_report_print.h"
#include "app/program/program.h"
#include "app/totals/breakdown_dialog_model.h"
#include "app/totals/consolidation_columns.h"
#include "bench/bench_row.h"
#include "bench/layout_rows.h"
#include "bench/program_book.h"
#include "bench/quiet_services.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"

namespace {

class TBreakdownBenchBook {
 public:
  explicit TBreakdownBenchBook(TLargeYearLayout layout)
      : book_("kura_dept_breakdown_bench", kLargeYearLines, layout == TLargeYearLayout::KeyOrder ? 0 : 1, layout) {
    app::TProgram& program = book_.Program();
    program.ChooseDepartment(0, platform::Cp932String("0"));
    program.SetDeptColumns(app::ReadConsolidationColumns().Columns);
    pdf_ = (std::filesystem::temp_directory_path() / "kura_dept_breakdown_bench.pdf").string();
    request_.ColumnCountText = platform::Cp932String("21");
    request_.Statement = app::kBreakdownActivity;
    for (int k = 1; k <= 20; ++k) request_.Titles.push_back(platform::Cp932String::FromUtf8("部門" + std::to_string(k)));
  }
  ~TBreakdownBenchBook() {
    std::error_code ignored;
    std::filesystem::remove(pdf_, ignored);
  }

  // OK in the period dialog over the whole year.
  void RunDialog() {
    app::BreakdownDialogModel dialog(book_.Program());
    dialog.FormActivate();
    dialog.Start = {2024, 4, 1};
    dialog.End = {2025, 3, 31};
    if (dialog.Button1Click() != app::TBreakdownRun::Ok) throw std::runtime_error("the breakdown did not run");
    dialog.FormClose();
  }

  // The print's runs to a PDF; returns the pages.
  int Print() {
    app::BreakdownPrintModel model(book_.Program(), request_);
    model.FormShow();
    model.Options().Orientation = 1;
    model.Options().PaperSize = 1;
    model.Options().ZeroAccounts = 0;
    model.Options().SubLevels = 0;
    app::TBreakdownPrintPlan plan;
    if (!model.Button2Click(plan)) throw std::runtime_error("the print was refused");
    int pages = 0;
    for (int run = 0; run < plan.Runs; ++run) {
      app::BreakdownReport report(plan, run, model.DeptColumnSkip());
      const platform::TPreparedReport prepared = report.Prepare();
      platform::ExportReportPdf(prepared, pdf_);
      platform::testing::KeepReportPdf(prepared, "dept_breakdown_20_columns.pdf");
      pages += prepared.PageCount();
    }
    return pages;
  }

 private:
  TProgramBook book_;
  std::string pdf_;
  app::TBreakdownPrintRequest request_;
};

// The quiet services stay for every book the rows make.
TBreakdownBenchBook& Book(TLargeYearLayout layout = TLargeYearLayout::KeyOrder) {
  static TQuietServices services;
  return BookOfLayout<TBreakdownBenchBook>(layout);
}

void BM_DialogAndPrint(benchmark::State& state) {
  RunRow(state, [&] {
    TBreakdownBenchBook& book = Book();
    using Clock = std::chrono::steady_clock;
    Clock::duration dialog{}, print{};
    int pages = 0;
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      book.RunDialog();
      const Clock::time_point ran = Clock::now();
      pages = book.Print();
      dialog += ran - start;
      print += Clock::now() - ran;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["dialog_ms"] = std::chrono::duration<double, std::milli>(dialog).count() / runs;
    state.counters["print_ms"] = std::chrono::duration<double, std::milli>(print).count() / runs;
    state.counters["pages"] = pages;
  });
}
BENCHMARK(BM_DialogAndPrint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrintAlone(benchmark::State& state) {
  RunRow(state, [&] {
    TBreakdownBenchBook& book = Book();
    book.RunDialog();
    int pages = 0;
    for (auto _ : state) pages = book.Print();
    state.counters["pages"] = pages;
  });
}
BENCHMARK(BM_PrintAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DialogAlone(benchmark::State& state) {
  RunRow(state, [&] {
    TBreakdownBenchBook& book = Book(LayoutOf(state));
    for (auto _ : state) book.RunDialog();
    ReportPeakMemory(state);
  });
}
BENCHMARK(BM_DialogAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
