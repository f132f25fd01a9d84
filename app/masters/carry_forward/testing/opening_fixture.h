#pragma once
// Tests of the opening balances on fresh folders: departments 1 to 3 (all
// ordinary) with a small balance-sheet chart each, department 0's rows, and
// three sub-accounts under one account; amounts in whole yen.

#include <cstdint>
#include <optional>
#include <string>

#include "app/masters/testing/masters_fixture.h"

namespace app::testing {

using OpeningCell = std::optional<std::int64_t>;

// The balance-sheet chart: debit side "10000" (level 3), "10100" (posting),
// "10200" (posting with sub-accounts "001" to "003"), "10300" (posting, a
// small item), "10400" (posting, `FlgG` 510), "19000" (level 5); credit side
// "20000" (level 3), "20100" (posting), "20200" (level 10), "29000" (level
// 4), "29900" (level 5); and the activity account "40100".
class OpeningFolderTest : public MastersFolderTest {
 protected:
  // Writes the book; departments "本部" (1), "分校" (2), "別科" (3).
  void WriteOpeningBook();

  static void SetOpening(int dept, const std::string& code, OpeningCell value);
  static OpeningCell Opening(int dept, const std::string& code);
  static void SetSubOpening(int dept, const std::string& code, const std::string& sub, OpeningCell value);
  static OpeningCell SubOpening(int dept, const std::string& code, const std::string& sub);
};

}  // namespace app::testing
