#pragma once
// Tests of the display matrix and the allocation ratios on fresh folders:
// departments "本　部" (1), "分校" (2), "別科" (3, a subtotal), none at 4 and
// "寮" (5), and a small chart of both kinds of accounts.

#include <optional>
#include <string>

#include "app/masters/testing/masters_fixture.h"

namespace app::testing {

// The chart: balance sheet "10000" (level 3), "10100" (posting), "10110"
// (posting, a fund account); income and expenditure "40000" (level 3),
// "40100" and "40200" (posting), "40300" (level 10), "50100" (posting,
// apportionable with 60/40 over departments 1 and 2), "49000" (level 5).
class AccountColumnsFolderTest : public MastersFolderTest {
 protected:
  void WriteAccountColumnsBook();

  // A column of `kamoku` ("A01", "B00", ...) of account `code`: its value
  // as text, "" when empty.
  static std::string Column(const std::string& code, const std::string& column);
  static void SetColumn(const std::string& code, const std::string& column, std::optional<int> value);
};

}  // namespace app::testing
