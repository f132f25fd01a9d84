// The template dialog without widgets on fresh folders: templates stored
// from the voucher lines and copied back, per department and in whole.

#include "app/journal/learning/template_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using TRows = std::vector<std::vector<std::string>>;
using testing::RunSql;

// Runs TemplateModel against the real DMemH and DMem tables of a work folder set up for each test,
// with no dialog shown. A test fills voucher lines in state_, drives the model as the dialog's
// buttons would, then compares the rows read back by SQL, the voucher buffer or the message texts
// with what it expects. FormActivate comes first in each test, since it reads the list of headers.
// AppendHead makes the new header the current one, so a RegisterClick right after it stores under
// that number.
class TemplateModelTest : public testing::MastersFolderTest {
 protected:
  // Department 3 is the chosen one, so the numbers that move do so into 30000 to 39999.
  TemplateModelTest() {
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    Write(book);
    Program().ChooseDepartment(3, Cp932String::FromUtf8("高校"));
  }

  // Debit and credit get the same amount, and the flags get values other than empty or zero, so
  // that one lost on the way through the tables shows up in the comparison.
  void Fill(int index, const char* debit, const char* amount, const char* text) {
    TDenpyou3& line = state_.VoucherBuffer[index];
    line.Lcode = Cp932String(debit);
    line.Rcode = Cp932String("10110");
    line.Lkingaku = line.Rkingaku = Cp932String(amount);
    line.tekiyou1 = Cp932String::FromUtf8(text);
    line.Lkamoku = Cp932String::FromUtf8("科目");
    line.flgT = Cp932String("3");
    line.LflgS = Cp932String("2");
    line.flgU = 1;
  }

  // The 20 lines as "debit/amount/text", "-" for an empty line.
  std::string Buffer() const {
    // A line counts as empty only when code, amount and text are all empty: a leftover code "X"
    // reads "X//", not "-".
    std::string grid;
    for (int i = 0; i < kVoucherLineCount; ++i) {
      const TDenpyou3& line = state_.VoucherBuffer[i];
      std::string cell = line.Lcode.bytes() + "/" + line.Lkingaku.bytes() + "/" + line.tekiyou1.ToUtf8();
      grid += (i ? "|" : "") + (cell == "//" ? std::string("-") : cell);
    }
    return grid;
  }

  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const TTemplateHead& head : model_.Heads()) ids.push_back(head.ID);
    return ids;
  }

  // Sub_No is the voucher line counted from 1, so what Fill(4, ...) stored comes back under "5".
  static TRows Lines(int id) {
    return Rows("WWW", "Select Sub_No, Lcode, Lkingaku, LflgS, FlgT, FlgU From DMem Where SNo=" + std::to_string(id) +
                           " Order By Sub_No");
  }

  // Declared before model_, which keeps a reference to it: it is built first and destroyed last.
  TEntryScreenState state_;
  TemplateModel model_{Program(), state_};
};

std::string Rest(int from) {
  std::string text;
  for (int i = from; i < kVoucherLineCount; ++i) text += "|-";
  return text;
}

TEST_F(TemplateModelTest, MissingTablesAreMadeWithTheTemporaryTemplate) {
  DeleteTable("WWW", "DMem");
  DeleteTable("WWW", "DMemH");
  model_.FormActivate(false);
  ASSERT_EQ(model_.Heads().size(), 1u);
  EXPECT_EQ(model_.Heads()[0], (TTemplateHead{1, Cp932String::FromUtf8("一時記憶")}));
  EXPECT_TRUE(TableExists("WWW", "DMem"));
}

TEST_F(TemplateModelTest, StoredLinesComeBackClosedUpWithOrWithoutAmounts) {
  struct Case {
    const char* name;
    int copy_choice;
    std::string buffer;
  } cases[] = {
      {"with amounts", 0, "50100/100/一|50210/200/二|50100/500/五" + Rest(3)},
      {"amounts left empty", 1, "50100//一|50210//二|50100//五" + Rest(3)},
  };
  model_.FormActivate(false);
  ASSERT_TRUE(model_.AppendHead(7, Cp932String::FromUtf8("給与")));
  Fill(0, "50100", "100", "一");
  Fill(1, "50210", "200", "二");
  Fill(4, "50100", "500", "五");
  // A line with a text but neither code nor amount is not stored, so number 3 is absent from the
  // rows below.
  state_.VoucherBuffer[2].tekiyou1 = Cp932String::FromUtf8("金額のない行");
  model_.RegisterClick();
  EXPECT_EQ(Program().Pick().TemplateResult, 1);
  EXPECT_EQ(Lines(7), (TRows{{"1", "50100", "100", "2", "3", "1"},
                             {"2", "50210", "200", "2", "3", "1"},
                             {"5", "50100", "500", "2", "3", "1"}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_.VoucherBuffer = {};
    // Every line holds an old code beforehand, so a line that the copy failed to clear would read
    // "X//" where "-" is expected.
    for (int i = 0; i < kVoucherLineCount; ++i) state_.VoucherBuffer[i].Lcode = Cp932String("X");
    model_.FormActivate(true);
    model_.RadioGroup2Click(c.copy_choice);
    model_.SetCurrent(0);
    ASSERT_EQ(model_.Heads()[0].ID, 7);
    model_.SelectClick();
    EXPECT_EQ(Buffer(), c.buffer);
    EXPECT_EQ(state_.VoucherBuffer[0].LflgS.bytes(), "2");
    EXPECT_EQ(state_.VoucherBuffer[0].flgT.bytes(), "3");
    EXPECT_EQ(state_.VoucherBuffer[0].flgU, 1);
    // Lines() does not select the account name, so this is where its return is checked.
    EXPECT_EQ(state_.VoucherBuffer[0].Lkamoku.ToUtf8(), "科目");
  }
}

// Amounts are stored as plain numbers: "-1,500" loses its comma, and "△200" becomes -200.
TEST_F(TemplateModelTest, AmountsAreRegisteredAsTheyReadAndOneThatDoesNotIsRefused) {
  model_.FormActivate(false);
  ASSERT_TRUE(model_.AppendHead(7, Cp932String::FromUtf8("返金")));
  Fill(0, "50100", "-1,500", "");
  Fill(1, "50210", "", "");
  // Fill takes the amount's bytes as they stand, which does for ASCII only; the triangle has to be
  // converted from UTF-8.
  state_.VoucherBuffer[1].Lkingaku = state_.VoucherBuffer[1].Rkingaku = Cp932String::FromUtf8("△200");
  model_.RegisterClick();
  const TRows registered{{"1", "50100", "-1500", "2", "3", "1"}, {"2", "50210", "-200", "2", "3", "1"}};
  EXPECT_EQ(Lines(7), registered);

  Fill(2, "50100", "12a", "");
  model_.RegisterClick();
  // The message counts lines from 1, so index 2 is number 3.
  EXPECT_EQ(boxes_.texts(),
            std::vector<std::string>{"番号【3】の借方金額「12a」は金額として読めませんので、雛型登録は出来ません。"});
  // One unreadable amount refuses the whole voucher, and the lines stored before stay as they
  // were.
  EXPECT_EQ(Lines(7), registered);
}

TEST_F(TemplateModelTest, RegisteringAgainReplacesEveryLine) {
  model_.FormActivate(false);
  ASSERT_TRUE(model_.AppendHead(5, Cp932String("a")));
  Fill(0, "50100", "100", "");
  Fill(3, "50100", "400", "");
  model_.RegisterClick();
  state_.VoucherBuffer = {};
  Fill(1, "50210", "9", "");
  model_.RegisterClick();
  EXPECT_EQ(Lines(5), (TRows{{"2", "50210", "9", "2", "3", "1"}}));
}

// The cases share one model and one folder, so the templates pile up from case to case, and the
// last check sees all three.
TEST_F(TemplateModelTest, NumbersBelowTheRangeMoveIntoTheShownDepartments) {
  struct Case {
    const char* name;
    int filter;
    int typed;
    int stored;
    bool listed;
  } cases[] = {
      {"per department moves 12 to 30012", 1, 12, 30012, true},
      {"per department keeps 40001, outside the list", 1, 40001, 40001, false},
      {"whole list keeps 13", 0, 13, 13, true},
  };
  model_.FormActivate(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model_.RadioGroup1Click(c.filter);
    ASSERT_TRUE(model_.AppendHead(c.typed, Cp932String("t")));
    // Asked of the table, because a number such as 40001 is stored although the department's list
    // does not show it.
    EXPECT_EQ(Rows("WWW", "Select ID From DMemH Where ID=" + std::to_string(c.stored)).size(), 1u);
    const std::vector<int> ids = Ids();
    EXPECT_EQ(std::find(ids.begin(), ids.end(), c.stored) != ids.end(), c.listed);
  }
  model_.RadioGroup1Click(1);
  // Of the stored 30012, 40001 and 13, only the first lies in department 3's range.
  EXPECT_EQ(Ids(), std::vector<int>{30012});
}

TEST_F(TemplateModelTest, DuplicateNumbersAreRefusedAndDeletingAHeaderTakesItsLines) {
  model_.FormActivate(false);
  ASSERT_TRUE(model_.AppendHead(8, Cp932String("a")));
  {
    // This recorder ends with the block, before the next one is made, so the refusal does not mix
    // with the delete question.
    platform::testing::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(model_.AppendHead(8, Cp932String("b")));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"登録ｺｰﾄﾞ8は既に使われています。"});
  }
  Fill(0, "50100", "100", "");
  model_.RegisterClick();
  platform::testing::ScriptedMessageBoxes boxes;
  // The answer has to be queued before DeleteHead asks its question; OK lets the deletion go on.
  boxes.Answer(platform::mrOk);
  model_.DeleteHead();
  EXPECT_TRUE(Lines(8).empty());
  EXPECT_TRUE(Rows("WWW", "Select ID From DMemH Where ID=8").empty());
}

TEST_F(TemplateModelTest, ATypedNumberMovesTheTemplateWithItsLinesOrIsRefused) {
  struct Case {
    const char* name;
    int filter;
    const char* typed;
    const char* refusal;  // "" when stored
    int stored;
  } cases[] = {
      {"per department moves 12 to 30012", 1, "12", "", 30012},
      {"whole list keeps 13", 0, "13", "", 13},
      {"full-width digits", 0, "１４", "", 14},
      {"a number taken", 0, "9", "登録ｺｰﾄﾞ9は既に使われています。", 30007},
      {"zero", 0, "0", "登録ｺｰﾄﾞは1以上の数字で入力してください。", 30007},
      {"negative", 0, "-3", "登録ｺｰﾄﾞは1以上の数字で入力してください。", 30007},
      {"not a number", 0, "七", "登録ｺｰﾄﾞは1以上の数字で入力してください。", 30007},
      {"empty", 0, "", "登録ｺｰﾄﾞは1以上の数字で入力してください。", 30007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::ScriptedMessageBoxes boxes;
    // Every case starts from empty tables. The rows are deleted behind the model's back, so
    // FormActivate has to read the list again.
    RunSql("WWW", "Delete From DMemH");
    RunSql("WWW", "Delete From DMem");
    model_.FormActivate(false);
    // The filter is switched so that 7 moves to 30007 while 9, typed under the whole list, stays
    // 9.
    model_.RadioGroup1Click(1);
    ASSERT_TRUE(model_.AppendHead(7, Cp932String("t")));  // 30007
    model_.RadioGroup1Click(0);
    ASSERT_TRUE(model_.AppendHead(9, Cp932String("u")));
    model_.SetCurrent(1);
    // The list runs by number, so 9 is row 0 and 30007 row 1.
    ASSERT_EQ(model_.Heads()[1].ID, 30007);
    Fill(0, "50100", "100", "");
    model_.RegisterClick();
    model_.RadioGroup1Click(c.filter);
    // Under the department filter 9 is hidden, which puts 30007 in row 0.
    const int row = c.filter == 1 ? 0 : 1;
    EXPECT_EQ(model_.SetHeadID(row, Cp932String::FromUtf8(c.typed)), *c.refusal == 0);
    EXPECT_EQ(boxes.texts(), *c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
    // A refused number leaves the line under 30007; an accepted one must have taken it along, for
    // example to 30012.
    EXPECT_EQ(Lines(c.stored).size(), 1u) << "the lines go with the number";
    if (*c.refusal == 0) {
      // The current row follows the template to its new place in the list.
      EXPECT_EQ(model_.Heads()[static_cast<std::size_t>(model_.Current())].ID, c.stored);
    }
  }
}

TEST_F(TemplateModelTest, ANameLongerThanItsFieldIsRefused) {
  platform::testing::ScriptedMessageBoxes boxes;
  model_.FormActivate(false);
  ASSERT_TRUE(model_.AppendHead(5, Cp932String("a")));
  // Ten full-width characters take two bytes each in CP932, which just fits; the "a" added below
  // makes 21 bytes and is refused, leaving this name stored.
  EXPECT_TRUE(model_.RenameHead(0, Cp932String::FromUtf8("あいうえおかきくけこ")));  // 20 bytes
  EXPECT_FALSE(model_.RenameHead(0, Cp932String::FromUtf8("あいうえおかきくけこa")));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"名称は半角20文字（全角10文字）以内で入力してください。"});
  EXPECT_EQ(Rows("WWW", "Select Name From DMemH"), (TRows{{"あいうえおかきくけこ"}}));
}

TEST_F(TemplateModelTest, CancelReportsNothingChosen) {
  model_.FormActivate(true);
  model_.CancelClick();
  EXPECT_EQ(Program().Pick().TemplateResult, 0);
}

}  // namespace
}  // namespace app
