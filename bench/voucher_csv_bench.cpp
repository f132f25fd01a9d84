// The voucher CSV import of a generated journal of 50,000 lines in both
// modes, and the voucher load of one month from another data folder. The
// append mode adds the file's vouchers after the journal's own (they are
// removed again outside the timing); the overwrite-sync mode finds every
// line of the file in the journal and rewrites it. Each row reports lines
// per second.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/journal/transfer/voucher_csv_model.h"
#include "app/journal/transfer/voucher_load_model.h"
#include "app/program/program.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "bench/quiet_services.h"
#include "bench/sized_books.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_result.h"

namespace {

using app::testing::TBookProgram;

void RunSql(const std::string& sql) {
  kura::TKuraQuery q;
  q.SetSessionName("BBB");
  q.SetDatabaseName("AAA");
  q.SetSQL(sql);
  q.ExecSQL();
}

int Count(const std::string& sql) {
  kura::TKuraQuery q;
  q.SetSessionName("BBB");
  q.SetDatabaseName("AAA");
  q.SetSQL(sql);
  q.Open();
  const int n = q.Fields()[0]->IsNull() ? 0 : q.Fields()[0]->AsInteger();
  q.Close();
  return n;
}

// A generated year under one voucher sequence, its whole journal exported
// once, and a copy of the data folder as the folder a load reads.
class TCsvBenchBook {
 public:
  explicit TCsvBenchBook(int lines) {
    root_ = (std::filesystem::temp_directory_path() / ("kura_csv_bench_" + std::to_string(lines))).string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    books_ = std::make_unique<TBookProgram>(root_);
    app::testing::TBookSizes sizes;
    sizes.lines = lines;
    books_->Write(app::testing::GenerateBook(20240401, sizes));
    platform::TDateTime start = 0;
    platform::TryEncodeDate(2024, 4, 1, start);
    RunSql("UPDATE Head SET PM1 = 0");
    Program().ReloadFiscalSettings(0, 1, start);
    Program().ChooseDepartment(1, platform::Cp932String("1"));
    file_ = platform::Cp932String(root_ + "Denpyo.CSV");
    TYesBoxes boxes;
    app::VoucherCsvModel model(Program(), [this](bool, const platform::Cp932String&) { return std::optional(file_); });
    model.Button1Click(platform::Cp932String("0"), platform::Cp932String("999999"));
    source_ = root_ + "returned/";
    std::filesystem::create_directories(source_);
    for (const auto& entry : std::filesystem::directory_iterator(books_->DataDir()))
      std::filesystem::copy(entry.path(), source_ + entry.path().filename().string());
    highest_ = Count("SELECT MAX(SNo) FROM denpyou1");
    lines_ = Count("SELECT COUNT(*) FROM denpyou1");
  }
  ~TCsvBenchBook() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  app::TProgram& Program() { return books_->Program(); }
  const platform::Cp932String& File() const { return file_; }
  const std::string& Source() const { return source_; }
  // Removes what an append or a load added.
  void Restore() { RunSql("DELETE FROM denpyou1 WHERE SNo > " + std::to_string(highest_)); }
  int Lines() const { return lines_; }

 private:
  std::string root_, source_;
  platform::Cp932String file_;
  int highest_ = 0, lines_ = 0;
  std::unique_ptr<TBookProgram> books_;
};

TCsvBenchBook& Book(int lines) { return BookOfSize<TCsvBenchBook>(lines); }

void BM_CsvImport(benchmark::State& state, int mode) {
  TCsvBenchBook& book = Book(static_cast<int>(state.range(0)));
  TYesBoxes boxes;
  app::VoucherCsvModel model(book.Program(), [&book](bool, const platform::Cp932String&) { return std::optional(book.File()); });
  model.ImportMode = mode;
  int written = 0;
  for (auto _ : state) {
    written = model.Button5Click();
    state.PauseTiming();
    book.Restore();
    state.ResumeTiming();
  }
  state.counters["lines"] = written;
  state.counters["lines_per_s"] = benchmark::Counter(written, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CsvImportAppend(benchmark::State& state) { BM_CsvImport(state, app::kAppendMode); }
void BM_CsvImportOverwriteSync(benchmark::State& state) { BM_CsvImport(state, app::kOverwriteSyncMode); }

// One month of every department from the other folder.
void BM_LoadMonth(benchmark::State& state) {
  TCsvBenchBook& book = Book(static_cast<int>(state.range(0)));
  TYesBoxes boxes;
  app::VoucherLoadModel model(book.Program(), [] { return std::optional<platform::Cp932String>(); });
  model.Folder = platform::Cp932String(book.Source());
  platform::TryEncodeDate(2024, 6, 1, model.FromDate);
  platform::TryEncodeDate(2024, 6, 30, model.ToDate);
  int loaded = 0;
  for (auto _ : state) {
    loaded = model.Button1Click();
    state.PauseTiming();
    book.Restore();
    state.ResumeTiming();
  }
  state.counters["lines"] = loaded;
  state.counters["lines_per_s"] = benchmark::Counter(loaded, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_CsvImportAppend)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CsvImportOverwriteSync)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadMonth)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
