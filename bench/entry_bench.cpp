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
#include "bench/program_book.h"
#include "bench/sized_books.h"

namespace {

// One sequence of numbers.
class TEntryBenchBook : public TProgramBook {
 public:
  explicit TEntryBenchBook(int lines)
      : TProgramBook("kura_entry_bench_" + std::to_string(lines), lines, 0) {}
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
