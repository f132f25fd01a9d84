#pragma once
// A book written into a fresh folder under the system's temporary folder and
// removed again, with the program set on it as the program benchmarks time
// their screens: the fiscal year from 2024-04-01 under `numbering` (0 one
// sequence of voucher numbers, 1 per department), departments 1 to
// `departments` ordinary, department 1 chosen.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/program/program.h"
#include "bench/large_year.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "engine/components/kura_database.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

// A generated year of `lines` voucher lines over 20 departments.
inline app::testing::TBook GeneratedYear(int lines) {
  app::testing::TBookSizes sizes;
  sizes.lines = lines;
  return app::testing::GenerateBook(20240401, sizes);
}

class TProgramBook {
 public:
  TProgramBook(const std::string& folder_name, const app::testing::TBook& book, int numbering,
               int departments = app::kDeptCount - 1) {
    MakeRoot(folder_name);
    books_ = std::make_unique<app::testing::TBookProgram>(root_);
    WriteWithoutFlushes([&] { books_->Write(book); });
    SetUp(numbering, departments);
  }
  // The generated year of `lines` lines over 20 departments: at the shared
  // large year's size its cached copy in `layout` (bench/large_year.h), else
  // written.
  TProgramBook(const std::string& folder_name, int lines, int numbering,
               TLargeYearLayout layout = TLargeYearLayout::KeyOrder) {
    MakeRoot(folder_name);
    if (lines == kLargeYearLines) CopyLargeYear(root_ + "data/", layout);
    books_ = std::make_unique<app::testing::TBookProgram>(root_);
    if (lines != kLargeYearLines) WriteWithoutFlushes([&] { books_->Write(GeneratedYear(lines)); });
    SetUp(numbering, kLargeYearDepartments);
  }
  ~TProgramBook() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TProgramBook(const TProgramBook&) = delete;
  TProgramBook& operator=(const TProgramBook&) = delete;

  app::TProgram& Program() { return books_->Program(); }
  app::testing::TBookProgram& Books() { return *books_; }
  const std::string& Root() const { return root_; }

 private:
  void MakeRoot(const std::string& folder_name) {
    root_ = (std::filesystem::temp_directory_path() / folder_name).string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  // The book is the benchmarks' fixture, not a write they time: it goes in
  // without forced flushes (a flush per line would take hours for a large
  // year), and the program's own setting comes back before any row.
  template <typename Write>
  void WriteWithoutFlushes(Write write) {
    kura::TKuraDatabase& data = *books_->DM().KuraDatabase1;
    data.SetForceBufferFlush(false);
    write();
    data.SetForceBufferFlush(true);
  }
  void SetUp(int numbering, int departments) {
    app::TProgram& program = books_->Program();
    platform::TDateTime start = 0;
    platform::TryEncodeDate(2024, 4, 1, start);
    program.ReloadFiscalSettings(numbering, 1, start);
    std::array<int, app::kDeptCount> kinds{};
    for (int d = 1; d <= departments; ++d) kinds[d] = 1;
    program.ReloadDepartments(kinds, {});
    program.ChooseDepartment(1, platform::Cp932String("1"));
  }

  std::string root_;
  std::unique_ptr<app::testing::TBookProgram> books_;
};

