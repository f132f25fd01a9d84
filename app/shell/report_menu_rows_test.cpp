// The menu rows of the report buttons: the check each runs, the period
// dialog it shows first and the report screen it opens.

#include "app/shell/menu_dispatch.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

TEST(ProgramServicesContractTest, MenuEntriesOfTheReports) {
  const struct {
    const char* button;
    TMenuCheck check;
    const char* dialog;
    const char* screen;
  } cases[] = {
      {"Button22", TMenuCheck::Guard, "Tkikan1B", "Tmotocyou"},     // 総勘定元帳
      {"Button23", TMenuCheck::Guard, "Tkikan1B", "Tshisanhyou1"},  // 試算表
      {"Button24", TMenuCheck::Guard, "TkikanD", "Ttukibetu"},      // 月別集計
      {"Button25", TMenuCheck::Guard, "Tkikan", "Tkessansyo1"},     // 決算書
      {"Button5", TMenuCheck::Guard, "Tkikan", "Tmotocyou2"},       // 資金収支元帳
      {"Button27", TMenuCheck::Guard, "Tkikan3C", "Tbumonbetu"},    // 内訳表
      {"BitBtn20", TMenuCheck::None, nullptr, nullptr},             // 消費税計算: by method, no check
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    const TMenuRow* row = nullptr;
    for (const TMenuRow& candidate : kMenuRows)
      if (std::string(candidate.Button) == c.button) row = &candidate;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Check, c.check);
    EXPECT_EQ(row->Dialog == nullptr ? std::string() : row->Dialog, c.dialog == nullptr ? "" : c.dialog);
    EXPECT_EQ(row->Screen == nullptr ? std::string() : row->Screen, c.screen == nullptr ? "" : c.screen);
  }
}

}  // namespace
}  // namespace app
