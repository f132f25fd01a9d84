// The two slip builders on a small chart: which lines become income,
// payment or transfer slips, the level walk, the "／" names, the code range,
// and an account the chart does not hold.

#include "app/statements/slips/slip_builder.h"

#include <gtest/gtest.h>

#include "app/statements/slips/slip_table.h"

namespace app {
namespace {

using platform::Cp932String;

Cp932String U(const char* utf8) { return Cp932String::FromUtf8(utf8); }

TSlipChart SmallChart() {
  // The last number is FlgE, set to 1 on 10111 alone. 11000 stands after 50110, so the rows are
  // not in code order, and code that walks upwards from a row goes by position here.
  return TSlipChart({
      {"10000", U("資金　収入"), "3", 0, 0, 0},
      {"10100", U("学生／生徒等 納付金"), "2", 0, 0, 0},
      {"10110", U("授業料"), "1", 2, 1, 0},
      {"10111", U("授業料／高校"), "0", 2, 1, 1},
      {"50000", U("支出"), "3", 0, 0, 0},
      {"50100", U("人件費"), "2", 0, 0, 0},
      {"50110", U("給与"), "0", 2, 0, 0},
      {"11000", U("現金"), "0", 1, 0, 0},
  });
}

TSlipJournalLine Line(const char* debit, const char* credit, std::optional<long long> left,
                      std::optional<long long> right) {
  TSlipJournalLine line;
  line.SNo = 7;
  line.Sub_No = 1;
  // FlgT 2 is the department that the first test expects back in bumon. An amount passed as
  // nullopt stays absent, which the transfer case relies on.
  line.FlgT = 2;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = left;
  line.Rkingaku = right;
  line.tekiyou1 = U("相手");
  line.tekiyou2 = U("内容");
  return line;
}

// The debit amount is 200 and the credit amount 300 in every case, so kin shows which side the
// builder took: 300 with the credit code for income, 200 with the debit code for payment. The pair
// 11000/50110 appears twice to show that the format alone turns the same line from an income slip
// into no slip.
TEST(SlipBuilderTest, FirstBuilderTakesIncomeThenPaymentByTheFlags) {
  const struct {
    const char* name;
    int format;
    const char* debit;
    const char* credit;
    std::optional<int> kubun;
    std::optional<long long> kin;
    const char* yobi1;
  } cases[] = {
      {"income", 7, "11000", "10110", kSlipIncome, 300, "10110"},
      {"income against expense is a payment", 7, "50110", "10110", kSlipPayment, 200, "50110"},
      {"payment", 3, "50110", "11000", kSlipPayment, 200, "50110"},
      {"wide income test in formats 8 to 10", 8, "11000", "50110", kSlipIncome, 300, "50110"},
      {"narrow income test in format 4", 3, "11000", "50110", std::nullopt, std::nullopt, ""},
      {"neither", 7, "11000", "11000", std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto rows = BuildFirstSlipRows({Line(c.debit, c.credit, 200, 300)}, SmallChart(), c.format);
    // One journal line gives one row even when it is no slip at all. The assertion ends the test
    // before rows[0] could be read from an empty result.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kubun, c.kubun) << c.name;
    EXPECT_EQ(rows[0].kin, c.kin) << c.name;
    EXPECT_EQ(rows[0].yobi1.bytes(), c.yobi1) << c.name;
    // The description and the department are expected in the unclassified rows too, so they must
    // not depend on kubun.
    EXPECT_EQ(rows[0].teki1.ToUtf8(), "相手") << c.name;
    EXPECT_EQ(rows[0].bumon, 2) << c.name;
  }
}

// Expected names have lost their spaces, half or full width, and whatever stood before "／":
// "学生／生徒等 納付金" becomes "生徒等納付金". For 10111 the row above supplies 授業料 as moku, while 50110, with
// FlgE 0, puts its own name there.
TEST(SlipBuilderTest, LevelsWalkUpTheChartAndCutNamesAtTheSolidus) {
  const struct {
    const char* code;
    const char* kan;
    const char* kou;
    const char* moku;
    const char* setu;
  } cases[] = {
      {"10110", "資金収入", "生徒等納付金", "授業料", ""},
      {"10111", "資金収入", "生徒等納付金", "授業料", "高校"},  // FlgE 1: own name as 節
      {"50110", "支出", "人件費", "給与", ""},
      {"10100", "資金収入", "", "生徒等納付金", ""},            // the walk stops at the 款
      {"10000", "", "", "資金収入", ""},                        // first row: nothing above
      {"99999", "", "", "", ""},                                // not in the chart
  };
  for (const auto& c : cases) {
    const TSlipLevels levels = SlipLevelsOf(SmallChart(), c.code);
    EXPECT_EQ(levels.kan.ToUtf8(), c.kan) << c.code;
    EXPECT_EQ(levels.kou.ToUtf8(), c.kou) << c.code;
    EXPECT_EQ(levels.moku.ToUtf8(), c.moku) << c.code;
    EXPECT_EQ(levels.setu.ToUtf8(), c.setu) << c.code;
  }
  // The solidus is looked for on character boundaries only.
  EXPECT_EQ(SlipCutName(U("ソ／表 示")).ToUtf8(), "表示");
  EXPECT_EQ(SlipCutName(U("表")).ToUtf8(), "表");
}

// Without a range, equal amounts are classified by the flags and unequal ones become a transfer.
// With a range the codes decide: the bounds are inclusive, since 11000 to 11000 takes in 11000,
// and payment wins when both codes lie inside. The last case uses accounts that make a payment in
// the first builder's test, so an empty result shows that the flags are not consulted.
TEST(SlipBuilderTest, SecondBuilderTransfersOnlyUnequalAmountsAndTheRangeOverridesTheFlags) {
  const TSlipSubAccounts subs = {{{"10111", "001"}, U("Ａ組")}, {{"11000", "002"}, U("小口")}};
  const struct {
    const char* name;
    TSlipJournalLine line;
    std::optional<TSlipCodeRange> range;
    std::optional<int> kubun;
    std::optional<long long> kin;
    const char* yobi1;
  } cases[] = {
      {"equal amounts: income", Line("11000", "10110", 500, 500), std::nullopt, kSlipIncome, 500, "10110"},
      {"unequal amounts: transfer", Line("50110", "11000", 500, std::nullopt), std::nullopt, kSlipTransfer, 0,
       "50110"},
      {"both codes in range: payment", Line("10110", "11000", 500, 500), TSlipCodeRange{10000, 11000}, kSlipPayment,
       500, "10110"},
      {"debit code in range: income", Line("11000", "50110", 500, 500), TSlipCodeRange{11000, 11000}, kSlipIncome, 500,
       "50110"},
      {"no code in range: nothing", Line("50110", "10110", 500, 500), TSlipCodeRange{1, 2}, std::nullopt,
       std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const TSecondSlipBuild build = BuildSecondSlipRows({c.line}, SmallChart(), subs, c.range, 5);
    ASSERT_EQ(build.Rows.size(), 1u);
    const TSlipRow& row = build.Rows[0];
    EXPECT_EQ(row.kubun, c.kubun) << c.name;
    EXPECT_EQ(row.kin, c.kin) << c.name;
    EXPECT_EQ(row.yobi1.bytes(), c.yobi1) << c.name;
  }
  // The transfer keeps both amounts and clears the empty side's description.
  const TSlipRow transfer =
      BuildSecondSlipRows({Line("50110", "11000", 500, std::nullopt)}, SmallChart(), subs, std::nullopt, 5).Rows[0];
  // kin is 0 for a transfer, so the amounts are found in Lkin and Rkin, where the absent credit
  // amount reads as 0. Rteki1 is emptied on that side, but Rteki2 keeps its text.
  EXPECT_EQ(transfer.Lkin, 500);
  EXPECT_EQ(transfer.Rkin, 0);
  EXPECT_EQ(transfer.Lteki1.ToUtf8(), "相手");
  EXPECT_EQ(transfer.Rteki1.ToUtf8(), "");
  EXPECT_EQ(transfer.Rteki2.ToUtf8(), "内容");
}

TEST(SlipBuilderTest, SecondBuilderNamesCutTheSolidusButKamokumeiKeepsTheWholeName) {
  TSlipJournalLine line = Line("11000", "10111", 800, 800);
  // Sub-accounts are found by account and sub-code together: 11000 with 002 is 小口, 10111 with 001
  // is Ａ組.
  line.LHcode = "002";
  line.RHcode = "001";
  for (const int format : {5, 6}) {
    const TSecondSlipBuild build = BuildSecondSlipRows({line}, SmallChart(), {{{"10111", "001"}, U("Ａ組")},
                                                                              {{"11000", "002"}, U("小口")}},
                                                       std::nullopt, format);
    const TSlipRow& row = build.Rows[0];
    EXPECT_EQ(row.kubun, kSlipIncome);
    // On this income slip Lkamokumei holds the credit account 10111 and Rkamokumei the debit
    // account 11000, the reverse of the journal line's sides.
    EXPECT_EQ(row.Lkamokumei.ToUtf8(), "10111 高校Ａ組");
    EXPECT_EQ(row.kamokumei1.ToUtf8(), "11000 現金小口");
    EXPECT_EQ(row.Rkamokumei.ToUtf8(), "11000 現金小口");
    EXPECT_EQ(row.kamokumei.ToUtf8(), "10111 授業料／高校");
    EXPECT_EQ(build.LastKamokumei.ToUtf8(), "10111 授業料／高校");
    EXPECT_EQ(row.setu.ToUtf8(), "高校");
    // Format 6 joins three levels into kan with two spaces between them; format 5 puts the top
    // level there alone.
    EXPECT_EQ(row.kan.ToUtf8(), format == 6 ? "資金収入  生徒等納付金  授業料" : "資金収入");
  }
}

TEST(SlipBuilderTest, AnAccountOutsideTheChartSetsOnlyTheCode) {
  // The range catches the debit code 11000, so the line becomes an income slip although 88888 has
  // no flags to test.
  const TSecondSlipBuild build = BuildSecondSlipRows({Line("11000", "88888", 10, 10)}, SmallChart(), {},
                                                     TSlipCodeRange{11000, 11000}, 5);
  const TSlipRow& row = build.Rows[0];
  EXPECT_EQ(row.kubun, kSlipIncome);
  EXPECT_EQ(row.yobi1.bytes(), "88888");
  EXPECT_TRUE(row.kan.empty() && row.kou.empty() && row.moku.empty() && row.setu.empty());
  EXPECT_TRUE(build.LastKamokumei.empty());
}

TEST(SlipBuilderTest, AJournalCodeThatIsNotAWholeNumberStopsTheSecondBuilder) {
  // No range is given here, so the code check does not depend on one.
  EXPECT_THROW(BuildSecondSlipRows({Line("1A000", "10110", 1, 1)}, SmallChart(), {}, std::nullopt, 5), ESlipCodeError);
  const struct {
    const char* text;
    // Empty text counts as 0 and a trailing space is accepted, but a fraction or a letter gives no
    // number.
    std::optional<long long> number;
  } cases[] = {{"", 0}, {"123", 123}, {"12 ", 12}, {"1.5", std::nullopt}, {"x", std::nullopt}, {"-3", -3}};
  for (const auto& c : cases) EXPECT_EQ(SlipWholeNumber(c.text), c.number) << c.text;
}

}  // namespace
}  // namespace app
