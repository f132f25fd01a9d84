// The template dialog's list typed into as a person does, in the mode that
// stores the voucher being corrected: a number or a name is stored once
// whichever way its cell is left (Enter, Tab, a click on another cell, the
// dialog's close), a text the list cannot take is refused with its reason
// and stays to be mended, and Enter goes from the number to the name and
// from the name to the next row's number.

#include "app/journal/learning/template_view.h"

#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/testing/input_driver_view.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using TRows = std::vector<std::vector<std::string>>;

class TemplateListTest : public testing::MastersFolderTest {
 protected:
  TemplateListTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    Write(book);
    Program().ChooseDepartment(3, Cp932String::FromUtf8("高校"));
    // Templates 5 "給与" with a line and 8 without a name.
    templates_.FormActivate(false);
    templates_.AppendHead(5, Cp932String::FromUtf8("給与"));
    templates_.AppendHead(8, Cp932String());
    TDenpyou3& line = state_.VoucherBuffer[0];
    line.Lcode = Cp932String("50100");
    line.Rcode = Cp932String("10110");
    line.Lkingaku = line.Rkingaku = Cp932String("1000");
    templates_.SetCurrent(0);
    templates_.RegisterClick();
  }

  static TRows Heads() { return Rows("WWW", "Select ID, Name From DMemH Order By ID"); }

  TEntryScreenState state_;
  TemplateModel templates_{Program(), state_};
};

enum class THeadLeaveBy { Enter, Tab, Click, Close };

struct TTypedHead {
  const char* name;
  int row, column;
  const char* text;
  const char* refusal;  // the message of a text refused, else ""
  TRows stored;
};

const TTypedHead kTypedHeads[] = {
    {"NewName", 1, 1, "光熱費", "", {{"5", "給与"}, {"8", "光熱費"}}},
    {"ChangedName", 0, 1, "賞与", "", {{"5", "賞与"}, {"8", ""}}},
    {"NameTooLong", 0, 1, "あいうえおかきくけこさ", "名称は半角20文字（全角10文字）以内で入力してください。",
     {{"5", "給与"}, {"8", ""}}},
    {"ChangedNumber", 0, 0, "6", "", {{"6", "給与"}, {"8", ""}}},
    {"NegativeNumber", 0, 0, "-6", "登録ｺｰﾄﾞは1以上の数字で入力してください。", {{"5", "給与"}, {"8", ""}}},
    {"NotANumber", 0, 0, "六", "登録ｺｰﾄﾞは1以上の数字で入力してください。", {{"5", "給与"}, {"8", ""}}},
    {"NumberTaken", 0, 0, "8", "登録ｺｰﾄﾞ8は既に使われています。", {{"5", "給与"}, {"8", ""}}},
};

class TemplateTypingTest : public TemplateListTest,
                           public ::testing::WithParamInterface<std::tuple<THeadLeaveBy, TTypedHead>> {};

TEST_P(TemplateTypingTest, StoresTheTypedHeadOnceOrRefusesIt) {
  const auto& [by, typed] = GetParam();
  const bool refused = *typed.refusal != 0;
  TShiwakeMem3 dialog(templates_, false);
  testing::TInputDriver input(dialog);
  QTableWidget& grid = *dialog.DBGrid1();
  input.ClickCell(grid, typed.row, typed.column);
  ASSERT_TRUE(testing::GridEditorOpen(grid));
  input.Type(typed.text);
  switch (by) {
    case THeadLeaveBy::Enter: input.Enter(); break;
    case THeadLeaveBy::Tab: input.Tab(); break;
    case THeadLeaveBy::Click: input.ClickCell(grid, typed.row == 0 ? 1 : 0, 1); break;
    case THeadLeaveBy::Close: EXPECT_EQ(input.Close(), !refused); break;
  }
  if (refused) {
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{typed.refusal});
    ASSERT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
    input.Escape();
  } else {
    EXPECT_TRUE(boxes_.texts().empty());
    if (by == THeadLeaveBy::Click) {
      EXPECT_TRUE(testing::GridEditorOpen(grid)) << "a click starts editing the cell clicked";
    }
  }
  if (by != THeadLeaveBy::Close || refused) {
    EXPECT_TRUE(input.Close());
  }
  EXPECT_EQ(Heads(), typed.stored);
  // A template's lines go with its number.
  EXPECT_EQ(Rows("WWW", "Select SNo, Lcode From DMem"), (TRows{{typed.stored[0][0], "50100"}}));
}

std::string TypedHeadCaseName(const ::testing::TestParamInfo<TemplateTypingTest::ParamType>& info) {
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(ways[static_cast<int>(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, TemplateTypingTest,
                         ::testing::Combine(::testing::Values(THeadLeaveBy::Enter, THeadLeaveBy::Tab, THeadLeaveBy::Click,
                                                              THeadLeaveBy::Close),
                                            ::testing::ValuesIn(kTypedHeads)),
                         TypedHeadCaseName);

TEST_F(TemplateListTest, EnterGoesFromTheNumberToTheNameAndOnToTheNextRow) {
  TShiwakeMem3 dialog(templates_, false);
  dialog.resize(1024, 768);
  testing::TInputDriver input(dialog);
  QTableWidget& grid = *dialog.DBGrid1();
  input.ClickCell(grid, 0, 0);
  input.Type("6");
  input.Enter();
  EXPECT_EQ(std::pair(grid.currentRow(), grid.currentColumn()), std::pair(0, 1));
  input.Type("賞与");
  input.Enter();
  EXPECT_EQ(std::pair(grid.currentRow(), grid.currentColumn()), std::pair(1, 0));
  EXPECT_EQ(Heads(), (TRows{{"6", "賞与"}, {"8", ""}}));
  platform::testing::SaveScreenshot(dialog, "templates_typed.png");
  EXPECT_TRUE(input.Close());
}

TEST_F(TemplateListTest, TheListTakesNoTypingWhenChoosingATemplate) {
  TShiwakeMem3 dialog(templates_, true);
  testing::TInputDriver input(dialog);
  QTableWidget& grid = *dialog.DBGrid1();
  input.ClickCell(grid, 0, 1);
  input.Type("x");
  EXPECT_FALSE(testing::GridEditorOpen(grid));
  EXPECT_TRUE(input.Close());
  EXPECT_EQ(Heads(), (TRows{{"5", "給与"}, {"8", ""}}));
}

// 削除 asks before a template goes with its lines: Cancel keeps it, OK
// deletes the header and its lines.
TEST_F(TemplateListTest, DeletingATemplateAsksFirst) {
  TShiwakeMem3 dialog(templates_, false);
  dialog.resize(1024, 768);
  testing::TInputDriver input(dialog);
  QTableWidget& grid = *dialog.DBGrid1();
  input.ClickCell(grid, 0, 0);
  input.Escape();
  boxes_.Answer(platform::mrCancel);
  input.ClickButton("DBNavigatorDelete");
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"レコードを削除しますか？"});
  EXPECT_EQ(Heads(), (TRows{{"5", "給与"}, {"8", ""}}));
  EXPECT_EQ(Rows("WWW", "Select SNo, Lcode From DMem"), (TRows{{"5", "50100"}}));
  boxes_.Answer(platform::mrOk);
  input.ClickButton("DBNavigatorDelete");
  EXPECT_EQ(Heads(), (TRows{{"8", ""}}));
  EXPECT_TRUE(Rows("WWW", "Select SNo, Lcode From DMem").empty());
  EXPECT_TRUE(input.Close());
}

}  // namespace
}  // namespace app
