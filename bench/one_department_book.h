#pragma once
// A book of one department (department 1, "本部", the year from 2024-04-01)
// written into a fresh folder under the system's temporary folder and removed
// again: the setting of the benchmarks that time one department's screen on
// a chart they write themselves.

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "engine/components/kura_query.h"
#include "platform/os/cp932.h"

class TOneDepartmentBook {
 public:
  static constexpr int kDept = 1;

  explicit TOneDepartmentBook(const std::string& folder_name) {
    root_ = (std::filesystem::temp_directory_path() / folder_name).string() + "/";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    books_ = std::make_unique<app::testing::TBookProgram>(root_);
    app::testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{kDept, "本部"}};
    books_->Write(book);
  }
  ~TOneDepartmentBook() {
    books_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TOneDepartmentBook(const TOneDepartmentBook&) = delete;
  TOneDepartmentBook& operator=(const TOneDepartmentBook&) = delete;

 private:
  std::string root_;
  std::unique_ptr<app::testing::TBookProgram> books_;
};

// Runs one statement (UTF-8) on the book's data folder.
inline void RunBookSql(const std::string& utf8) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL(platform::Cp932String::FromUtf8(utf8).bytes());
  query.ExecSQL();
}
