// The chart screen's close on a large book: the per-department charts of 20
// named departments and department 0 refreshed from masters of 600 accounts,
// 350 fund lines and 2,000 sub-accounts, about 60,000 keyed upserts. Goal:
// under 1 s, also after every account was renamed. Beside the time each row reports, per run, the
// posts the sync made and what reached the files: the writes the engine
// made to them and the flushes it forced to the disk.
//
// The departments' rows are there already, as after every close but the
// first, so each upsert is a keyed lookup and an edit. With "しない" every
// sub-account row is written; with "する" the named ones are kept.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/masters/charts/chart_sync.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "engine/foundation/file_list.h"
#include "engine/foundation/memory_file.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "engine/foundation/physical_file.h"
#include "engine/storage/session/engine_startup.h"
#include "platform/ui/progress_gauge.h"

namespace {

using app::testing::TBookProgram;

// What the engine's files were asked to do.
struct TFileCounts {
  std::atomic<std::int64_t> writes{0};
  std::atomic<std::int64_t> flushes{0};
};

template <typename File>
class TCountedFile : public File {
 public:
  TCountedFile(std::string name, TFileCounts& counts) : File(std::move(name)), counts_(counts) {}
  kura::TFileTransfer Write(std::uint32_t id, const void* buffer, std::int32_t count) override {
    ++counts_.writes;
    return File::Write(id, buffer, count);
  }
  kura::TFileTransfer WriteAt(std::int64_t offset, const void* buffer, std::int32_t count) override {
    ++counts_.writes;
    return File::WriteAt(offset, buffer, count);
  }
  kura::TFileTransfer WriteGatheredAt(std::int64_t offset, std::span<const kura::TWritePiece> pieces) override {
    ++counts_.writes;
    return File::WriteGatheredAt(offset, pieces);
  }
  bool Flush() override {
    ++counts_.flushes;
    return File::Flush();
  }

 private:
  TFileCounts& counts_;
};

class TCountedFileList : public kura::TFileList {
 public:
  TFileCounts counts;

 protected:
  std::unique_ptr<kura::TAbstractFile> NewFile(std::string_view name, kura::TFileKind kind) override {
    if (kind == kura::TFileKind::Memory)
      return std::make_unique<TCountedFile<kura::TMemoryFile>>(std::string(name), counts);
    return std::make_unique<TCountedFile<kura::TPhysicalFile>>(std::string(name), counts);
  }
};

// The sync shows its progress; nobody looks at it here.
class TSilentGauge : public platform::ProgressGauge {
 public:
  void Start(const platform::Cp932String&, int) override {}
  void SetCaption(const platform::Cp932String&) override {}
  void Step(int) override {}
  bool Cancelled() override { return false; }
  void Finish() override {}
};

// The generated book, written once per process into a folder removed at
// the end, with every engine file counted.
class TBenchBook {
 public:
  TBenchBook() {
    // The engine's start installs its own file list; ours replaces it.
    kura::InitializeEngine();
    kura::SetDefaultFileList(&files_);
    previous_gauge_ = platform::SetProgressGauge(&gauge_);
    root_ = (std::filesystem::temp_directory_path() / "kura_chart_sync_bench").string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    books_ = std::make_unique<TBookProgram>(root_);
    app::testing::TBookSizes sizes;
    sizes.accounts = 600;
    sizes.fund_lines = 350;
    sizes.sub_accounts = 2000;
    sizes.departments = 20;
    sizes.lines = 1000;
    WithoutFlushes([&] { books_->Write(app::testing::GenerateBook(20240401, sizes)); });
  }
  ~TBenchBook() {
    books_.reset();  // stops the engine, which closes every file
    kura::SetDefaultFileList(nullptr);
    platform::SetProgressGauge(previous_gauge_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  app::TProgram& Program() { return books_->Program(); }
  TFileCounts& Files() { return files_.counts; }
  // The book's writing and the renamings between the runs are not what is
  // measured: they go without forced flushes (one a row would take longer
  // than every run), and the program's setting comes back before the sync.
  template <typename Work>
  void WithoutFlushes(Work work) {
    kura::TKuraDatabase& data = *books_->DM().KuraDatabase1;
    data.SetForceBufferFlush(false);
    work();
    data.SetForceBufferFlush(true);
  }

 private:
  TCountedFileList files_;
  TSilentGauge gauge_;
  platform::ProgressGauge* previous_gauge_ = nullptr;
  std::string root_;
  std::unique_ptr<TBookProgram> books_;
};

TBenchBook& Book() {
  static TBenchBook book;
  return book;
}

void BM_ChartClose(benchmark::State& state) {
  TBenchBook& book = Book();
  app::TChartSyncOptions options;
  options.DeptNamesOn = state.range(0) == 1;
  app::ChartSync sync(book.Program());
  if (sync.Run(options) != app::TChartSyncResult::Done) state.SkipWithError("the sync failed");
  const std::int64_t posts_before = sync.Counts().Posts;
  const std::int64_t writes_before = book.Files().writes;
  const std::int64_t flushes_before = book.Files().flushes;
  for (auto _ : state) {
    if (sync.Run(options) != app::TChartSyncResult::Done) state.SkipWithError("the sync failed");
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["posts"] = static_cast<double>(sync.Counts().Posts - posts_before) / runs;
  state.counters["writes"] = static_cast<double>(book.Files().writes - writes_before) / runs;
  state.counters["flushes"] = static_cast<double>(book.Files().flushes - flushes_before) / runs;
}
BENCHMARK(BM_ChartClose)->ArgName("dept_names")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Gives every master row a new name (the data folder's "AAA").
void RenameMasters(const char* name) {
  for (const char* table : {"kamoku", "kamoku2", "hojokamoku"}) {
    const char* column = std::string(table) == "hojokamoku" ? "補助科目名" : "科目名";
    kura::TKuraQuery query;
    query.SetSessionName("BBB");
    query.SetDatabaseName("AAA");
    query.SetSQL(platform::Cp932String::FromUtf8(std::string("UPDATE ") + table + " SET " + column + " = '" + name +
                                                 "'")
                     .bytes());
    query.ExecSQL();
  }
}

// The close after every master row was renamed, with "しない": each of the
// about 60,000 department rows is looked up, edited and posted.
void BM_ChartCloseAfterRenamingAll(benchmark::State& state) {
  TBenchBook& book = Book();
  app::ChartSync sync(book.Program());
  std::int64_t writes = 0, flushes = 0;
  static int round = 0;  // across the runs, so that each renaming changes every name
  for (auto _ : state) {
    state.PauseTiming();
    book.WithoutFlushes([] { RenameMasters(++round % 2 == 0 ? "甲" : "乙"); });
    state.ResumeTiming();
    // What the renaming wrote is not the sync's.
    const std::int64_t writes_before = book.Files().writes;
    const std::int64_t flushes_before = book.Files().flushes;
    if (sync.Run({false, false}) != app::TChartSyncResult::Done) state.SkipWithError("the sync failed");
    writes += book.Files().writes - writes_before;
    flushes += book.Files().flushes - flushes_before;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["posts"] = static_cast<double>(sync.Counts().Posts) / runs;
  state.counters["writes"] = static_cast<double>(writes) / runs;
  state.counters["flushes"] = static_cast<double>(flushes) / runs;
}
BENCHMARK(BM_ChartCloseAfterRenamingAll)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
