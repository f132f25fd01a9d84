#pragma once
// Tests of the budget on fresh folders: departments 1 to 3 (all ordinary)
// with a small activity chart and fund chart of budget rows each, and
// department 0's rows; amounts read and written in whole yen.

#include <cstdint>
#include <optional>
#include <string>

#include "app/masters/testing/masters_fixture.h"

namespace app::testing {

using BudgetCell = std::optional<std::int64_t>;

class BudgetFolderTest : public MastersFolderTest {
 protected:
  // Head with the fiscal start 2024-04-01 and the work head's period, the
  // departments "本部" (1), "分校" (2), "別科" (3), and every department's
  // chart rows with empty amounts.
  void WriteBudgetBook();

  // An amount (UTF-8 column name) of department `dept`'s activity row `code`
  // or fund line `sno`.
  static void SetActivity(int dept, const std::string& code, const std::string& column, BudgetCell value);
  static void SetFund(int dept, int sno, const std::string& column, BudgetCell value);
  static BudgetCell Activity(int dept, const std::string& code, const std::string& column);
  static BudgetCell Fund(int dept, int sno, const std::string& column);
  static std::string ActivityText(int dept, const std::string& code, const std::string& column);
};

// The activity chart's codes: income side "10000" (level 3), "10100",
// "10200" (posting), "19000" (level 5); expenditure side "40000" (level 3),
// "40100", "40200" (posting; "40200" a small item named with "／"),
// "48500" (posting, 119), "49000" (level 5), "49900" (level 9).
// The fund chart's lines: 100 "10100" income posting, 190 income level 5,
// 200 "40100" and 210 "10100" expenditure posting, 290 expenditure level 5.

}  // namespace app::testing
