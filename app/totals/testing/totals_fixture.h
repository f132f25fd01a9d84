#pragma once
// A test on a fresh program folder, work folder and data folder with every
// table made, ready for a fixture book.

#include <string>

#include "app/testing/book_program.h"
#include "platform/data/date_time.h"
#include "platform/os/testing/temp_folder.h"

namespace app::testing {

class TotalsFolderTest : public platform::testing::TempFolderTest {
 protected:
  TotalsFolderTest() : books_(Folder()) {}

  TDM& DM() { return books_.DM(); }
  void Write(const TBook& book) { books_.Write(book); }

  // "yyyy-mm-dd" as a date value.
  static platform::TDateTime Date(const std::string& text);

  TBookProgram books_;
};

// Runs `sql` (UTF-8) on the data folder ("AAA") or the work folder ("WWW").
void RunSql(const char* database, const std::string& sql);

}  // namespace app::testing
