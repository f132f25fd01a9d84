// The voucher screen's line and voucher command buttons clicked through the
// dialog: 行挿入 and 行削除 at the line the cursor stands on, 編集前に戻す,
// 伝票複写, 伝票削除, 単票印刷 and 雛型, with the boxes and the screens they
// open scripted, each checked by what it leaves in the voucher lines, the
// journal and the screen's fields.

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/journal/entry/entry_view.h"
#include "app/journal/entry/testing/entry_screen_book.h"
#include "app/program/program.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using TRows = std::vector<std::vector<std::string>>;

// Drives the voucher commands through the real dialog: a button found by its object name is
// clicked, and the effect is read back from the model's lines, the panels' widgets or the journal.
// The fixture writes two vouchers for department 3, Open builds and shows the screen, and StandOn
// puts the keyboard focus on a line, which is where insert and delete act. Scripted boxes and
// modal screens must be in place before the click, since the handler opens them and takes their
// answer within it.
testing::TBookLine CommandLine(int sno, int sub_no, const char* debit, testing::Yen amount, const char* text) {
  testing::TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = "2024-05-01";
  line.FlgT = 3;
  line.Lcode = debit;
  line.Rcode = "10110";
  line.Lkingaku = line.Rkingaku = amount;
  line.tekiyou1 = text;
  return line;
}

class EntryLineCommandsViewTest : public testing::EntryScreenFolderTest {
 protected:
  EntryLineCommandsViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    WriteEntryScreenBook({CommandLine(30001, 1, "50100", 100, "四月分"),
                          CommandLine(30002, 1, "50100", 1000, "給与"),
                          CommandLine(30002, 2, "50210", 2000, "用紙"),
                          CommandLine(30002, 3, "50220", 3000, "電気")});
  }

  // The screen on voucher `number` in correction mode, or on a new voucher.
  void Open(const char* number) {
    // An empty number means a new voucher, mode 1; otherwise the mode is 0. The program has to
    // know both before the dialog is built, as Open hands the dialog nothing else about the
    // voucher.
    Program().SetEntryMode(number[0] ? 0 : 1);
    Program().SetOpenVoucherNo(Cp932String(number));
    screen_ = std::make_unique<TInput3>(Program(), state_);
    // Without a window manager nothing maximises the screen.
    screen_->setGeometry(QApplication::primaryScreen()->availableGeometry());
    screen_->show();
    screen_->activateWindow();
    platform::testing::WaitUntilShown(*screen_);
  }

  // Closes the dialog before the members go; a test that stopped before Open built it has none to
  // close.
  ~EntryLineCommandsViewTest() override {
    if (screen_) screen_->done(QDialog::Accepted);
  }

  // Puts the cursor on line `line` (0-based), as a click into its debit code.
  void StandOn(int line) {
    QLineEdit* field = screen_->Field(line, TLineField::L1);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Lets the focus change reach the screen before a button is clicked.
    QApplication::processEvents();
  }

  void Click(const char* button) {
    auto* found = screen_->findChild<QPushButton*>(button);
    ASSERT_NE(found, nullptr) << button;
    // click() fires the button without moving the keyboard focus, so the line chosen by StandOn is
    // still the current one when the handler runs.
    found->click();
    QApplication::processEvents();
  }

  // The first `count` lines as "code/amount/description", "-" for a blank.
  std::vector<std::string> Lines(int count) const {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
      // Read from the model, so it also covers lines that have no panel.
      const TDenpyou3& line = screen_->Model().Line(i);
      const std::string cell = line.Lcode.bytes() + "/" + line.Lkingaku.bytes() + "/" + line.tekiyou1.ToUtf8();
      lines.push_back(cell == "//" ? "-" : cell);
    }
    return lines;
  }

  // What the first panels show: debit code and description.
  std::vector<std::string> Panels(int count) const {
    std::vector<std::string> shown;
    // There may be fewer panels than count asks for: the list then comes out shorter and the
    // comparison fails, instead of the loop reading past the last panel.
    for (int i = 0; i < count && i < screen_->PanelCount(); ++i) {
      const TEntryPanel& panel = screen_->Panel(i);
      const std::string cell = panel.Left[0]->text().toStdString() + "/" + panel.Teki1->text().toStdString();
      shown.push_back(cell == "/" ? "-" : cell);
    }
    return shown;
  }

  std::string Field(const char* name) const {
    auto* edit = screen_->findChild<QLineEdit*>(name);
    // A missing field yields a text no expected value matches, so the test fails rather than
    // dereferencing null.
    return edit ? edit->text().toStdString() : "(missing)";
  }
  std::string Mode() const { return screen_->findChild<QLabel*>("Label12")->text().toStdString(); }

  static TRows Voucher(int number) {
    return Rows("AAA", "Select Sub_No, Lcode, Lkingaku From denpyou1 Where SNo=" + std::to_string(number) +
                           " Order By Sub_No");
  }

  platform::testing::ScopedFakeClock clock_;
  TEntryScreenState state_;
  // Declared last so that it is destroyed first, while the state_ it was given still exists.
  std::unique_ptr<TInput3> screen_;
};

TEST_F(EntryLineCommandsViewTest, InsertDeleteAndRevertWorkOnTheLineTheCursorStandsOn) {
  Open("30002");
  // The comparisons below look at up to four panels, which must exist for them to hold.
  ASSERT_GE(screen_->PanelCount(), 5);
  const std::vector<std::string> stored = {"50100/1000/給与", "50210/2000/用紙", "50220/3000/電気", "-", "-"};
  ASSERT_EQ(Lines(5), stored);

  StandOn(1);
  Click("BitBtn3");  // 行挿入 above line 2
  EXPECT_EQ(Lines(5), (std::vector<std::string>{"50100/1000/給与", "-", "50210/2000/用紙", "50220/3000/電気", "-"}));
  EXPECT_EQ(Panels(4), (std::vector<std::string>{"50100/給与", "-", "50210/用紙", "50220/電気"}));
  for (int i = 0; i < kVoucherLineCount; ++i) EXPECT_EQ(screen_->Model().Line(i).Sub_No, i + 1);

  // The insert pushed 用紙 from index 1 to index 2, so this removes the stored second line and
  // leaves the inserted blank in place.
  StandOn(2);
  Click("BitBtn4");  // 行削除 of line 3 (用紙)
  EXPECT_EQ(Lines(5), (std::vector<std::string>{"50100/1000/給与", "-", "50220/3000/電気", "-", "-"}));
  EXPECT_EQ(Panels(3), (std::vector<std::string>{"50100/給与", "-", "50220/電気"}));
  EXPECT_EQ(Voucher(30002).size(), 3u) << "nothing is written before 書込";

  Click("BitBtn5");  // 編集前に戻す
  EXPECT_EQ(Lines(5), stored);
  EXPECT_EQ(Panels(3), (std::vector<std::string>{"50100/給与", "50210/用紙", "50220/電気"}));
  EXPECT_EQ(Mode(), "訂正モード");
}

TEST_F(EntryLineCommandsViewTest, InsertIsRefusedWhileLineTwentyHoldsSomething) {
  Open("30002");
  screen_->Model().State().VoucherBuffer[19].tekiyou1 = Cp932String::FromUtf8("備考");
  platform::testing::ScriptedMessageBoxes boxes;
  StandOn(0);
  Click("BitBtn3");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"これ以上の挿入は出来ません。"});
  EXPECT_EQ(Lines(3), (std::vector<std::string>{"50100/1000/給与", "50210/2000/用紙", "50220/3000/電気"}));
  EXPECT_EQ(screen_->Model().Line(19).tekiyou1.ToUtf8(), "備考");
}

TEST_F(EntryLineCommandsViewTest, CopyAsksAndTurnsTheVoucherIntoANewOneLeavingTheOriginal) {
  struct Case {
    const char* name;
    platform::TModalResult answer;
    const char* number;
    const char* mode;
  } cases[] = {
      {"No keeps the voucher on screen", platform::mrNo, "30002", "訂正モード"},
      {"Yes gives it the department's next number", platform::mrYes, "30003", "新規登録モード"},
  };
  // One screen serves both cases: No leaves 30002 in correction mode, ready for Yes to copy. The
  // next number is 30003, one above the department's highest.
  Open("30002");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::ScriptedMessageBoxes boxes;
    boxes.Answer(c.answer);
    Click("BitBtn_cpy");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"この伝票を新規データとして複写します。"});
    EXPECT_EQ(Field("EditEx1"), c.number);
    EXPECT_EQ(Mode(), c.mode);
    EXPECT_EQ(Panels(3), (std::vector<std::string>{"50100/給与", "50210/用紙", "50220/電気"}));
  }
  EXPECT_TRUE(Voucher(30003).empty()) << "the copy is written only by 書込";
  EXPECT_EQ(Voucher(30002).size(), 3u);
}

TEST_F(EntryLineCommandsViewTest, DeleteAsksThenRemovesTheVoucherAndShowsTheOneBefore) {
  struct Case {
    const char* name;
    platform::TModalResult answer;
    const char* number;
    std::size_t left;
  } cases[] = {
      {"No keeps it", platform::mrNo, "30002", 3},
      {"Yes removes it", platform::mrYes, "30001", 0},
  };
  // No must come first, since Yes removes 30002. The list then holds 30001 alone, and the
  // remembered position 1 is clamped to 0.
  Open("30002");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::ScriptedMessageBoxes boxes;
    boxes.Answer(c.answer);
    Click("BitBtn7");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"画面の仕訳を削除します。\n削除してもよろしいですか。"});
    EXPECT_EQ(Voucher(30002).size(), c.left);
    EXPECT_EQ(Field("EditEx1"), c.number);
  }
  EXPECT_EQ(Panels(2), (std::vector<std::string>{"50100/四月分", "-"}));
  EXPECT_EQ(Voucher(30001).size(), 1u);
}

TEST_F(EntryLineCommandsViewTest, SinglePrintOpensThePrintDialogOnTheVoucherOnScreen) {
  Open("30002");
  platform::testing::ScriptedModalScreens screens;
  bool single = false;
  int number = 0;
  screens.OnShow("TInput3PForm", [&] {
    // Caught inside the dialog, as the flag is cleared on its return.
    single = state_.SingleVoucherMode;
    number = state_.SingleVoucherNo;
    return platform::mrCancel;
  });
  Click("Button6");
  ASSERT_EQ(screens.shown().size(), 1u);
  EXPECT_TRUE(single);
  EXPECT_EQ(number, 30002);
  EXPECT_FALSE(state_.SingleVoucherMode) << "the next print is a whole one again";
  // After the dialog the department and the sub-account names are loaded again, but the voucher
  // stays in the buffer, so its number and panels are unchanged.
  EXPECT_EQ(Field("EditEx1"), "30002");
  EXPECT_EQ(Panels(3), (std::vector<std::string>{"50100/給与", "50210/用紙", "50220/電気"}));
}

TEST_F(EntryLineCommandsViewTest, ATemplateChosenForANewVoucherFillsItsLines) {
  Open("");
  ASSERT_EQ(Field("EditEx1"), "30003");
  platform::testing::ScriptedModalScreens screens;
  // The template dialog puts the template's lines into the voucher buffer
  // and says that one was chosen.
  screens.OnShow("TShiwakeMem3", [&] {
    // The script fills codes and descriptions but no SNo or Sub_No; numbering all 20 lines is left
    // to the command, as the loop below checks.
    state_.VoucherBuffer[0].Lcode = Cp932String("50210");
    state_.VoucherBuffer[0].Rcode = Cp932String("10110");
    state_.VoucherBuffer[0].tekiyou1 = Cp932String::FromUtf8("用紙");
    state_.VoucherBuffer[1].Lcode = Cp932String("50220");
    state_.VoucherBuffer[1].Rcode = Cp932String("10110");
    state_.VoucherBuffer[1].tekiyou1 = Cp932String::FromUtf8("電気");
    TAccountPick pick = Program().Pick();
    // BitBtn8Click sets TemplateResult to 0 before showing the dialog, so only a choice made now
    // counts, and only in mode 1. It reads this field, not the mrOk returned below.
    pick.TemplateResult = 1;
    Program().SetPick(pick);
    return platform::mrOk;
  });
  Click("BitBtn8");
  ASSERT_EQ(screens.shown().size(), 1u);
  EXPECT_EQ(Panels(3), (std::vector<std::string>{"50210/用紙", "50220/電気", "-"}));
  for (int i = 0; i < kVoucherLineCount; ++i) {
    EXPECT_EQ(screen_->Model().Line(i).SNo, 30003);
    EXPECT_EQ(screen_->Model().Line(i).Sub_No, i + 1);
  }
  EXPECT_EQ(Mode(), "新規登録モード");
}

}  // namespace
}  // namespace app
