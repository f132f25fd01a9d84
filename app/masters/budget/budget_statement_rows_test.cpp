// What the budget statements and the revised statements select and print.

#include "app/masters/budget/budget_statement_rows.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Gives the literals the encoding that row names have; results are turned back with ToUtf8 before
// comparing, so a failure prints readable text.
Cp932String StatementText(const char* text) { return Cp932String::FromUtf8(text); }

// The fragments as the dialogs' options choose them.
struct TZeroPart {
  // One pair of ZeroRows and LargeRows with the fragment it must give: current names the previous
  // year's column (kinds 0 and 1 below), next the following year's (kinds 3 and 5).
  int zero, large;
  const char* current;
  const char* next;
};
// The first two entries match because LargeRows has no effect while zero rows are printed. The
// double space before "or" comes from joining two fragments, and the last entry has no closing
// blank; the comparison is exact, so the blanks count.
const TZeroPart kZeroParts[] = {
    {0, 0, " ", " "},
    {0, 1, " ", " "},
    {1, 0, " and ( ([予算]<>0) or ([前年度予算]<>0)  or (FlgA>=3) ) ",
     " and ( ([予算]<>0) or ([次年度予算]<>0)  or (FlgA>=3) ) "},
    {1, 1, " and ( ([予算]<>0) or ([前年度予算]<>0)  or (FlgA>3) )",
     " and ( ([予算]<>0) or ([次年度予算]<>0)  or (FlgA>3) )"},
};
// Indexed by DetailRows, so the order must follow the option's choices.
const char* const kDetailParts[] = {
    "",
    " and (FlgE<>1) and (FlgG<>510)",
    " and ((FlgA>=2) or (FlgG=999) or (FlgG=119) or (FlgG=120)) ",
    " and ((FlgA>=3) or (FlgG=999) or (FlgG=119) or (FlgG=120)) ",
};

// Four zero parts times four detail choices give 16 selections, each checked on four kinds.
// Between them these kinds reach both tables, both year columns and the three forms of Order By.
TEST(BudgetStatementRowsTest, EveryOptionCombinationGivesItsExactSelection) {
  for (const TZeroPart& zero : kZeroParts) {
    for (int detail = 0; detail < 4; ++detail) {
      const TStatementSelection selection{zero.zero, zero.large, detail};
      const std::string tail = std::string(zero.current) + kDetailParts[detail];
      const std::string next_tail = std::string(zero.next) + kDetailParts[detail];
      // Three digits that identify the failing combination: "103" is ZeroRows 1, LargeRows 0,
      // DetailRows 3.
      const std::string why = std::to_string(zero.zero) + std::to_string(zero.large) + std::to_string(detail);
      EXPECT_EQ(BudgetStatementSql(0, selection),
                "Select * From Mkamoku where (FlgB=2) and (B_ID=:B_ID)" + tail + " Order By FlgC Desc,Code ")
          << why;
      EXPECT_EQ(BudgetStatementSql(3, selection),
                "Select * From Mkamoku2 where (FlgB=2) and (B_ID=:B_ID)" + next_tail + " Order By FlgC Desc,SNo ")
          << why;
      // The corrections flag changes nothing for kind 1, which uses the previous year's column
      // anyway.
      EXPECT_EQ(BudgetStatementSql(1, selection, true),
                "Select * From Mkamoku2 where (FlgB=2) and (B_ID=:B_ID)" + tail +
                    " or ((FlgG=112) and (B_ID=:B_ID2)) Order By FlgC Desc,SNo ")
          << why << ": the 112 lines of the department whatever the options";
      EXPECT_EQ(BudgetStatementSql(5, selection),
                "Select * From Mkamoku2 where (FlgG>=500 and FlgG<=510)  and (FlgH<>510)  and (B_ID=:B_ID)" +
                    next_tail + " Order By FlgC DESC,SNo")
          << why;
    }
  }
}

TEST(BudgetStatementRowsTest, RevisedSelectionsOnTheWorkTable) {
  // The three blanks are the one after the fixed WHERE part, the blank default condition and the
  // one that opens Order By.
  EXPECT_EQ(RevisedBudgetSql(0, {}), "Select * From WKTBL where (FlgB=2)   Order By FlgC Desc , SNo ");
  // The 112 clause has to come after the zero and detail conditions, or they would filter those
  // lines too.
  EXPECT_EQ(RevisedBudgetSql(1, {1, 0, 3}),
            "Select * From WKTBL where (FlgB=2)  and ( ([kin1]<>0) or ([kin2]<>0) or  ([kin3]<>0)  or (FlgA>=3) ) "
            " and ((FlgA>=3) or (FlgG=999) or (FlgG=119) or (FlgG=120))  or (FlgG=112)  Order By FlgC Desc , SNo ");
  // With LargeRows 1 the zero condition closes without any FlgA exemption, and detail choice 1
  // gains a closing blank that BudgetStatementSql does not add.
  EXPECT_EQ(RevisedBudgetSql(2, {1, 1, 1}),
            "Select * From WKTBL where (FlgG>=500 and FlgG<=510)  and (FlgH<>510)  and ( ([kin1]<>0) or ([kin2]<>0) "
            "or  ([kin3]<>0) ) and (FlgE<>1) and (FlgG<>510)  Order By FlgC DESC,SNo");
}

TEST(BudgetStatementRowsTest, CalculatedFieldsOfTheStatements) {
  // Input columns come first, then the kind, then the expected line. Empty braces stand for a flag
  // or amount without a value.
  struct Case {
    const char* name;
    TBudgetFlag FlgA, FlgC, FlgG;
    TBudgetAmount A, B, D;
    int kind;
    const char* kamokumei;
    TBudgetAmount kin1, kin2, kin3;
    bool struck, printed;
  };
  // The first three rows cover the three captions: both amounts negative, opposite signs, and 0
  // with 50, which counts as 収入. The 992 row only flips its signs, 70 to -70. The two names with ／
  // keep the part after it, and leading blanks survive. The last six cover printing: the same FlgA
  // 5 income total prints for kind 0 but not for kind 1, and FlgA 9, FlgG 999 and an empty name
  // each suppress the line.
  const Case cases[] = {
      {"当年度消費支出超過額", 0, 0, 118, -500, -300, -200, 0, "当年度消費支出超過額", 500, 300, {}, true, true},
      {"当年度消費支出超過額", 0, 0, 118, 200, -100, 300, 0, "当年度消費収入（支出）超過額", 200, -100, {}, true, true},
      {"前年度繰越消費支出超過額", 0, 0, 119, 0, 50, 0, 2, "前年度繰越消費収入超過額", 0, 50, {}, true, true},
      {"基本金組入額", 0, 0, 992, 70, 60, 10, 0, "基本金組入額", -70, -60, {}, true, true},
      {"準備金取崩額△", 0, 1, {}, 10, 20, -10, 1, "準備金取崩額", 10, 20, -10, false, true},
      {"職員人件費／事務職員", 0, 0, {}, 1, 2, -1, 0, "事務職員", 1, 2, -1, false, true},
      {" 　職員／事務", 0, 0, {}, 1, 2, -1, 0, " 　事務", 1, 2, -1, false, true},
      {"収入の部", 5, 1, {}, 9, 9, 0, 0, "消費収入の部合計", 9, 9, 0, false, true},
      {"収入の部", 5, 1, {}, 9, 9, 0, 1, "収入の部合計", 9, 9, 0, false, false},
      {"支出の部", 5, 0, {}, 9, 9, 0, 0, "消費支出の部合計", 9, 9, 0, false, false},
      {"計算行", 9, 0, {}, {}, {}, {}, 0, "計算行", {}, {}, {}, false, false},
      {"見出し", 3, 0, 999, {}, {}, {}, 0, "見出し", {}, {}, {}, false, false},
      {"", 0, 0, {}, 1, 1, 0, 0, "", 1, 1, 0, false, false},
  };
  for (const Case& c : cases) {
    const TBudgetStatementLine line = BudgetStatementLine({StatementText(c.name), c.FlgA, c.FlgC, c.FlgG, c.A, c.B, c.D}, c.kind);
    EXPECT_EQ(line.kamokumei.ToUtf8(), c.kamokumei) << c.name;
    EXPECT_EQ(line.kin1, c.kin1) << c.name;
    EXPECT_EQ(line.kin2, c.kin2) << c.name;
    EXPECT_EQ(line.kin3, c.kin3) << c.name;
    EXPECT_EQ(line.struck, c.struck) << c.name;
    EXPECT_EQ(line.printed, c.printed) << c.name << " kind " << c.kind;
  }
  // Kind 0 puts 消費 before the side title; kind 3 does not.
  EXPECT_EQ(BudgetStatementLine({StatementText("授業料"), 0, 1, {}, 1, 1, 0}, 0).side_title.ToUtf8(), "消費収入の部");
  EXPECT_EQ(BudgetStatementLine({StatementText("人件費"), 0, 0, {}, 1, 1, 0}, 3).side_title.ToUtf8(), "支出の部");
}

TEST(BudgetStatementRowsTest, StoredSpacingAndMarginComeBackWithinBounds) {
  struct Case {
    const char* stored;
    const char* spacing;
    const char* margin;
  };
  // "10" sits on both limits and comes back unchanged: it is neither above the spacing limit nor
  // below the margin limit. "x" is kept as typed, since the fallback values 10 and 20 pass the
  // tests.
  const Case cases[] = {{"5", "5", "20"}, {"25", "5", "25"}, {"10", "10", "10"}, {"x", "x", "x"}, {"11", "5", "11"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ShownRowSpacing(Cp932String(c.stored)).bytes(), c.spacing) << c.stored;
    EXPECT_EQ(ShownLeftMargin(Cp932String(c.stored)).bytes(), c.margin) << c.stored;
  }
}

TEST(BudgetStatementRowsTest, ABoxThatIsNotAWholeNumberStopsThePrintNamingTheBox) {
  EXPECT_EQ(WholeNumberOf(Cp932String("5"), "行間隔"), 5);
  // Each text fails differently: parsing stops at the point in "5.5", the empty text and "a" hold
  // no number, and "-1" parses but is below 0.
  for (const char* text : {"5.5", "", "a", "-1"}) {
    try {
      WholeNumberOf(Cp932String(text), "左余白");
      // Reached only when nothing was thrown.
      ADD_FAILURE() << text;
    } catch (const EBudgetPrintBox& error) {
      EXPECT_NE(std::string(error.what()).find("左余白"), std::string::npos) << text;
    }
  }
}

TEST(BudgetStatementRowsTest, RevisionAmountsTitlesAndColumns) {
  TBudgetRow row;
  row.amounts[kInitialBudget] = 1000000;
  row.amounts[kCorrection1] = 50000;
  // Correction 2 stays empty, so revision 3 starts from 1,000,000 + 50,000 + 0 = 1,050,000 and
  // ends at 1,030,000.
  row.amounts[kCorrection3] = -20000;
  EXPECT_EQ(RevisionAmounts(row, 3), (TRevisionAmounts{1050000, -20000, 1030000}));
  // Revision 1 has no earlier corrections, so kin1 is the initial budget alone.
  EXPECT_EQ(RevisionAmounts(row, 1), (TRevisionAmounts{1000000, 50000, 1050000}));
  EXPECT_EQ(RevisedBudgetTitle(2, 1).ToUtf8(), "第２回資金収支補正予算書");
  EXPECT_EQ(RevisedBudgetTitle(1, 0).ToUtf8(), "第１回消費収支補正予算書");
  // The third left edge is the account width plus two amount widths: 6.0 + 2 × 2.5 = 11.0, and 6.5
  // + 2 × 3.5 = 13.5.
  const TRevisedColumns with_notes = RevisedColumns(true), without = RevisedColumns(false);
  EXPECT_EQ(with_notes.account_width, 6.0);
  EXPECT_EQ(with_notes.amount_width, 2.5);
  EXPECT_EQ(with_notes.amount_left[2], 11.0);
  EXPECT_TRUE(with_notes.notes);
  EXPECT_EQ(without.account_width, 6.5);
  EXPECT_EQ(without.amount_width, 3.5);
  EXPECT_EQ(without.amount_left[2], 13.5);
  EXPECT_FALSE(without.notes);
}

}  // namespace
}  // namespace app
