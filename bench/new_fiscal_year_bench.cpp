// The new fiscal year on the shared large year (bench/large_year.h: 300
// accounts, 80 fund lines, 500 sub-accounts, 20 departments, 250,000
// voucher lines in one numbering sequence) copied into a new folder, the
// 21 carries (departments 0 to 20: totals to the closing date, carry, save)
// and the journal rebuilt. Argument 0 closes at the
// year's end (every line leaves the journal), 1 at 30 September (about half
// the lines are numbered afresh into the new journal). Goal: under 3 s.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "app/upkeep/new_fiscal_year_model.h"
#include "bench/large_year.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/message_box.h"
#include "platform/ui/progress_gauge.h"

namespace {

// The form services a run needs, answering Yes to its question.
struct TQuietServices : platform::MessageBoxService, platform::ProgressGauge, platform::BusyCursor {
  TQuietServices() {
    platform::SetMessageBoxService(this);
    platform::SetProgressGauge(this);
    platform::SetBusyCursor(this);
  }
  ~TQuietServices() override {
    platform::SetMessageBoxService(nullptr);
    platform::SetProgressGauge(nullptr);
    platform::SetBusyCursor(nullptr);
  }
  platform::TModalResult Show(const platform::MessageRequest& request) override {
    messages.push_back(request.Text.ToUtf8());
    return platform::mrYes;
  }
  void Start(const platform::Cp932String&, int) override {}
  void SetCaption(const platform::Cp932String&) override {}
  void Step(int) override {}
  bool Cancelled() override { return false; }
  void Finish() override {}
  void Begin() override {}
  void End() override {}
  std::vector<std::string> messages;
};

class TNewYearBench {
 public:
  TNewYearBench() {
    root_ = (std::filesystem::temp_directory_path() / "kura_new_fiscal_year_bench").string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    // The large year in a folder of its own: the program's fresh data
    // folder is made of empty tables, copied over whatever it held. Copied
    // first: writing the cached year opens a book program of its own, which
    // cannot share the session name with ours.
    data_dir_ = root_ + "year/";
    CopyLargeYear(data_dir_);
    books_ = std::make_unique<app::testing::TBookProgram>(root_);
    books_->Program().OpenDataFolder(data_dir_, books_->WorkDir());
  }
  ~TNewYearBench() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  app::TProgram& Program() { return books_->Program(); }
  const std::string& Root() const { return root_; }
  const std::string& DataDir() const { return data_dir_; }
  const std::string& WorkDir() const { return books_->WorkDir(); }

 private:
  std::string root_;
  std::string data_dir_;
  std::unique_ptr<app::testing::TBookProgram> books_;
};

TNewYearBench& Bench() {
  static TNewYearBench bench;
  return bench;
}

void BM_NewFiscalYear(benchmark::State& state) {
  TNewYearBench& bench = Bench();
  TQuietServices services;
  int run = 0;
  for (auto _ : state) {
    const std::string folder = bench.Root() + "next" + std::to_string(++run);
    app::NewFiscalYearModel model(bench.Program());
    model.FormShow();
    model.SetNewPath(platform::Cp932String(folder));
    if (state.range(0) == 1) model.SetBoundary(2024, 9, 30);
    if (!model.BitBtn1Click()) {
      state.SkipWithError(services.messages.back().c_str());
      break;
    }

    state.PauseTiming();
    bench.Program().OpenDataFolder(bench.DataDir(), bench.WorkDir());
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NewFiscalYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
