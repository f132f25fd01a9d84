// The voucher screen's write of a 20-line voucher (the checks, the delete
// and the inserts in one transaction, the voucher list read again and the
// voucher read back) and the budget popup's two sums, on generated journals
// of 5,000, 50,000 and 250,000 lines (20 departments, one sequence of
// numbers). Goal: the p95 of each under 150 ms at 50,000 lines, and flat as
// the journal grows; each row reports its p95 in milliseconds beside the
// mean. The popup's sums use the journal's indexes on (Lcode, FlgT) and
// (Rcode, FlgT). The write rows also report the disk syncs of one voucher
// (syncs_per_voucher): with forced flushes each is a wait for the disk. The
// last row is the floor under any of them: one page forced to the disk.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/journal/entry/budget_popup_model.h"
#include "app/journal/entry/entry_screen_model.h"
#include "app/program/program.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "bench/program_book.h"
#include "bench/sized_books.h"
#include "platform/os/disk_sync.h"

namespace {

// A line of an ordinary department: the voucher the write rewrites.
app::testing::TBookLine FirstDepartmentLine(const app::testing::TBook& book) {
  for (const app::testing::TBookLine& line : book.lines)
    if (line.FlgT > 0) return line;
  return {};
}

// One sequence of numbers; the sample's department chosen.
class TWriteBenchBook : public TProgramBook {
 public:
  explicit TWriteBenchBook(int lines) : TWriteBenchBook(lines, GeneratedYear(lines)) {}
  const app::testing::TBookLine& Sample() const { return sample_; }

 private:
  TWriteBenchBook(int lines, const app::testing::TBook& book)
      : TProgramBook("kura_write_bench_" + std::to_string(lines), lines, 0), sample_(FirstDepartmentLine(book)) {
    Program().ChooseDepartment(sample_.FlgT, platform::Cp932String(std::to_string(sample_.FlgT)));
  }

  app::testing::TBookLine sample_;
};

TWriteBenchBook& Book(int lines) { return BookOfSize<TWriteBenchBook>(lines); }

// 20 lines of the sample's accounts on the screen.
void FillVoucher(app::EntryScreenModel& model, const app::testing::TBookLine& sample) {
  for (int i = 0; i < app::kVoucherLineCount; ++i) {
    app::TDenpyou3& line = model.State().VoucherBuffer[i];
    line.Lcode = platform::Cp932String(sample.Lcode);
    line.Rcode = platform::Cp932String(sample.Rcode);
    line.LHcode = platform::Cp932String(sample.LHcode);
    line.RHcode = platform::Cp932String(sample.RHcode);
    line.Lkingaku = line.Rkingaku = platform::Cp932String(std::to_string(100 + i));
  }
  model.SetYearText(platform::Cp932String(sample.date.substr(0, 4)));
  model.SetMonthText(platform::Cp932String(sample.date.substr(5, 2)));
  model.SetDayText(platform::Cp932String(sample.date.substr(8, 2)));
}

// The books are written with forced flushes (each commit reaches the disk);
// the same write without them shows what they cost.
void WriteVoucher(benchmark::State& state, bool forced_flushes) {
  TWriteBenchBook& book = Book(static_cast<int>(state.range(0)));
  kura::TKuraDatabase& books = *book.Program().DM().KuraDatabase1;
  books.SetForceBufferFlush(forced_flushes);
  app::TEntryScreenState screen_state;
  app::EntryScreenModel model(book.Program(), screen_state);
  book.Program().SetEntryMode(0);
  book.Program().SetOpenVoucherNo(platform::Cp932String(std::to_string(book.Sample().SNo)));
  model.FormCreate();
  model.FormShow(768);
  const std::uint64_t syncs_before = platform::DiskSyncsMade();
  TimeSteps(state, [&] {
    FillVoucher(model, book.Sample());
    if (!model.SaveVoucher()) state.SkipWithError("the voucher was not written");
  });
  if (state.iterations() > 0) {
    state.counters["syncs_per_voucher"] =
        static_cast<double>(platform::DiskSyncsMade() - syncs_before) / static_cast<double>(state.iterations());
  }
  model.FormClose();
  books.SetForceBufferFlush(true);
}

void BM_WriteVoucher(benchmark::State& state) { WriteVoucher(state, true); }
void BM_WriteVoucherWithoutForcedFlushes(benchmark::State& state) { WriteVoucher(state, false); }

// The floor under any forced commit: one page written to a file beside the
// books and forced to the disk, paced as the voucher writes are (about 10 ms
// of work between them). Another program flushing the same disk makes this
// wait, and every commit that must survive a power cut pays it at least once.
void BM_ForcedFlushOfOnePage(benchmark::State& state) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "kura_forced_flush_page";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return state.SkipWithError("the page file could not be made");
  std::vector<char> page(4096, 1);
  int step_number = 0;
  TimeSteps(
      state,
      [&] {
        page[0] = static_cast<char>(++step_number);
        if (::pwrite(fd, page.data(), page.size(), 0) != static_cast<ssize_t>(page.size()) ||
            !platform::SyncFileData(fd)) {
          state.SkipWithError("the page was not written");
        }
      },
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
  ::close(fd);
  std::filesystem::remove(path);
}

void BM_PopupSums(benchmark::State& state) {
  TWriteBenchBook& book = Book(static_cast<int>(state.range(0)));
  app::TBudgetPopupTarget target{platform::Cp932String(book.Sample().Lcode), book.Sample().FlgT};
  app::BudgetPopupModel popup(book.Program(), target);
  TimeSteps(state, [&] { popup.FormActivate(); });
}

}  // namespace

#define WRITE_BENCH_ROWS(lines)                                                                          \
  BENCHMARK(BM_WriteVoucher)->Arg(lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40); \
  BENCHMARK(BM_WriteVoucherWithoutForcedFlushes)                                                        \
      ->Arg(lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);                     \
  BENCHMARK(BM_PopupSums)->Arg(lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40)

WRITE_BENCH_ROWS(5000);
WRITE_BENCH_ROWS(50000);
WRITE_BENCH_ROWS(250000);
BENCHMARK(BM_ForcedFlushOfOnePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

BENCHMARK_MAIN();
