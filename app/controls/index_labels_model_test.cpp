/*
 * Exercises the label model in two ways: the statement text it builds from given boxes, and a
 * whole run over a small chart of accounts in a work folder. A recording printer takes the place
 * of the preview, so that a run can be read back as the names and the sheet it was handed.
 * Scripted message boxes collect what the refusals say. The names reach the printer without their
 * blanks, while the chart on file must keep them.
 */
#include "app/controls/index_labels_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controls/testing/work_books.h"
#include "platform/data/field.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// Keeps the names it was asked to print and the sheet.
class RecordingLabelPrinter : public TIndexLabelPrinter {
 public:
  // Rewinds with First() and clears names, so one printer can serve several runs: names and sheet
  // hold the last run, while runs counts up over all of them.
  void PrintLabels(platform::TDataSet& rows, TIndexSheet sheet) override {
    ++runs;
    this->sheet = sheet;
    names.clear();
    for (rows.First(); !rows.Eof(); rows.Next())
      names.push_back(rows.FieldByName(Cp932String::FromUtf8("科目名").bytes())->AsString().ToUtf8());
  }
  int runs = 0;
  TIndexSheet sheet = TIndexSheet::KpcT691bR;
  std::vector<std::string> names;
};

TEST(IndexLabelsStatementTest, TheBoxesAndTheChartGiveTheStatement) {
  struct Case {
    const char* what;
    int chart;
    // Both arrays follow the order of the model's members: levels run from FlgA=3 down to FlgA=0.
    bool levels[4];   // 大, 中, 小の計, 入力
    bool classes[4];  // 資産, 負債, 収入, 支出
    bool used_only;
    std::string statement;
  };
  // Chart 0 reads kamoku without FlgG 101 to 299, by code; chart 1 reads kamoku2 with FlgG 500 to
  // 510 alone, by SNo. Each ticked box adds one fragment joined by "or": levels {false, true,
  // false, true} give "FlgA=2  or FlgA=0". The spacing is part of the comparison, so a changed
  // blank in a fragment fails here.
  const Case cases[] = {
      {"the defaults", 0, {false, false, false, true}, {true, true, true, true}, true,
       " Select * from kamoku Where Not (FlgG>100 and FlgG<300) and  ( FlgA=0 ) and ( (FlgB=1 and FlgC=0) or "
       "(FlgB=1 and FlgC=1) or (FlgB=2 and FlgC=1) or (FlgB=2 and FlgC=0)) and (借方<>0 or 貸方<>0 or 残高合計<>0) "
       "Order By code "},
      {"all levels, every account", 0, {true, true, true, true}, {false, false, false, true}, false,
       " Select * from kamoku Where Not (FlgG>100 and FlgG<300) and  ( FlgA=3  or FlgA=2  or FlgA=1  or FlgA=0 ) "
       "and ( (FlgB=2 and FlgC=0)) Order By code "},
      {"the fund chart without assets and liabilities", 1, {false, true, false, true}, {false, false, true, true},
       true,
       " Select * from kamoku2 Where Not (FlgG<500 or FlgG>510) and ( FlgA=2  or FlgA=0 ) and ( (FlgB=2 and FlgC=1) "
       "or (FlgB=2 and FlgC=0)) and (借方<>0 or 貸方<>0 or 残高合計<>0) Order By SNo "},
      {"one level, one class", 1, {true, false, false, false}, {false, true, false, false}, false,
       " Select * from kamoku2 Where Not (FlgG<500 or FlgG>510) and ( FlgA=3 ) and ( (FlgB=1 and FlgC=1)) Order By "
       "SNo "},
  };
  for (const Case& c : cases) {
    TIndexModel model;
    model.ChartChoice = c.chart;
    model.LargeAccounts = c.levels[0];
    model.MiddleAccounts = c.levels[1];
    model.SubtotalAccounts = c.levels[2];
    model.InputAccounts = c.levels[3];
    model.AssetAccounts = c.classes[0];
    model.LiabilityAccounts = c.classes[1];
    model.ReceiptAccounts = c.classes[2];
    model.PaymentAccounts = c.classes[3];
    model.UsedAccountsOnly = c.used_only;
    // An assertion and not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(model.Statement()) << c.what;
    // The statement holds CP932 bytes; it is turned into UTF-8 to match the literals of this
    // source.
    EXPECT_EQ(Cp932String(*model.Statement()).ToUtf8(), c.statement) << c.what;
  }
}

// A chart of seven accounts, each row there to pass or fail one condition of the statement.
class IndexLabelsModelTest : public testing::WorkBooksTest {
 protected:
  IndexLabelsModelTest() {
    // code, name, FlgA, FlgB, FlgC, FlgG, debit, credit, closing balance
    AddRows("WWW", "kamoku",
            {Account("1000", "資　産 の 部", 3, 1, 0, 0, "0", "0", "500"),
             Account("1110", "現　金", 0, 1, 0, 0, "100", "0", "100"),
             Account("1120", "小 口 現 金", 0, 1, 0, 0, "0", "0", "0"),
             Account("2110", "未払金", 0, 1, 1, 0, "0", "30", "-30"),
             Account("4100", "授業料", 0, 2, 1, 0, "0", "900", "900"),
             Account("5110", "教員人件費", 0, 2, 0, 0, "40", "0", "40"),
             Account("5900", "差額", 0, 2, 0, 150, "1", "0", "1")});
  }

  static testing::TextRow Account(const char* code, const char* name, int a, int b, int c, int g, const char* debit,
                                  const char* credit, const char* balance) {
    return {{"code", code},           {"科目名", name},  {"FlgA", std::to_string(a)}, {"FlgB", std::to_string(b)},
            {"FlgC", std::to_string(c)}, {"FlgG", std::to_string(g)}, {"借方", debit}, {"貸方", credit},
            {"残高合計", balance}};
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  RecordingLabelPrinter printer_;
};

TEST_F(IndexLabelsModelTest, UsedAccountsOnlyLeavesOutAccountsWithoutMovementsOrBalance) {
  struct Case {
    bool used_only;
    std::vector<std::string> names;
  };
  // The two lists differ by 1120 alone: its debit, credit and balance are all 0. 2110 stays in
  // both, since a balance of -30 is also <>0.
  const Case cases[] = {{true, {"現金", "未払金", "授業料", "教員人件費"}},
                        {false, {"現金", "小口現金", "未払金", "授業料", "教員人件費"}}};
  for (const Case& c : cases) {
    TIndexModel model;
    model.UsedAccountsOnly = c.used_only;
    model.Sheet = TIndexSheet::LbpT691bR;
    EXPECT_TRUE(model.Button2Click(printer_));
    EXPECT_EQ(printer_.names, c.names);
    EXPECT_EQ(printer_.sheet, TIndexSheet::LbpT691bR);
    // The run must leave the query closed, also after a successful print.
    EXPECT_FALSE(model.Query1().Active());
  }
  // The blanks went only from the printed copy: the chart keeps its names.
  EXPECT_EQ(Column("WWW", "kamoku", "科目名")[1], "現　金");
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(IndexLabelsModelTest, NoLevelNoClassOrABadFontBoxIsRefusedBeforeAnyStatementRuns) {
  struct Case {
    const char* what;
    bool no_level, no_class;
    const char* font;
    std::string message;
  };
  // With neither a level nor a class ticked the level message comes, alone, so the levels are
  // checked first.
  const Case cases[] = {
      {"no level", true, false, "8", NoLevelChosenMessage().ToUtf8()},
      {"no class", false, true, "8", NoClassChosenMessage().ToUtf8()},
      {"neither", true, true, "8", NoLevelChosenMessage().ToUtf8()},
      {"font box not a number", false, false, "8pt", "フォント数「8pt」は数値として読めません。半角の数字で入力してください。"},
      {"font box empty", false, false, "", "フォント数「」は数値として読めません。半角の数字で入力してください。"},
  };
  for (const Case& c : cases) {
    // A new recorder for each case, so that texts() holds the message of that case and nothing
    // earlier.
    platform::testing::ScriptedMessageBoxes boxes;
    TIndexModel model;
    // Unticking this one box leaves no level, as the other three start unticked.
    if (c.no_level) model.InputAccounts = false;
    if (c.no_class) model.AssetAccounts = model.LiabilityAccounts = model.ReceiptAccounts = model.PaymentAccounts = false;
    model.FontCount = Cp932String(c.font);
    EXPECT_FALSE(model.Button2Click(printer_)) << c.what;
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message}) << c.what;
    // An empty SQL list shows that the refusal came before the statement was set, not merely
    // before it ran.
    EXPECT_EQ(model.Query1().SQL().Count(), 0) << c.what << ": no statement was set";
    EXPECT_EQ(printer_.runs, 0) << c.what;
  }
  // The input level is still ticked here, so the missing classes alone must yield no statement.
  TIndexModel model;
  model.PaymentAccounts = model.ReceiptAccounts = model.LiabilityAccounts = model.AssetAccounts = false;
  EXPECT_FALSE(model.Statement());
}

}  // namespace
}  // namespace app
