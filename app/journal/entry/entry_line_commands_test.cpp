// The voucher screen's line and voucher commands on fresh folders with a
// small book under per-department numbering, the UI services scripted and
// the clock fixed on 2024-06-15.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/journal/entry/entry_screen_model.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using testing::TBookLine;
using TRows = std::vector<std::vector<std::string>>;

// Runs the entry model's commands by direct calls, without widgets, and checks the 20 lines held
// in memory or the rows stored in the journal. The fixture writes a book of four lines; Open then
// sets department, mode and voucher number in the program before the model's form events run.
// Message boxes and modal screens are scripted ahead of the call that opens them. Grid() shows the
// memory side and Voucher() the stored side, so a test can tell an edit from a write.
TBookLine StoredLine(int sno, int sub_no, int dept, const char* debit, testing::Yen amount) {
  TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = "2024-05-01";
  line.FlgT = dept;
  line.Lcode = debit;
  line.Rcode = "10110";
  line.Lkingaku = line.Rkingaku = amount;
  return line;
}

class EntryLineCommandsTest : public testing::MastersFolderTest {
 protected:
  EntryLineCommandsTest() {
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    // Department 2 gets two vouchers so that deleting 20015 leaves one to fall back on, and
    // department 3 a single one so that deleting it empties the list. 20015 is department 2's
    // highest number, which makes its next one 20016 whatever department 3 holds.
    book.lines = {StoredLine(20014, 1, 2, "50100", 100), StoredLine(20015, 1, 2, "50100", 1000),
                  StoredLine(20015, 2, 2, "50210", 2000), StoredLine(30001, 1, 3, "50100", 500)};
    Write(book);
    Program().ReloadFiscalSettings(1, 1, Date("2024-04-01"));
    std::array<int, kDeptCount> kinds{};
    kinds[1] = kinds[2] = kinds[3] = 1;
    Program().ReloadDepartments(kinds, {});
  }

  // The department, mode and voucher number go into the program first, because the model is handed
  // none of them when its form opens. A failed ASSERT here leaves only this helper; the test
  // itself runs on.
  void Open(int dept, int mode, const char* open_no = "") {
    Program().ChooseDepartment(dept, Cp932String::FromUtf8(dept == 2 ? "中学" : "高校"));
    Program().SetEntryMode(mode);
    Program().SetOpenVoucherNo(Cp932String(open_no));
    model_.FormCreate();
    ASSERT_TRUE(model_.FormShow(768));
  }

  // The 20 lines as "code/amount/description" joined by "|", "-" for a
  // blank line, so that a table row shows the whole grid.
  std::string Grid() const {
    std::string grid;
    for (int i = 0; i < kVoucherLineCount; ++i) {
      const TDenpyou3& line = model_.Line(i);
      if (i > 0) grid += '|';
      // Only the debit code, debit amount and first description are looked at, so a line holding
      // just a credit code also prints as "-".
      std::string cell = line.Lcode.bytes() + "/" + line.Lkingaku.bytes() + "/" + line.tekiyou1.ToUtf8();
      grid += cell == "//" ? "-" : cell;
    }
    return grid;
  }

  static TRows Voucher(int number) {
    return Rows("AAA", "Select Sub_No, Lcode, Lkingaku From denpyou1 Where SNo=" + std::to_string(number) +
                           " Order By Sub_No");
  }

  platform::testing::ScopedFakeClock clock_;
  TEntryScreenState state_;
  EntryScreenModel model_{Program(), state_};
};

// Each blank brings its own leading bar, so the result has to follow a cell: five filled lines and
// Blanks(15) make 20.
std::string Blanks(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "|-";
  return text;
}

TEST_F(EntryLineCommandsTest, LineInsertAndDeleteKeepTwentyLinesInOrder) {
  const char* kFive = "A1/1/|A2/2/|A3/3/|A4/4/|A5/5/";
  struct Case {
    const char* name;
    std::function<void(TEntryScreenState&)> extra;  // beyond lines 1 to 5
    bool insert;
    int line;  // 0-based
    std::string grid;
    // An insert that goes through returns its 0-based line plus one, 2 giving 3, and a refused one
    // nullopt; a delete returns the line it was given.
    std::optional<int> cursor;
    std::vector<std::string> messages;
  } cases[] = {
      {"insert at 3 of 5", nullptr, true, 2, "A1/1/|A2/2/|-|A3/3/|A4/4/|A5/5/" + Blanks(14), 3, {}},
      {"insert at 1 of 5", nullptr, true, 0, "-|" + std::string(kFive) + Blanks(14), 1, {}},
      {"insert on line 20 is refused", nullptr, true, 19, kFive + Blanks(15), std::nullopt,
       {"これ以上の挿入は出来ません。"}},
      {"insert with a code on line 20 is refused",
       [](TEntryScreenState& s) { s.VoucherBuffer[19].Rcode = Cp932String("10110"); }, true, 2,
       kFive + Blanks(15), std::nullopt, {"これ以上の挿入は出来ません。"}},
      {"insert with only a description on line 20 is refused and keeps it",
       [](TEntryScreenState& s) { s.VoucherBuffer[19].tekiyou1 = Cp932String::FromUtf8("備考"); }, true, 2,
       kFive + Blanks(14) + "|//備考", std::nullopt, {"これ以上の挿入は出来ません。"}},
      {"insert with only an amount on line 20 is refused and keeps it",
       [](TEntryScreenState& s) { s.VoucherBuffer[19].Lkingaku = Cp932String("9"); }, true, 2,
       kFive + Blanks(14) + "|/9/", std::nullopt, {"これ以上の挿入は出来ません。"}},
      {"delete 2 of 5", nullptr, false, 1, "A1/1/|A3/3/|A4/4/|A5/5/" + Blanks(16), 1, {}},
      {"delete 20 leaves a blank line 20",
       [](TEntryScreenState& s) { s.VoucherBuffer[19].Lcode = Cp932String("Z"); }, false, 19, kFive + Blanks(15), 19,
       {}},
  };
  Open(2, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::ScriptedMessageBoxes boxes;
    model_.Button1Click();
    for (int i = 0; i < 5; ++i) {
      TDenpyou3& line = model_.State().VoucherBuffer[i];
      line.Lcode = Cp932String("A" + std::to_string(i + 1));
      line.Lkingaku = Cp932String(std::to_string(i + 1));
    }
    if (c.extra) c.extra(model_.State());
    const std::optional<int> cursor =
        c.insert ? model_.BitBtn3Click(c.line) : std::optional<int>(model_.BitBtn4Click(c.line));
    EXPECT_EQ(Grid(), c.grid);
    EXPECT_EQ(cursor, c.cursor);
    EXPECT_EQ(boxes.texts(), c.messages);
    for (int i = 0; i < kVoucherLineCount; ++i) {
      EXPECT_EQ(model_.Line(i).Sub_No, i + 1);
      EXPECT_EQ(model_.Line(i).SNo, model_.CurrentVoucherNo());
    }
  }
}

TEST_F(EntryLineCommandsTest, RevertShowsTheStoredAmountsAgain) {
  Open(2, 0, "20015");
  // Both edits, a changed amount and a removed second line, live in the buffer only, so loading
  // the voucher again undoes them.
  model_.State().VoucherBuffer[0].Lkingaku = Cp932String("7");
  model_.BitBtn4Click(1);
  model_.BitBtn5Click();
  EXPECT_EQ(Grid(), "50100/1000/|50210/2000/" + Blanks(18));
  EXPECT_EQ(model_.EntryMode(), 0);
  EXPECT_EQ(model_.CurrentVoucherNo(), 20015);
}

TEST_F(EntryLineCommandsTest, CopyTurnsTheVoucherIntoTheDepartmentsNextAndLeavesTheOriginal) {
  struct Case {
    const char* name;
    platform::TModalResult answer;
    int mode;
    int number;
  } cases[] = {
      {"No does nothing", platform::mrNo, 0, 20015},
      {"Yes takes the next number", platform::mrYes, 1, 20016},
  };
  // Neither case writes to the journal, so 20016 is still free on the second pass. Yes has to come
  // last, as the save below works on the copy it leaves in the model.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(2, 0, "20015");
    platform::testing::ScriptedMessageBoxes boxes;
    boxes.Answer(c.answer);
    model_.BitBtn_cpyClick();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"この伝票を新規データとして複写します。"});
    EXPECT_EQ(model_.EntryMode(), c.mode);
    EXPECT_EQ(model_.CurrentVoucherNo(), c.number);
    EXPECT_EQ(Grid(), "50100/1000/|50210/2000/" + Blanks(18));
  }
  // Written, the copy is a voucher of its own.
  platform::testing::ScriptedMessageBoxes boxes;
  ASSERT_TRUE(model_.SaveVoucher());
  EXPECT_EQ(Voucher(20016), (TRows{{"1", "50100", "1000"}, {"2", "50210", "2000"}}));
  EXPECT_EQ(Voucher(20015), (TRows{{"1", "50100", "1000"}, {"2", "50210", "2000"}}));
}

TEST_F(EntryLineCommandsTest, DeleteAsksThenRemovesTheVoucherAndShowsWhatIsLeft) {
  struct Case {
    const char* name;
    int dept;
    const char* open;
    platform::TModalResult answer;
    int mode;
    int number;
    // Vouchers that must have no rows afterwards. 30001 is both here and the number shown: once
    // its rows are gone, the new voucher gets the same number again.
    std::vector<int> gone;
  } cases[] = {
      {"No keeps the voucher", 2, "20015", platform::mrNo, 0, 20015, {}},
      {"the last of two shows the one before", 2, "20015", platform::mrYes, 0, 20014, {20015}},
      {"the only voucher turns to a new voucher", 3, "30001", platform::mrYes, 1, 30001, {30001}},
  };
  // The order matters: No leaves 20015 stored for the next case. Its deletion then shrinks the
  // list from two to one, and the remembered position 1 is clamped to 0, which is 20014.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.dept, 0, c.open);
    const TRows others = Voucher(20014);
    platform::testing::ScriptedMessageBoxes boxes;
    boxes.Answer(c.answer);
    model_.BitBtn7Click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"画面の仕訳を削除します。\n削除してもよろしいですか。"});
    EXPECT_EQ(model_.EntryMode(), c.mode);
    EXPECT_EQ(model_.CurrentVoucherNo(), c.number);
    for (int number : c.gone) EXPECT_TRUE(Voucher(number).empty());
    if (c.dept == 3) {
      EXPECT_EQ(Voucher(20014), others);
    }
  }
}

TEST_F(EntryLineCommandsTest, SinglePrintHandsTheVoucherOnScreenToThePrintDialog) {
  Open(2, 0, "20015");
  platform::testing::ScriptedModalScreens screens;
  bool single = false;
  int number = 0;
  // The values are caught while the dialog is up, because ShowPrintDialog clears SingleVoucherMode
  // as soon as the dialog returns; the mrCancel result plays no part in that.
  screens.OnShow("TInput3PForm", [&] {
    single = state_.SingleVoucherMode;
    number = state_.SingleVoucherNo;
    return platform::mrCancel;
  });
  model_.Button6Click();
  EXPECT_TRUE(single);
  EXPECT_EQ(number, 20015);
  EXPECT_FALSE(state_.SingleVoucherMode);
  EXPECT_EQ(Program().Department().DeptIndex, 2);
}

}  // namespace
}  // namespace app
