// The voucher screen's load and moves on generated journals of 5,000, 50,000
// and 250,000 lines (one line per voucher, 20 departments, one sequence of
// numbers): the screen's opening (voucher list, the department's new
// voucher), a PageUp (the five-join reader and the refill of the 20-line
// work table) and a new voucher (the list read again for the next number).
// Goal: the p95 of a PageUp under 100 ms at 50,000 lines, and flat as the
// journal grows; each row reports its p95 in milliseconds beside the mean.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/journal/entry/entry_screen_model.h"
#include "app/program/program.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "bench/sized_books.h"

namespace {

using app::testing::TBookProgram;

class TEntryBenchBook {
 public:
  explicit TEntryBenchBook(int lines) {
    root_ = (std::filesystem::temp_directory_path() / ("kura_entry_bench_" + std::to_string(lines))).string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    books_ = std::make_unique<TBookProgram>(root_);
    app::testing::TBookSizes sizes;
    sizes.lines = lines;
    books_->Write(app::testing::GenerateBook(20240401, sizes));
    app::TProgram& program = books_->Program();
    platform::TDateTime start = 0;
    platform::TryEncodeDate(2024, 4, 1, start);
    program.ReloadFiscalSettings(0, 1, start);
    std::array<int, app::kDeptCount> kinds{};
    for (int d = 1; d < app::kDeptCount; ++d) kinds[d] = 1;
    program.ReloadDepartments(kinds, {});
    program.ChooseDepartment(1, platform::Cp932String("1"));
  }
  ~TEntryBenchBook() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  app::TProgram& Program() { return books_->Program(); }

 private:
  std::string root_;
  std::unique_ptr<TBookProgram> books_;
};

TEntryBenchBook& Book(int lines) { return BookOfSize<TEntryBenchBook>(lines); }

void BM_OpenScreen(benchmark::State& state) {
  TEntryBenchBook& book = Book(static_cast<int>(state.range(0)));
  app::TEntryScreenState screen_state;
  TimeSteps(state, [&] {
    app::EntryScreenModel model(book.Program(), screen_state);
    book.Program().SetEntryMode(1);
    model.FormCreate();
    model.FormShow(768);
    model.FormClose();
  });
}

void BM_PageUp(benchmark::State& state) {
  TEntryBenchBook& book = Book(static_cast<int>(state.range(0)));
  app::TEntryScreenState screen_state;
  app::EntryScreenModel model(book.Program(), screen_state);
  book.Program().SetEntryMode(1);
  model.FormCreate();
  model.FormShow(768);
  int moves = 0;
  TimeSteps(state, [&] {
    // Back through the journal, and to its end again now and then.
    if (++moves % 500 == 0)
      model.DBNavigator1Click(app::TNavigateButton::Last);
    else
      model.PageUp();
  });
  model.FormClose();
}

void BM_NewVoucher(benchmark::State& state) {
  TEntryBenchBook& book = Book(static_cast<int>(state.range(0)));
  app::TEntryScreenState screen_state;
  app::EntryScreenModel model(book.Program(), screen_state);
  book.Program().SetEntryMode(1);
  model.FormCreate();
  model.FormShow(768);
  TimeSteps(state, [&] { model.Button1Click(); });
  model.FormClose();
}

}  // namespace

#define ENTRY_BENCH_ROWS(lines)                                                                          \
  BENCHMARK(BM_OpenScreen)->Arg(lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);   \
  BENCHMARK(BM_PageUp)->Arg(lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);     \
  BENCHMARK(BM_NewVoucher)->Arg(lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)

ENTRY_BENCH_ROWS(5000);
ENTRY_BENCH_ROWS(50000);
ENTRY_BENCH_ROWS(250000);

BENCHMARK_MAIN();
