// The tools window's options and openers on a fresh folder: the numbering
// held in Head's edited record and kept by the renumbering, the learning-box
// scope stored at the close, the other tools opened by name, the department
// change's renumbering without its question, section １１'s account and the
// manual link.

#include "app/journal/tools/voucher_tools_window_model.h"

#include <gtest/gtest.h>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "platform/os/testing/fake_clock.h"

namespace app {
namespace {

// Sub_No is fixed at 1, so each line needs its own SNo to keep its key distinct. The same 100 on
// both sides keeps the line balanced.
testing::TBookLine WindowLine(int sno, const char* date, int dept) {
  testing::TBookLine line;
  line.SNo = sno;
  line.Sub_No = 1;
  line.date = date;
  line.FlgT = dept;
  line.Lcode = "50100";
  line.Rcode = "10110";
  line.Lkingaku = line.Rkingaku = 100;
  return line;
}

class VoucherToolsWindowTest : public testing::MastersFolderTest {
 protected:
  VoucherToolsWindowTest() {
    // The clock is fixed before a window exists, because FormShow takes the end of the period from
    // it.
    clock_.clock().SetLocalNow({2024, 7, 3, 9, 0, 0, 0});
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    // Within department 3 the numbers run against the dates: 30002 is dated before 30001. The
    // third line belongs to department 1, which lets one sequence be told from numbering per
    // department.
    book.lines = {WindowLine(30002, "2024-04-05", 3), WindowLine(30001, "2024-05-01", 3),
                  WindowLine(10001, "2024-04-20", 1)};
    Write(book);
    Program().ReloadFiscalSettings(0, 1, Date("2024-04-01"));
    Program().ChooseDepartment(3, Cp932String::FromUtf8("高校"));
  }
  std::vector<std::string> Numbers() {
    std::vector<std::string> numbers;
    // Sorted by number, so the result shows which numbers exist, not which voucher holds which.
    for (const auto& row : Rows("AAA", "SELECT SNo FROM denpyou1 ORDER BY SNo")) numbers.push_back(row[0]);
    return numbers;
  }

  platform::testing::ScopedFakeClock clock_;
  platform::testing::ScriptedModalScreens screens_;
};

TEST_F(VoucherToolsWindowTest, OpensWithTheStoredOptionsAndStoresThemAtTheClose) {
  // Set before FormShow, the only place where the window reads PM1.
  testing::RunSql("AAA", "UPDATE Head SET PM1 = 1");
  {
    VoucherToolsWindowModel window(Program());
    window.FormShow();
    EXPECT_EQ(window.Caption().ToUtf8(), "高校");
    EXPECT_EQ(window.Numbering, 1);
    EXPECT_EQ(window.LearningScope, 0);
    EXPECT_EQ(window.PeriodFrom, Date("2024-04-01"));
    EXPECT_EQ(window.PeriodTo, Date("2024-07-03"));
    window.LearningScope = 1;
    // A numbering chosen but never applied is not stored.
    window.Numbering = 0;
    window.FormClose();
  }
  // Still 1 although the window held 0, because the close posts the record without copying the
  // field into it.
  EXPECT_EQ(Value("AAA", "SELECT PM1 FROM Head"), "1");
  // A second model is needed to prove that the scope came back from the table and not from the
  // first object's field.
  VoucherToolsWindowModel again(Program());
  again.FormShow();
  EXPECT_EQ(again.LearningScope, 1);
  again.FormClose();
}

TEST_F(VoucherToolsWindowTest, TheRenumberingsNumberingOutlivesTheClose) {
  VoucherToolsWindowModel window(Program());
  window.FormShow();
  window.Numbering = 1;
  // The answer is queued first, since the question appears inside Button1Click.
  boxes_.Answer(platform::mrYes);
  EXPECT_TRUE(window.Button1Click());
  window.FormClose();
  // Read after the close, to show that posting the record held again does not bring the old
  // numbering back.
  EXPECT_EQ(Value("AAA", "SELECT PM1 FROM Head"), "1");
  EXPECT_EQ(Program().Settings().HeadPM1, 1);
  // Numbering per department gives department 1 the number 10001 and department 3 the numbers
  // 30001 and 30002, the same set as before the run. The stored PM1 is therefore what tells that
  // it took place.
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"10001", "30001", "30002"}));
}

TEST_F(VoucherToolsWindowTest, TheDepartmentChangeRenumbersWithoutAskingOnlyWhenItReportsAChange) {
  struct Case {
    const char* name;
    platform::TModalResult answer;
    bool closes;
    std::vector<std::string> numbers;
  } cases[] = {
      {"closed with OK", platform::mrOk, false, {"10001", "30001", "30002"}},
      {"cancelled", platform::mrCancel, false, {"10001", "30001", "30002"}},
      {"changed", platform::mrYes, true, {"1", "2", "3"}},
  };
  // The cases share one folder, so the changing case must stay last: the two before it expect the
  // original numbers. Its result 1, 2, 3 is one sequence over both departments, as Numbering is 0
  // there.
  for (const Case& c : cases) {
    VoucherToolsWindowModel window(Program());
    window.FormShow();
    screens_.Answer(kDepartmentChangeScreen, c.answer);
    EXPECT_EQ(window.Button12Click(), c.closes) << c.name;
    EXPECT_TRUE(boxes_.texts().empty()) << c.name << ": no question";
    window.FormClose();
    EXPECT_EQ(Numbers(), c.numbers) << c.name;
  }
}

TEST_F(VoucherToolsWindowTest, OpenersShowTheirScreensByName) {
  VoucherToolsWindowModel window(Program());
  window.FormShow();
  struct Case {
    const char* screen;
    bool (VoucherToolsWindowModel::*button)();
    bool closes;
  } cases[] = {
      {kVoucherCsvScreen, &VoucherToolsWindowModel::Button4Click, false},
      {kCustomerCsvScreen, &VoucherToolsWindowModel::Button5Click, false},
      {kCodeReplacementScreen, &VoucherToolsWindowModel::BitBtn2Click, true},
      {kDisplayMatrixScreen, &VoucherToolsWindowModel::Button10Click, false},
      {kVoucherLoadScreen, &VoucherToolsWindowModel::Button11Click, false},
  };
  // Each screen answers OK, so the differing results come from the buttons themselves and not from
  // the modal answer.
  for (const Case& c : cases) {
    screens_.Answer(c.screen, platform::mrOk);
    EXPECT_EQ((window.*c.button)(), c.closes) << c.screen;
    EXPECT_EQ(screens_.shown().back().Name, c.screen);
  }
  EXPECT_FALSE(window.CustomerButtonVisible());
  window.Label25DblClick();
  EXPECT_TRUE(window.CustomerButtonVisible());
  window.Label25DblClick();
  EXPECT_FALSE(window.CustomerButtonVisible());
  window.FormClose();
}

TEST_F(VoucherToolsWindowTest, SectionElevensAccount) {
  Program().DM().LoadDeptChart(3);
  VoucherToolsWindowModel window(Program());
  window.FormShow();
  // No picker answer is scripted yet, because a text of five characters is looked up directly.
  window.Edit3Enter(Cp932String("50100"));
  EXPECT_EQ(window.AccountCode().bytes(), "50100");
  EXPECT_EQ(window.AccountName().ToUtf8(), "人件費");
  // An unknown code must also wipe the name left by the lookup before it.
  window.Edit3Enter(Cp932String("77777"));
  EXPECT_EQ(window.AccountCode().bytes(), "77777");
  EXPECT_TRUE(window.AccountName().empty());

  // A shorter text opens the picker at the nearest code; an account with
  // sub-accounts is refused there.
  screens_.Answer("Tkamoku_SEL", platform::mrOk);
  // The single answer scripted above serves this opening of the picker and the next one.
  window.Edit3Enter(Cp932String("5021"));
  EXPECT_EQ(window.AccountCode().bytes(), "50210");
  EXPECT_EQ(window.AccountName().ToUtf8(), "消耗品費");
  // The fields hold 50210 at this point, so the empty values expected below show that a refusal
  // clears them rather than keeping the last account.
  window.Edit3Enter(Cp932String("1012"));
  ASSERT_FALSE(boxes_.texts().empty());
  EXPECT_EQ(boxes_.texts().back(), "この科目には補助コードが付いていますので、選択できません。");
  EXPECT_TRUE(window.AccountCode().empty());
  EXPECT_TRUE(window.AccountName().empty());
  // The deletion then says no account was named.
  EXPECT_FALSE(window.Button7Click(window.AccountCode()));
  EXPECT_EQ(boxes_.texts().back(), "勘定科目が指定されていません。");
  window.FormClose();
}

TEST_F(VoucherToolsWindowTest, TheManualLinkAsksFirst) {
  // FormShow is not needed, as the link reads only the installation settings. The destructor then
  // has no record to post.
  VoucherToolsWindowModel window(Program());
  platform::testing::RecordingDesktopLauncher desktop;
  TInstallationSettings installation = Program().Installation();
  // The trailing slash is deliberate: the address expected at the end has a single slash before
  // the path.
  installation.HomePageAddress = Cp932String("https://example.invalid/");
  Program().ReloadInstallation(installation);
  boxes_.Answer(platform::mrCancel);
  window.Label30DblClick();
  // Checked before the second click, so that a launch in spite of the cancel cannot pass
  // unnoticed.
  EXPECT_TRUE(desktop.opened().empty());
  boxes_.Answer(platform::mrYes);
  window.Label30DblClick();
  EXPECT_EQ(boxes_.texts().back(), "インターネットへ接続　説明書を表示します。");
  // Comparing the whole list also proves that the two clicks opened one page in total.
  EXPECT_EQ(desktop.opened(), std::vector<std::string>{"https://example.invalid/Manual/denpyo_load.pdf"});
}

}  // namespace
}  // namespace app
