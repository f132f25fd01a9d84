// The voucher search, the voucher check and the renumbering by date on
// generated journals of 50,000 and 250,000 lines (20 departments). The
// search takes one month of every department; the check reads the whole
// journal against the chart; the renumbering copies the journal in one pass
// over its date order. Goal: each under 3 s at 50,000 lines.

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "app/journal/tools/voucher_check.h"
#include "app/journal/tools/voucher_search_model.h"
#include "app/journal/tools/voucher_tools_model.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "bench/quiet_services.h"
#include "bench/sized_books.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_result.h"

namespace {

using app::testing::TBookProgram;

class TToolsBenchBook {
 public:
  explicit TToolsBenchBook(int lines) {
    root_ = (std::filesystem::temp_directory_path() / ("kura_tools_bench_" + std::to_string(lines))).string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    books_ = std::make_unique<TBookProgram>(root_);
    app::testing::TBookSizes sizes;
    sizes.lines = lines;
    books_->Write(app::testing::GenerateBook(20240401, sizes));
    app::TProgram& program = books_->Program();
    platform::TDateTime start = 0;
    platform::TryEncodeDate(2024, 4, 1, start);
    program.ReloadFiscalSettings(1, 1, start);
    std::array<int, app::kDeptCount> kinds{};
    for (int d = 1; d < app::kDeptCount; ++d) kinds[d] = 1;
    program.ReloadDepartments(kinds, {});
    program.ChooseDepartment(1, platform::Cp932String("1"));
    program.DM().LoadDeptChart(1);
  }
  ~TToolsBenchBook() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  app::TProgram& Program() { return books_->Program(); }

 private:
  std::string root_;
  std::unique_ptr<TBookProgram> books_;
};

TToolsBenchBook& Book(int lines) { return BookOfSize<TToolsBenchBook>(lines); }

void BM_Search(benchmark::State& state) {
  TToolsBenchBook& book = Book(static_cast<int>(state.range(0)));
  TYesBoxes boxes;
  app::TEntryScreenState screen_state;
  screen_state.VoucherDept = 1;
  app::VoucherSearchModel model(book.Program(), screen_state);
  model.Conditions().all_departments = true;
  platform::TryEncodeDate(2024, 6, 1, model.Conditions().from);
  platform::TryEncodeDate(2024, 6, 30, model.Conditions().to);
  for (auto _ : state) model.Button15Click();
  state.counters["rows"] = model.Count();
}

void BM_Check(benchmark::State& state) {
  TToolsBenchBook& book = Book(static_cast<int>(state.range(0)));
  TYesBoxes boxes;
  app::TEntryScreenState screen_state;
  app::VoucherCheckModel model(book.Program(), screen_state);
  for (auto _ : state) model.BitBtn10Click();
  state.counters["rows"] = static_cast<double>(model.Rows().size());
}

void BM_Renumber(benchmark::State& state) {
  TToolsBenchBook& book = Book(static_cast<int>(state.range(0)));
  TYesBoxes boxes;
  app::VoucherToolsModel model(book.Program());
  for (auto _ : state) model.Button1Click(1);
}

}  // namespace

#define TOOLS_BENCH_ROWS(lines)                                                              \
  BENCHMARK(BM_Search)->Arg(lines)->Unit(benchmark::kMillisecond)->Iterations(3);           \
  BENCHMARK(BM_Check)->Arg(lines)->Unit(benchmark::kMillisecond)->Iterations(2);            \
  BENCHMARK(BM_Renumber)->Arg(lines)->Unit(benchmark::kMillisecond)->Iterations(2)

TOOLS_BENCH_ROWS(50000);
TOOLS_BENCH_ROWS(250000);

BENCHMARK_MAIN();
