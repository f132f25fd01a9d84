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
#include "bench/program_book.h"
#include "bench/sized_books.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_result.h"

namespace {

// Numbers per department; department 1's chart in the work folder.
class TToolsBenchBook : public TProgramBook {
 public:
  explicit TToolsBenchBook(int lines)
      : TProgramBook("kura_tools_bench_" + std::to_string(lines), GeneratedYear(lines), 1) {
    Program().DM().LoadDeptChart(1);
  }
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
