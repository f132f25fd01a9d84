// The cash book on generated journals of 50,000 and 250,000 lines (20
// departments, every line a single entry of the cash account against an
// income or an expense account, dates spread over the fiscal year): a header
// change (the write-back of the 300 rows on show, each corrected, and the
// reload of the next period's 300) and 再  計  算 (the write-back and the five sums).
// Goal: both under 200 ms at 50,000 lines; each row reports its p95 in
// milliseconds beside the mean.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/journal/cash_book/cash_book_model.h"
#include "app/program/program.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "bench/program_book.h"
#include "bench/sized_books.h"

namespace {

constexpr int kDepartments = 20;
constexpr int kShownRows = 300;

platform::TDateTime Day(int offset) {
  platform::TDateTime start = 0;
  platform::TryEncodeDate(2024, 4, 1, start);
  return start + offset;
}

std::string DayText(int offset) { return platform::FormatDateTime("yyyy-mm-dd", Day(offset)); }

// Cash receipts and payments spread over the year and the departments.
app::testing::TBook CashBook(int lines) {
  app::testing::TBook book;
  book.fiscal_start = "2024-04-01";
  for (int d = 1; d <= kDepartments; ++d) book.departments[d] = "部門" + std::to_string(d);
  book.accounts = app::testing::SharedChart();
  book.openings = {{"10110", 1000000}};
  for (int i = 0; i < lines; ++i) {
    app::testing::TBookLine line;
    line.SNo = i + 1;
    line.FlgT = i % kDepartments + 1;
    line.date = DayText(static_cast<int>(static_cast<long long>(i) * 365 / lines));
    const bool receipt = i % 3 == 0;
    line.Lcode = receipt ? "10110" : "50100";
    line.Rcode = receipt ? "40100" : "10110";
    line.Lkingaku = line.Rkingaku = 1000 + i % 7000;
    book.lines.push_back(line);
  }
  return book;
}

// One sequence of numbers.
class TCashBenchBook : public TProgramBook {
 public:
  explicit TCashBenchBook(int lines)
      : TProgramBook("kura_cash_book_bench_" + std::to_string(lines), CashBook(lines), 0, kDepartments),
        lines_(lines) {}
  // The days of a period that shows about 300 rows of department 1.
  int PeriodDays() const { return std::max(1, kShownRows * 365 / (lines_ / kDepartments)); }

 private:
  int lines_;
};

TCashBenchBook& Book(int lines) { return BookOfSize<TCashBenchBook>(lines); }

void BM_HeaderChange(benchmark::State& state) {
  TCashBenchBook& book = Book(static_cast<int>(state.range(0)));
  app::CashBookModel model(book.Program());
  model.FormShow();
  const int days = book.PeriodDays();
  int step = 0;
  model.ChangePeriod(Day(0), Day(days - 1));
  TimeSteps(state, [&] {
    // Every row on show is corrected, so that all of them are written back;
    // then the other of two periods in the middle of the year, each of
    // about 300 rows.
    const platform::Cp932String text(std::to_string(step));
    for (int i = 0; i < model.RowCount(); ++i) model.EditRow(i).tekiyou2 = text;
    const int from = 100 + (++step % 2) * days;
    model.ChangePeriod(Day(from), Day(from + days - 1));
  });
  state.counters["rows"] = model.RowCount();
}

void BM_Recalculate(benchmark::State& state) {
  TCashBenchBook& book = Book(static_cast<int>(state.range(0)));
  app::CashBookModel model(book.Program());
  model.FormShow();
  const int days = book.PeriodDays();
  model.ChangePeriod(Day(200), Day(200 + days - 1));
  TimeSteps(state, [&] { model.Button9Click(); });
  state.counters["rows"] = model.RowCount();
}

}  // namespace

#define CASH_BOOK_BENCH_ROWS(lines)                                                                       \
  BENCHMARK(BM_HeaderChange)->Arg(lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20); \
  BENCHMARK(BM_Recalculate)->Arg(lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)

CASH_BOOK_BENCH_ROWS(50000);
CASH_BOOK_BENCH_ROWS(250000);

BENCHMARK_MAIN();
