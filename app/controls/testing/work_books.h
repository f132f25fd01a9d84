#pragma once
// A program folder with a data folder and a work folder whose tables
// TMakeTable made, for the tests of the lists, labels and department choice;
// rows are written and read as UTF-8 texts by field name.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/program/program.h"
#include "platform/os/testing/temp_folder.h"

namespace app::testing {

using TextRow = std::map<std::string, std::string>;  // field -> value, UTF-8

class WorkBooksTest : public platform::testing::TempFolderTest {
 protected:
  WorkBooksTest();
  ~WorkBooksTest() override;

  // Appends `rows` to `table` of "AAA", "WWW" or "HM".
  void AddRows(const std::string& database, const std::string& table, const std::vector<TextRow>& rows);
  // Field `field` of every row of `table` in its primary order, as text.
  std::vector<std::string> Column(const std::string& database, const std::string& table, const std::string& field);

  std::unique_ptr<TProgram> program_;
};

}  // namespace app::testing
