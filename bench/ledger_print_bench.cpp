// The general ledger's print of every account (print mode 3, ledgers
// without lines printed) on generated years of 10,000, 50,000 and 200,000
// voucher lines over 300 accounts, one department, the whole year as the
// period: the options answered, the ledgers built into `WTBL2` with those
// not printed left out, the pages prepared and written to a PDF, and the
// screen's ledger rebuilt afterwards, as the print button does. Each row
// reports the pages and the process's peak memory; the target is under 60 s
// and 1 GB at 50,000 lines (about 2,000 pages) on one core, and time near
// linear in the lines.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ledgers/general_ledger/general_ledger_model.h"
#include "app/ledgers/general_ledger/general_ledger_print.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "bench/quiet_services.h"
#include "bench/sized_books.h"
#include "platform/report/report_output.h"
#include "platform/ui/modal_screens.h"

namespace {

// The print options answer OK on all accounts; any other screen is a fault.
struct TPrintOptionsAnswer : platform::ModalScreenService {
  explicit TPrintOptionsAnswer(app::TLedgerPrintRequest& request) : request_(request) {
    platform::SetModalScreenService(this);
  }
  ~TPrintOptionsAnswer() override { platform::SetModalScreenService(nullptr); }
  platform::TModalResult ShowModal(std::string_view name, QWidget*) override {
    if (name != app::kGeneralLedgerPrintScreen) throw std::runtime_error("unexpected screen " + std::string(name));
    request_.Mode = 3;
    return platform::mrOk;
  }

 private:
  app::TLedgerPrintRequest& request_;
};

class TLedgerPrintBook {
 public:
  explicit TLedgerPrintBook(int lines) {
    root_ = (std::filesystem::temp_directory_path() / "kura_ledger_print_bench").string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    app::testing::TBookSizes sizes;
    sizes.lines = lines;
    sizes.departments = 1;
    TQuietServices services;
    books_ = std::make_unique<app::testing::TFixtureBooks>(root_, app::testing::GenerateBook(20240401, sizes));
    books_->RunPeriod({1, "2024-04-01", "2025-03-31", 0, 0});
  }
  ~TLedgerPrintBook() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  app::TProgram& Program() { return books_->Program(); }
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
  std::unique_ptr<app::testing::TFixtureBooks> books_;
};

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_AllLedgersToPdf(benchmark::State& state, int lines) {
  TQuietServices services;
  TLedgerPrintBook& book = BookOfSize<TLedgerPrintBook>(lines);
  app::TLedgerPrintRequest request;
  TPrintOptionsAnswer answer(request);
  app::GeneralLedgerModel model(book.Program());
  model.SetPrintRequest(&request);
  const std::string pdf = book.Root() + "ledgers.pdf";
  std::int64_t pages = 0;
  model.ShowLedgerReport = [&](const app::TLedgerPrintJob& job) {
    const platform::TPreparedReport prepared = app::PrepareGeneralLedgerPrint(book.Program(), job);
    pages = prepared.PageCount();
    platform::ExportReportPdf(prepared, pdf);
  };
  model.MutableState().LedgerSide = platform::Cp932String("0");
  TimeSteps(state, [&] { model.Button7Click(); });
  std::filesystem::remove(pdf);
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["peak_MB"] = PeakMegabytes();
}

BENCHMARK_CAPTURE(BM_AllLedgersToPdf, lines_10k, 10000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_AllLedgersToPdf, lines_50k, 50000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_AllLedgersToPdf, lines_200k, 200000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
