#include "app/controls/account_list_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controls/testing/work_books.h"
#include "platform/data/field.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;
using platform::TModalResult;

class AccountListModelTest : public testing::WorkBooksTest {
 protected:
  // The chart codes are spaced so that a partial code has one clear landing place: "5" stands on
  // 5010, "51" on 5110 and "52" on 5230. The credit rows share one code1 and differ in code2, so
  // reading the wrong code field would give 5110 for each of them.
  AccountListModelTest() {
    AddRows("WWW", "kamoku",
            {{{"code", "1110"}, {"科目名", "現金"}},
             {{"code", "5010"}, {"科目名", "人件費"}},
             {{"code", "5110"}, {"科目名", "教員人件費"}},
             {{"code", "5230"}, {"科目名", "消耗品費"}}});
    AddRows("WWW", "WKTBL0",
            {{{"renNo", "1"}, {"code1", "5110"}}, {{"renNo", "2"}, {"code1", "1110"}}, {{"renNo", "3"}, {"code1", "5230"}}});
    AddRows("WWW", "WKTBL1",
            {{{"code1", "5110"}, {"renNo", "1"}, {"code2", "1110"}},
             {{"code1", "5110"}, {"renNo", "2"}, {"code2", "5230"}}});
  }

  // The picker stands where the list put it; the scripted picker records
  // that code and may move on before it closes.
  void ScriptPicker(TAccountPicker& picker, int moves) {
    // The script holds the picker by reference and runs only when the screen is shown, so the
    // picker has to live until then. Each case scripts its own new picker.
    screens_.OnShow(kAccountPickerScreen, [this, &picker, moves] {
      picker_shown_at_.push_back(picker.Table1().FieldByName("code")->AsString().ToUtf8());
      for (int i = 0; i < moves; ++i) picker.Table1().Next();
      // TAccountPicker::Show does not look at this result; the row the table is left on decides
      // the account.
      return platform::mrOk;
    });
  }

  // Reads the pair of fields that belongs to the side, so a pick stored on the other side shows up
  // as a wrong result.
  std::pair<std::string, std::string> Pick(TAccountListSide side) const {
    const TAccountPick& pick = program_->Pick();
    return side == TAccountListSide::Debit ? std::pair{pick.PickCode.ToUtf8(), pick.PickName.ToUtf8()}
                                           : std::pair{pick.PickCode2.ToUtf8(), pick.PickName2.ToUtf8()};
  }

  platform::testing::ScriptedModalScreens screens_;
  platform::testing::ScriptedMessageBoxes boxes_;
  std::vector<std::string> picker_shown_at_;
};

// Runs each way out of the list on a fresh model and checks three things: the close request, the
// stored pick and whether, and on which code, the picker was opened.
TEST_F(AccountListModelTest, KeysAndButtonsReturnThePick) {
  struct Case {
    const char* what;
    TAccountListSide side;
    int row;             // the list's current row, from 0
    std::string keys;    // typed into the grid; "list" presses 科目一覧, "cancel" the cancel button
    int picker_moves;    // how far the user moves in the picker
    std::string picker_at;  // where the picker was opened ("" not opened)
    std::string code, name;
  };
  // In the first case the current row is 5110 as well, so only picker_at shows that the digits
  // went through the picker. In the second, "5" opens it on 5010 and one move ends on 5110.
  const Case cases[] = {
      {"5, 1, Enter", TAccountListSide::Debit, 0, "51\r", 0, "5110", "5110", "教員人件費"},
      {"5, Enter, moved in the picker", TAccountListSide::Debit, 0, "5\r", 1, "5010", "5110", "教員人件費"},
      {"letters are ignored", TAccountListSide::Debit, 0, "x5y\r", 0, "5010", "5010", "人件費"},
      {"Enter on a row", TAccountListSide::Debit, 1, "\r", 0, "", "1110", "現金"},
      {"Escape", TAccountListSide::Debit, 1, "\x1b", 0, "", "", ""},
      {"list button", TAccountListSide::Debit, 2, "list", 0, "5230", "5230", "消耗品費"},
      {"cancel", TAccountListSide::Debit, 0, "cancel", 0, "", "", ""},
      {"credit: Enter on a row", TAccountListSide::Credit, 1, "\r", 0, "", "5230", "消耗品費"},
      {"credit: 5, 2, Enter", TAccountListSide::Credit, 0, "52\r", 0, "5230", "5230", "消耗品費"},
      {"credit: Escape", TAccountListSide::Credit, 0, "\x1b", 0, "", "", ""},
      {"credit: cancel clears the pick", TAccountListSide::Credit, 0, "cancel", 0, "", "", ""},
  };
  for (const Case& c : cases) {
    // A pick left from before, which only a new pick or a cancel replaces.
    program_->PickAccount(Cp932String("9999"), Cp932String::FromUtf8("前の科目"));
    // 9999 is not in the chart, so a pick that was neither replaced nor cleared cannot pass for an
    // expected one.
    program_->PickAccount2(Cp932String("9999"), Cp932String::FromUtf8("前の科目"));
    picker_shown_at_.clear();
    TAccountPicker picker;
    ScriptPicker(picker, c.picker_moves);
    TAccountListModel list(*program_, picker, c.side);
    list.Open();
    list.FormActivate();
    list.Table1().First();
    // Rows count from 0 after First(): in the debit list 1 is the row with 1110 and 2 the one with
    // 5230.
    list.Table1().MoveBy(c.row);
    if (c.keys == "list") {
      list.BitBtn3Click(nullptr);
    } else if (c.keys == "cancel") {
      list.BitBtn2Click();
    } else {
      for (char key : c.keys) list.DBGrid1KeyPress(key, nullptr);
    }
    EXPECT_TRUE(list.CloseRequested()) << c.what;
    EXPECT_EQ(Pick(c.side), (std::pair<std::string, std::string>{c.code, c.name})) << c.what;
    // An empty picker_at demands that the picker was not shown at all, and a code demands exactly
    // one showing.
    EXPECT_EQ(picker_shown_at_, c.picker_at.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.picker_at})
        << c.what;
  }
}

// The second FormActivate() plays the list being shown again: a digit left from the first showing
// must not become part of the next code.
TEST_F(AccountListModelTest, ActivationClearsTheTypedDigitsAndSetsTheLegend) {
  TAccountPicker picker;
  TAccountListModel list(*program_, picker, TAccountListSide::Debit);
  list.Open();
  list.FormActivate();
  list.DBGrid1KeyPress('5', nullptr);
  EXPECT_EQ(list.TypedDigits(), "5");
  EXPECT_FALSE(list.CloseRequested());
  list.FormActivate();
  EXPECT_EQ(list.TypedDigits(), "");
  // This is the legend for ChartKind 5, so the test relies on the fixture's program having that
  // kind.
  EXPECT_EQ(list.Legend().ToUtf8(), "資産科目＝１　負債科目＝２\r支出科目＝５　収入科目＝７");
  EXPECT_EQ(list.Caption().ToUtf8(), "借方科目の自動学習テーブル");
  EXPECT_EQ(list.Table1().FieldByName("kamokumei")->DisplayLabel(), Cp932String::FromUtf8("貸方科目名").bytes());
}

// Fills an emptied list through Insert and Post, the way that fires BeforeInsert, and compares the
// row count with the side's limit.
TEST_F(AccountListModelTest, TheDebitListNeverHoldsMoreThan21RowsTheCreditListGrows) {
  struct Case {
    TAccountListSide side;
    int inserts;
    int expected_rows;
  };
  // 21 insertions just fill the debit list, the 22nd pushes one row out, and 25 credit rows all
  // stay.
  const Case cases[] = {{TAccountListSide::Debit, 22, 21}, {TAccountListSide::Debit, 21, 21},
                        {TAccountListSide::Credit, 25, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side == TAccountListSide::Debit ? "debit" : "credit");
    TAccountPicker picker;
    TAccountListModel list(*program_, picker, c.side);
    list.Open();
    // Empty the list first: the fixture's rows are not counted here.
    while (!list.Table1().IsEmpty()) list.Table1().Delete();
    for (int i = 1; i <= c.inserts; ++i) {
      list.Table1().Insert();
      list.Table1().FieldByName("renNo")->SetAsInteger(i);
      // Credit rows carry both codes, as the fixture's do; CodeField() below fills only code2 for
      // them.
      if (c.side == TAccountListSide::Credit) list.Table1().FieldByName("code1")->SetAsString(Cp932String("5110"));
      list.Table1().FieldByName(list.CodeField())->SetAsString(Cp932String("1110"));
      list.Table1().Post();
    }
    EXPECT_EQ(list.Table1().RecordCount(), c.expected_rows);
    if (c.inserts == 22) {
      // The last row before the 22nd insertion gave way to it.
      list.Table1().Last();
      EXPECT_EQ(list.Table1().FieldByName("renNo")->AsInteger(), 22);
      list.Table1().Prior();
      // Row 21 was deleted to make room, so the numbers run 1 to 20 and then 22; inserting does
      // not renumber.
      EXPECT_EQ(list.Table1().FieldByName("renNo")->AsInteger(), 20);
    }
  }
}

// Five rows lose their second one. The numbers 1, 3, 4, 5 that remain have to become 1 to 4 with
// the codes still in the same order.
TEST_F(AccountListModelTest, DeletingARowNumbersTheRestInTableOrder) {
  // 1110 now appears twice, at 2 and 5, so the test also shows that only the current row goes and
  // not its namesake.
  AddRows("WWW", "WKTBL0", {{{"renNo", "4"}, {"code1", "5010"}}, {{"renNo", "5"}, {"code1", "1110"}}});
  TAccountPicker picker;
  TAccountListModel list(*program_, picker, TAccountListSide::Debit);
  list.Open();
  list.Table1().First();
  list.Table1().Next();  // the second of five: 1110
  list.Button1Click();
  // The list lets go of the table before Column() reads the stored rows.
  list.Table1().Close();
  EXPECT_EQ(Column("WWW", "WKTBL0", "renNo"), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(Column("WWW", "WKTBL0", "code1"), (std::vector<std::string>{"5110", "5230", "5010", "1110"}));
  EXPECT_TRUE(boxes_.texts().empty());
}

// Delete() on an empty table raises a database error. Button1Click has to catch it, show it in one
// box and leave the table in browse state.
TEST_F(AccountListModelTest, DeletingFromAnEmptyListSaysSoAndChangesNothing) {
  TAccountPicker picker;
  TAccountListModel list(*program_, picker, TAccountListSide::Debit);
  list.Open();
  while (!list.Table1().IsEmpty()) list.Table1().Delete();
  list.Button1Click();
  ASSERT_EQ(boxes_.texts().size(), 1u);
  // Only the part about the empty dataset is compared, so the rest of the message may change
  // freely.
  EXPECT_NE(boxes_.texts()[0].find("データセットが空"), std::string::npos) << boxes_.texts()[0];
  EXPECT_EQ(list.Table1().State(), platform::dsBrowse);
}

}  // namespace
}  // namespace app
