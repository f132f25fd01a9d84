// The code replacement: both sides of a line, the department and period
// limits, one lookup per side, the sub-account mode's check before any
// change, and the list's CSV file.

#include "app/journal/transfer/code_replacement_model.h"

#include <gtest/gtest.h>

#include "app/journal/transfer/testing/transfer_fixture.h"
#include "app/program/program.h"
#include "platform/ui/modal_result.h"

namespace app {
namespace {

using testing::TransferLine;
using Table = std::vector<std::vector<std::string>>;

// Replays the replacement on a journal of four vouchers that differ in department, date and
// accounts, so that a wrong limit shows in a known row. model_ is built before the constructor
// body, which writes the journal ahead of FormActivate.
class CodeReplacementTest : public testing::TransferFolderTest {
 protected:
  CodeReplacementTest() {
    // Both sides carry sub-account 001, the debit on 10120 and the credit on 10110. A sub-account
    // run for 10120 that went by the sub-code alone would therefore show on the credit side.
    testing::TBookLine sub = TransferLine(4, 1, "2024-05-01", 1, "10120", "10110", 40);
    sub.LHcode = "001";
    sub.RHcode = "001";
    // Vouchers 1 and 3 belong to department 1, voucher 2 to department 2. Vouchers 1 and 2 lie in
    // April, voucher 3 in June and the sub-account one in May.
    WriteJournal({TransferLine(1, 1, "2024-04-10", 1, "50210", "50210", 10), TransferLine(2, 1, "2024-04-20", 2, "50210", "50220", 20),
                  TransferLine(3, 1, "2024-06-01", 1, "50220", "10110", 30), sub});
    model_.FormActivate();
  }
  Table Codes() { return Rows("AAA", "SELECT SNo, Lcode, Rcode, LHcode, RHcode FROM denpyou1 ORDER BY SNo"); }
  CodeReplacementModel model_{Program(), Chooser()};
};

TEST_F(CodeReplacementTest, ReplacesBothSidesOnceWithinTheLimits) {
  struct Case {
    const char* name;
    bool all_depts;
    int dept;
    bool all_dates;
    Table codes;
  } cases[] = {
      {"everything", true, 0, true,
       {{"1", "50220", "50220", "", ""},
        {"2", "50220", "50100", "", ""},
        {"3", "50100", "10110", "", ""},
        {"4", "10120", "10110", "001", "001"}}},
      {"department 1", false, 1, true,
       {{"1", "50220", "50220", "", ""},
        {"2", "50210", "50220", "", ""},
        {"3", "50100", "10110", "", ""},
        {"4", "10120", "10110", "001", "001"}}},
      {"April", true, 0, false,
       {{"1", "50220", "50220", "", ""},
        {"2", "50220", "50100", "", ""},
        {"3", "50220", "10110", "", ""},
        {"4", "10120", "10110", "001", "001"}}},
  };
  for (const Case& c : cases) {
    // Puts back the codes the previous case replaced, since the cases share one journal. The
    // credit side of voucher 3 and all of voucher 4 need no reset: 10110 and 10120 are old codes
    // in neither pair.
    testing::RunSql("AAA", "UPDATE denpyou1 SET Lcode='50210', Rcode='50210' WHERE SNo=1");
    testing::RunSql("AAA", "UPDATE denpyou1 SET Lcode='50210', Rcode='50220' WHERE SNo=2");
    testing::RunSql("AAA", "UPDATE denpyou1 SET Lcode='50220' WHERE SNo=3");
    // A→B and B→C: an A becomes B, never C.
    ASSERT_TRUE(model_.StorePairs({{Cp932String("50210"), Cp932String("50220")},
                                   {Cp932String("50220"), Cp932String("50100")}}));
    model_.AllDepts = c.all_depts;
    model_.DeptItem = c.dept;
    model_.AllDates = c.all_dates;
    // Set in every case, but without effect while AllDates is true: the first case still replaces
    // voucher 3 of June.
    model_.FromDate = Date("2024-04-01");
    model_.ToDate = Date("2024-04-30");
    boxes_.Answer(platform::mrYes);
    model_.Button3Click();
    // Voucher 2 goes from 50210/50220 to 50220/50100 in one run. The limit to department 1 leaves
    // it as it was, and the limit to April leaves voucher 3 at 50220.
    EXPECT_EQ(Codes(), c.codes) << c.name;
  }
}

TEST_F(CodeReplacementTest, SubAccountModeChecksTheListFirstAndTouchesOnlyTheAccount) {
  testing::RunSql("AAA", "UPDATE denpyou1 SET LHcode='001' WHERE SNo=3");  // 50220 has no such sub-account
  const Table before = Codes();
  model_.Mode = 1;
  model_.AccountCode = Cp932String("10120");
  // The second pair is the bad one. The first matches voucher 4, so a run that wrote pair by pair
  // while checking would leave 002 behind.
  ASSERT_TRUE(model_.StorePairs({{Cp932String("001"), Cp932String("002")}, {Cp932String("002"), Cp932String("009")}}));
  boxes_.Answer(platform::mrYes);
  EXPECT_EQ(model_.Button3Click(), 0);
  EXPECT_EQ(boxes_.texts().back(), "009は存在しない補助コードですので処理を中断します。");
  EXPECT_EQ(Codes(), before);

  ASSERT_TRUE(model_.StorePairs({{Cp932String("001"), Cp932String("003")}}));
  boxes_.Answer(platform::mrYes);
  // Voucher 4 is the one line counted; voucher 3 also holds 001, but on 50220, and stays.
  EXPECT_EQ(model_.Button3Click(), 1);
  Table after = before;
  after[3][3] = "003";  // the debit side on 10120; the credit side is on 10110
  EXPECT_EQ(Codes(), after);
}

// A new code that is empty, not in the chart, or that would leave a voucher
// against the books' rules stops the run before any line changes.
TEST_F(CodeReplacementTest, RefusesAnEmptyUnknownOrRuleBreakingNewCodeBeforeAnyChange) {
  // Moving 10110 to 10120 breaks a rule through the journal itself: voucher 3 has 10110 on its
  // credit side with an empty sub-account.
  struct Case {
    const char* name;
    int mode;
    TCodePair pair;
    const char* said;
  } cases[] = {
      {"empty account code", 0, {Cp932String("50210"), Cp932String("")},
       "【50210】の変更後のコードが空欄ですので処理を中断します。"},
      {"unknown account code", 0, {Cp932String("50210"), Cp932String("99999")},
       "99999は存在しない科目コードですので処理を中断します。"},
      {"an account that keeps sub-accounts", 0, {Cp932String("10110"), Cp932String("10120")},
       "伝票番号 3 の 1 行目の貸方補助「」：補助科目のある科目ですので、補助コードが必要です。"},
      {"a total account", 0, {Cp932String("50220"), Cp932String("50200")},
       "伝票番号 3 の 1 行目の借方科目「50200」：見出しか合計の科目ですので、仕訳には使えません。"},
      {"empty sub-account code", 1, {Cp932String("001"), Cp932String("")},
       "【001】の変更後のコードが空欄ですので処理を中断します。"},
  };
  const Table before = Codes();
  for (const Case& c : cases) {
    model_.Mode = c.mode;
    model_.AccountCode = Cp932String("10120");
    ASSERT_TRUE(model_.StorePairs({c.pair})) << c.name;
    boxes_.Answer(platform::mrYes);
    EXPECT_EQ(model_.Button3Click(), 0) << c.name;
    EXPECT_EQ(Codes(), before) << c.name;
    // A part of the message is enough. Moving 50220 to 50200 also hits the credit side of voucher
    // 2, and the test leaves open whether that is told too.
    EXPECT_NE(boxes_.texts().back().find(c.said), std::string::npos) << c.name << ": " << boxes_.texts().back();
  }
}

TEST_F(CodeReplacementTest, TheListGoesToACsvFileAndBackOverwritingByOldCode) {
  ASSERT_TRUE(model_.StorePairs({{Cp932String("50210"), Cp932String("50220")}}));
  files_.push_back(Path("list.CSV"));
  model_.Button1Click();
  EXPECT_EQ(offered_.back().ToUtf8(), "科目コード変換対応表.CSV");
  EXPECT_EQ(ReadFile("list.CSV"), Cp932String::FromUtf8("\"変更前\",\"変更後\"\r\n\"50210\",\"50220\"\r\n").bytes());
  // Without quotes this time, which reading must accept. Its 50210 meets the stored pair and
  // changes the new code from 50220 to 50100, while 40100 is added.
  WriteFile("more.CSV", "変更前,変更後\r\n50210,50100\r\n40100,40200\r\n");
  files_.push_back(Path("more.CSV"));
  model_.Button2Click();
  // The pairs come back in order of old code, not in file order.
  EXPECT_EQ(model_.Pairs(), (std::vector<TCodePair>{{Cp932String("40100"), Cp932String("40200")},
                                                     {Cp932String("50210"), Cp932String("50100")}}));
  EXPECT_EQ(model_.Rows(), model_.Pairs()) << "the grid shows the list read";
  // An old code twice is refused and the list kept.
  EXPECT_FALSE(model_.StorePairs({{Cp932String("1"), Cp932String("2")}, {Cp932String("1"), Cp932String("3")}}));
  EXPECT_EQ(model_.Pairs().size(), 2u);
}

}  // namespace
}  // namespace app
