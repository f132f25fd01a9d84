#pragma once
// Tests of the master data on fresh folders with a fixture book, the
// questions and the progress gauge scripted.

#include <string>
#include <vector>

#include "app/testing/books.h"
#include "app/totals/testing/totals_fixture.h"
#include "platform/ui/testing/scripted_services.h"

namespace app::testing {

class MastersFolderTest : public TotalsFolderTest {
 protected:
  TProgram& Program() { return books_.Program(); }

  // The rows of a SELECT on the data folder ("AAA") or the work folder
  // ("WWW"): every column as UTF-8 text, an empty value as "".
  static std::vector<std::vector<std::string>> Rows(const char* database, const std::string& sql);
  // The first column of the first row, "" when there is none.
  static std::string Value(const char* database, const std::string& sql);

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::ScriptedProgressGauge gauge_;
  platform::testing::CountingBusyCursor busy_;
};

// The book of the chart tests: Book D's chart and departments 1 to 3, with a
// fund account, a 119 row, a sub-account with an opening balance and three
// fund lines.
TBook ChartBook();

}  // namespace app::testing
