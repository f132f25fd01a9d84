#pragma once
// The year the program benchmarks share: a large corporation's 250,000
// voucher lines over 20 departments (the generated year of seed 20240401,
// one sequence of voucher numbers). Its data folder is written once, by the
// first benchmark that asks for it, into the build folder's cache
// (KURA_BENCH_CACHE/large_year-20240401-250000x20/); every benchmark then
// copies that folder into its own fresh folder, so that what one run writes
// never reaches the next. A cache made by another process at the same time
// is safe: each writes under its own name and renames the whole folder.
// The same lines come in a second layout, as users leave a journal
// (bench/users_journal.h: typed day by day, numbered per department,
// vouchers corrected and lines added later), cached beside it
// (large_year-users-20240401-250000x20/).

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "app/program/data_module.h"
#include "app/testing/book_program.h"
#include "engine/components/kura_database.h"
#include "app/testing/books.h"
#include "bench/users_journal.h"

#ifndef KURA_BENCH_CACHE
#error "KURA_BENCH_CACHE names the build folder's cache of benchmark books"
#endif

constexpr int kLargeYearLines = 250000;
constexpr int kLargeYearDepartments = 20;

inline app::testing::TBookSizes LargeYearSizes() {
  app::testing::TBookSizes sizes;
  sizes.lines = kLargeYearLines;
  sizes.departments = kLargeYearDepartments;
  return sizes;
}

// The journal's layout in the data file.
enum class TLargeYearLayout {
  KeyOrder,        // written voucher by voucher in number order
  AsUsersLeaveIt,  // MakeUsersJournal's
};

// The cached data folder of that layout, written when it is not there yet;
// ends with '/'.
inline std::string LargeYearDataFolder(TLargeYearLayout layout = TLargeYearLayout::KeyOrder) {
  namespace fs = std::filesystem;
  const bool users = layout == TLargeYearLayout::AsUsersLeaveIt;
  const fs::path cache =
      fs::path(KURA_BENCH_CACHE) / (users ? "large_year-users-20240401-250000x20" : "large_year-20240401-250000x20");
  if (!fs::exists(cache)) {
    const fs::path making = fs::path(KURA_BENCH_CACHE) / ("making-" + std::to_string(::getpid()));
    fs::remove_all(making);
    fs::create_directories(making);
    {
      app::testing::TBookProgram books(making.string() + "/");
      // The fixture is not a write the benchmarks time: no forced flush per
      // line (which would take hours for this year).
      books.DM().KuraDatabase1->SetForceBufferFlush(false);
      app::testing::TBook book = app::testing::GenerateBook(20240401, LargeYearSizes());
      if (users) {
        const TUsersJournal journal = MakeUsersJournal(std::move(book.lines), 20240401);
        book.lines.clear();
        books.Write(book);
        WriteUsersJournal(books.DM(), journal);
      } else {
        books.Write(book);
      }
    }
    std::error_code lost_race;  // another process renamed its copy first
    fs::rename(making / "data", cache, lost_race);
    fs::remove_all(making);
  }
  return cache.string() + "/";
}

// Copies the cached year into `data_dir`, which must not hold a book yet.
inline void CopyLargeYear(const std::string& data_dir, TLargeYearLayout layout = TLargeYearLayout::KeyOrder) {
  std::filesystem::create_directories(data_dir);
  std::filesystem::copy(LargeYearDataFolder(layout), data_dir,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}
