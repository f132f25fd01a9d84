// A department inserted at place 1 with per-department voucher numbers: a
// journal of 50,000 lines over 20 departments, every line renumbered once
// and the journal replaced in one transaction, with the per-department
// charts of a 300-account chart moved along. Goal: under 3 s.
//
// Each run rotates the departments by one place, so the next run finds the
// same work.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/masters/register/department_move.h"
#include "app/program/program.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"

namespace {

using app::testing::TBookProgram;

class TBenchBook {
 public:
  TBenchBook() {
    root_ = (std::filesystem::temp_directory_path() / "kura_department_move_bench").string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    books_ = std::make_unique<TBookProgram>(root_);
    app::testing::TBookSizes sizes;
    sizes.departments = 20;
    sizes.lines = 50000;
    sizes.common_percent = 0;
    app::testing::TBook book = app::testing::GenerateBook(20240401, sizes);
    // Per-department numbers: department d's vouchers d × 10000 + 1, + 2 …
    std::map<std::pair<int, int>, int> numbers;
    std::map<int, int> next;
    for (app::testing::TBookLine& line : book.lines) {
      const auto key = std::make_pair(line.FlgT, line.SNo);
      auto found = numbers.find(key);
      if (found == numbers.end()) found = numbers.emplace(key, line.FlgT * 10000 + ++next[line.FlgT]).first;
      line.SNo = found->second;
    }
    books_->Write(book);
  }
  ~TBenchBook() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  app::TProgram& Program() { return books_->Program(); }

 private:
  std::string root_;
  std::unique_ptr<TBookProgram> books_;
};

void BM_DepartmentInsertAtOne(benchmark::State& state) {
  static TBenchBook book;
  app::DepartmentMove move(*book.Program().DM().KuraDatabase1, true);
  for (auto _ : state) {
    try {
      move.Apply(app::InsertPermutation(1));
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
  }
}
BENCHMARK(BM_DepartmentInsertAtOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
