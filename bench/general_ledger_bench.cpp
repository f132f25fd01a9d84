// The general ledger on generated years of 10,000, 50,000 and 200,000
// voucher lines over 300 accounts, one department, the whole year as the
// period: every posting account's ledger built into `WTBL2` (the journal read
// once and bucketed by account), the same build exported to an .xlsx sheet
// as 全科目エクセル does, and the ledger of the busiest account (a fifth of
// the lines) alone. The time per 10,000 lines should grow at most 1.5x per
// doubling; the busiest account should take under 0.3 s at 50,000 lines.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/ledgers/general_ledger/general_ledger_model.h"
#include "app/ledgers/general_ledger/general_ledger_rows.h"
#include "app/testing/fixture_books.h"
#include "bench/quiet_services.h"
#include "bench/sized_books.h"
#include "platform/ui/desktop_open.h"
#include "platform/ui/progress_gauge.h"

namespace {

// The spreadsheet program is not started and no gauge is shown.
struct TQuietExport : platform::DesktopLauncher, platform::ProgressGauge {
  TQuietExport() {
    platform::SetDesktopLauncher(this);
    platform::SetProgressGauge(this);
  }
  ~TQuietExport() override {
    platform::SetDesktopLauncher(nullptr);
    platform::SetProgressGauge(nullptr);
  }
  bool OpenUrl(const std::string&) override { return true; }
  void Start(const platform::Cp932String&, int) override {}
  void SetCaption(const platform::Cp932String&) override {}
  void Step(int) override {}
  bool Cancelled() override { return false; }
  void Finish() override {}
};

class TLedgerBook {
 public:
  explicit TLedgerBook(int lines) {
    root_ = (std::filesystem::temp_directory_path() / "kura_general_ledger_bench").string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    app::testing::TBookSizes sizes;
    sizes.lines = lines;
    sizes.departments = 1;
    app::testing::TBook book = app::testing::GenerateBook(20240401, sizes);
    // Every fifth line names the first asset account on its asset side.
    for (const app::testing::TBookAccount& account : book.accounts)
      if (account.FlgA == 0 && account.code[0] == '1') {
        busiest_ = account.code;
        break;
      }
    for (std::size_t i = 0; i < book.lines.size(); i += 5) {
      app::testing::TBookLine& line = book.lines[i];
      std::string& side = line.Lcode[0] == '1' ? line.Lcode : line.Rcode;
      std::string& sub = line.Lcode[0] == '1' ? line.LHcode : line.RHcode;
      side = busiest_;
      sub.clear();
    }
    TQuietServices services;
    books_ = std::make_unique<app::testing::TFixtureBooks>(root_, book);
    books_->RunPeriod({1, "2024-04-01", "2025-03-31", 0, 0});
  }
  ~TLedgerBook() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  app::TProgram& Program() { return books_->Program(); }
  const std::string& Busiest() const { return busiest_; }
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
  std::string busiest_;
  std::unique_ptr<app::testing::TFixtureBooks> books_;
};

void BM_AllAccountsLedger(benchmark::State& state, int lines) {
  TQuietServices services;
  TLedgerBook& book = BookOfSize<TLedgerBook>(lines);
  app::LedgerBuilder builder(book.Program());
  TimeSteps(state, [&] {
    app::TLedgerState ledger;
    ledger.LedgerBuildMode = 1;
    app::TLedgerTotalsText totals;
    builder.BuildAccountLedger(ledger, totals);
  });
  state.counters["lines_read"] = builder.LinesRead();
}

void BM_AllAccountsExcel(benchmark::State& state, int lines) {
  TQuietServices services;
  TQuietExport quiet;
  TLedgerBook& book = BookOfSize<TLedgerBook>(lines);
  // The notice naming the written sheet is answered; a failed export shows
  // as the button's result.
  TYesBoxes notice;
  app::GeneralLedgerModel model(book.Program());
  model.Grid().CsvFileName = book.Root() + "TMP$$$.CSV";
  model.MutableState().LedgerAccountCode = platform::Cp932String(book.Busiest());
  model.MutableState().LedgerSide = platform::Cp932String("0");
  TimeSteps(state, [&] {
    if (!model.Button10Click()) state.SkipWithError("the export failed");
    std::filesystem::remove(model.Grid().SheetFileName());
  });
}

void BM_BusiestAccountLedger(benchmark::State& state, int lines) {
  TQuietServices services;
  TLedgerBook& book = BookOfSize<TLedgerBook>(lines);
  app::LedgerBuilder builder(book.Program());
  TimeSteps(state, [&] {
    app::TLedgerState ledger;
    ledger.LedgerAccountCode = platform::Cp932String(book.Busiest());
    ledger.LedgerSide = platform::Cp932String("0");
    app::TLedgerTotalsText totals;
    builder.BuildAccountLedger(ledger, totals);
  });
  state.counters["lines_read"] = builder.LinesRead();
}

}  // namespace

// Size by size, so that each book is written once.
int main(int argc, char** argv) {
  for (const int lines : {10000, 50000, 200000}) {
    const std::string size = "/" + std::to_string(lines);
    benchmark::RegisterBenchmark(("BM_AllAccountsLedger" + size).c_str(), BM_AllAccountsLedger, lines)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_AllAccountsExcel" + size).c_str(), BM_AllAccountsExcel, lines)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_BusiestAccountLedger" + size).c_str(), BM_BusiestAccountLedger, lines)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
