/*
 * Drives the menu's model by button name: a test scripts the answers of screens and message boxes,
 * calls MenuClick and compares what was recorded. Answers have to be in place before the click,
 * because the click runs the whole path through check, dialog, screen and after-action before it
 * returns. The chosen department, the voucher modes and the work period outlive a click, so the
 * large table test sets them afresh for each row. The fixture's constructor supplies the common
 * start: a data folder, a login and departments 0 and 1 with names.
 */
#include "app/shell/menu_dispatch.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/main_window_model.h"
#include "app/shell/testing/shell_fixture.h"
#include "app/tables/table_access.h"
#include "app/testing/held_table.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"

namespace app {
namespace {

constexpr char kGuard[] = "会計が「選択」されていないか、会計の登録がされていません。";
constexpr char kNoDepartment[] = "部門が選択されていません。";

// Source literals are UTF-8 while the tables work in CP932, so a Japanese field name has to be
// converted before it is looked up.
std::string MenuField(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// A null date becomes empty text, so an unset period reads as "-" in WorkPeriod instead of as a
// formatted zero date.
std::string MenuDate(kura::TKuraTable& table, const char* field) {
  platform::TField* value = table.FieldByName(MenuField(field));
  return value->IsNull() ? "" : platform::FormatDateTime("yyyy/mm/dd", value->AsDateTime());
}

// What a row does after its screen, as the table below checks it.
enum class TAfter { None, Init, InitAndPeriod, AdjustReset, WindowBack, CorporationName, MonthlyCalc };

class MenuDispatchTest : public shell_testing::ShellTest {
 protected:
  // The model is built from the base fixture's Program() and Forms(), which exist by then because
  // bases are constructed first. Folder, path and login must be ready before FormActivate, which
  // the set-up expects to succeed.
  MenuDispatchTest() : model_(Program(), Forms().MakeTable, Forms().PassChk) {
    model_.FormCreate();
    std::filesystem::create_directories(ProgramDir() + "2026/");
    SetHeadMText("PathName1", "2026/");
    ScriptLogin("6093");
    EXPECT_TRUE(model_.FormActivate());
    {
      kura::TKuraTable bumon;
      PointTable(bumon, "AAA", "BUMON");
      bumon.Open();
      for (int code : {0, 1}) {
        // Edit changes the row FindKey has just found, so rows 0 and 1 have to exist already;
        // nothing is inserted here.
        EXPECT_TRUE(bumon.FindKey({platform::TVariant(code)}));
        bumon.Edit();
        bumon.FieldByName("Bumonmei")->SetAsString(Cp932String::FromUtf8(code == 0 ? "法人全体" : "中学校"));
        bumon.FieldByName("F1")->SetAsInteger(1);
        bumon.Post();
      }
      bumon.Close();
    }
    // Runs after the rows are posted, so that the model takes up the names and the F1 values just
    // stored.
    model_.Init();
    // Hooked up last, so window_shown_ starts without calls from the set-up.
    model_.OnShowWindow = [this](bool shown) { window_shown_.push_back(shown); };
  }

  // Leaves DeptIndex at 1. Init clears that choice, so a test that has gone through an Init must
  // call this again.
  void ChooseDepartmentOne() {
    model_.RadioGroup1Click(1);
    model_.RadioGroup1Exit();
  }

  // The names shown since `before`.
  std::vector<std::string> ShownSince(std::size_t before) const {
    // `before` is the count taken ahead of a click: with 5 before and 7 now, entries 5 and 6 are
    // returned in the order shown.
    std::vector<std::string> names;
    for (std::size_t i = before; i < screens_.shown().size(); ++i) names.push_back(screens_.shown()[i].Name);
    return names;
  }

  // Has to return void, because ASSERT_TRUE returns from the function it stands in.
  void SetWorkPeriod(const char* start, const char* end) {
    kura::TKuraTable head;
    PointTable(head, "WWW", "head");
    head.Open();
    head.Edit();
    platform::TDateTime value = 0;
    ASSERT_TRUE(platform::TryTextToDate(start, value));
    head.FieldByName(MenuField("自期日"))->SetAsDateTime(value);
    ASSERT_TRUE(platform::TryTextToDate(end, value));
    head.FieldByName(MenuField("至期日"))->SetAsDateTime(value);
    head.Post();
    head.Close();
  }

  // Opens the table anew and so reads what is stored, giving text such as "2026/10/01-2026/10/31".
  std::string WorkPeriod() {
    kura::TKuraTable head;
    PointTable(head, "WWW", "head");
    head.Open();
    const std::string period = MenuDate(head, "自期日") + "-" + MenuDate(head, "至期日");
    head.Close();
    return period;
  }

  MainWindowModel model_;
  std::vector<bool> window_shown_;
};

TEST_F(MenuDispatchTest, EveryButtonRunsItsChecksDialogScreenAndAfterAction) {
  struct Case {
    const char* Button;
    const char* Refusal;  // told without a department; nullptr: opens anyway
    const char* Dialog;   // shown first; its Cancel opens nothing
    std::vector<std::string> Opened;  // after the dialog's OK
    // The default makes a short row a check too: after Button8 the department, the period and both
    // modes must be as they were before the click.
    TAfter After = TAfter::None;
  };
  const std::vector<Case> cases = {
      {"Button21", kGuard, nullptr, {"TInput3"}, TAfter::WindowBack},
      {"Button8", kGuard, nullptr, {"Tinput4"}},
      {"Button22", kGuard, "Tkikan1B", {"Tmotocyou"}},
      {"Button23", kGuard, "Tkikan1B", {"Tshisanhyou1"}},
      {"Button24", kGuard, "TkikanD", {"Ttukibetu"}, TAfter::MonthlyCalc},
      {"Button25", kGuard, "Tkikan", {"Tkessansyo1"}},
      {"Button5", kGuard, "Tkikan", {"Tmotocyou2"}, TAfter::AdjustReset},
      {"Button27", kGuard, "Tkikan3C", {"Tbumonbetu"}},
      {"Button26", kGuard, nullptr, {"Theigou"}},
      {"BitBtn20", nullptr, nullptr, {"Tsyohizei"}},
      {"BitBtn6", kGuard, nullptr, {"Tsyohizei2"}},
      {"Button11", nullptr, nullptr, {"Thead"}, TAfter::CorporationName},
      {"Button12", nullptr, nullptr, {"Tkurikoshi"}},
      {"Button13", nullptr, nullptr, {"Tyosan"}},
      {"BitBtn13", nullptr, nullptr, {"Tkamoku"}},
      {"BitBtn14", nullptr, nullptr, {"Tanbunsette"}},
      // The register closes with OK after a registration: Init, then the chart.
      {"BitBtn12", nullptr, nullptr, {"TBumonM", "Tkamoku"}, TAfter::Init},
      {"BitBtn11", nullptr, nullptr, {"TDataPath"}, TAfter::InitAndPeriod},
      {"Button7", nullptr, nullptr, {"TPathRec"}, TAfter::InitAndPeriod},
      {"Button31", nullptr, nullptr, {"TShinnendo"}, TAfter::Init},
      {"Button2", nullptr, nullptr, {"TdataBackUpB"}},
      {"Button4", nullptr, nullptr, {"TBumonInOut"}},
      {"Button6", kNoDepartment, nullptr, {"TLink"}},
      {"Button3", kNoDepartment, nullptr, {"TLinkD"}},
      {"BitBtn3", nullptr, nullptr, {"TXtoY"}},
      {"BitBtn2", nullptr, nullptr, {"Tbumontougou"}},
      {"Button1", nullptr, nullptr, {"TConvVtoX"}},
      {"Btn12", nullptr, nullptr, {"TConvWtoX"}},
  };
  platform::testing::CountingBusyCursor cursor;
  platform::testing::ScriptedProgressGauge gauge;
  std::vector<int> calc_depths;
  // Replaces the calculation with a recorder. The cursor depth is noted at the moment of the call,
  // since it is back at 0 once the click returns.
  model_.TtukibetuCalc = [&](int argument) {
    EXPECT_EQ(argument, 0);
    calc_depths.push_back(cursor.depth());
  };
  for (const Case& c : cases) {
    for (const std::string& name : c.Opened) screens_.Answer(name, platform::mrCancel);
  }
  // Must follow the loop, which has just scripted Cancel for TBumonM; with Cancel and no changes
  // BitBtn12 would stop before Tkamoku.
  screens_.Answer("TBumonM", platform::mrOk);
  screens_.OnShow("Thead", [this] {
    Program().SetCorporationName(Cp932String::FromUtf8("学校法人あおば学園"));
    return platform::mrOk;
  });
  // Starts at -1 so that a callback that never ran can't pass for entry mode 1.
  int voucher_mode_seen = -1;
  std::vector<bool> shown_during_entry;
  screens_.OnShow("TInput3", [&] {
    voucher_mode_seen = Program().VoucherModes().EntryMode;
    // A copy is needed: during the entry the list is {false}, and by the time the click returns it
    // has grown to {false, true}.
    shown_during_entry = window_shown_;
    return platform::mrCancel;
  });

  // Each row is clicked without a department, then with one and the dialog cancelled (if it has a
  // dialog), then with the dialog answered OK. Button22 thus gives one refusal, then Tkikan1B
  // alone, then Tkikan1B and Tmotocyou.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Button);
    EXPECT_TRUE(model_.Opens(c.Button));
    const std::string first = c.Dialog ? c.Dialog : c.Opened.front();

    // No department selected: the guarded buttons only speak.
    model_.RadioGroup1Click(9);
    model_.RadioGroup1Exit();
    // Index 9 selects nothing. The checks below depend on that, so the test stops here if a
    // department is still chosen.
    ASSERT_EQ(Program().Department().DeptIndex, -1);
    // Tkikan1B and Tkikan each serve two rows, and the earlier row leaves OK scripted, so Cancel
    // has to be set again.
    if (c.Dialog) screens_.Answer(c.Dialog, platform::mrCancel);
    std::size_t before = screens_.shown().size();
    const std::size_t boxes_before = boxes_.texts().size();
    model_.MenuClick(c.Button);
    if (c.Refusal) {
      EXPECT_EQ(ShownSince(before), std::vector<std::string>{}) << "a refusal opens nothing";
      ASSERT_EQ(boxes_.texts().size(), boxes_before + 1);
      EXPECT_EQ(boxes_.texts().back(), c.Refusal);
    } else {
      ASSERT_FALSE(ShownSince(before).empty());
      // Only the first screen is compared here; BitBtn12, for one, goes on to a second. The full
      // sequence is checked in the last pass.
      EXPECT_EQ(ShownSince(before).front(), first);
    }

    ChooseDepartmentOne();
    if (c.Dialog) {
      // The dialog's Cancel opens nothing more.
      before = screens_.shown().size();
      model_.MenuClick(c.Button);
      EXPECT_EQ(ShownSince(before), std::vector<std::string>{c.Dialog});
      screens_.Answer(c.Dialog, platform::mrOk);
    }

    // The starting values differ from what an after-action sets: October is not the fiscal year,
    // and modes of 1 are not 0. A reset that is missing or unwanted therefore shows.
    SetWorkPeriod("2026/10/01", "2026/10/31");
    Program().SetVoucherModes(1, 1);
    // Without clearing, the {false, true} left by Button21 would still be there when Button8
    // expects an empty list.
    window_shown_.clear();
    calc_depths.clear();
    ChooseDepartmentOne();
    before = screens_.shown().size();
    model_.MenuClick(c.Button);
    std::vector<std::string> expected = c.Opened;
    // The dialog comes ahead of the screens: {"Tmotocyou"} becomes {"Tkikan1B", "Tmotocyou"}.
    if (c.Dialog) expected.insert(expected.begin(), c.Dialog);
    EXPECT_EQ(ShownSince(before), expected);

    const bool init = c.After == TAfter::Init || c.After == TAfter::InitAndPeriod;
    EXPECT_EQ(Program().Department().DeptIndex, init ? -1 : 1) << "Init leaves no department selected";
    // Plain Init keeps the October period; just the rows marked InitAndPeriod go back to the whole
    // fiscal year.
    EXPECT_EQ(WorkPeriod(), c.After == TAfter::InitAndPeriod ? "2026/04/01-2027/03/31" : "2026/10/01-2026/10/31");
    // The fund ledger alone resets the adjustment mode; Init opens the data
    // folder afresh, which starts both modes at 0.
    EXPECT_EQ(Program().VoucherModes().AdjustVoucherMode, c.After == TAfter::AdjustReset || init ? 0 : 1);
    // Differs from the adjustment mode for Button5, which ends with adjustment 0 and unsettled
    // still 1.
    EXPECT_EQ(Program().VoucherModes().UnsettledVoucherMode, init ? 0 : 1);
    if (c.After == TAfter::WindowBack) {
      EXPECT_EQ(voucher_mode_seen, 1);
      EXPECT_EQ(shown_during_entry, std::vector<bool>{false}) << "hidden during the entry";
      EXPECT_EQ(window_shown_, (std::vector<bool>{false, true})) << "shown again afterwards";
    } else {
      EXPECT_TRUE(window_shown_.empty());
    }
    if (c.After == TAfter::CorporationName) {
      EXPECT_EQ(model_.L1().ToUtf8(), "学校法人あおば学園");
    }
    // {1} states two things: the calculation ran once, and it ran inside exactly one level of busy
    // cursor.
    EXPECT_EQ(calc_depths, c.After == TAfter::MonthlyCalc ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_EQ(cursor.depth(), 0);
  }

  // Every row of the table is a button of the window.
  for (const TMenuRow& row : kMenuRows) EXPECT_NO_THROW(model_.Button(row.Button)) << row.Button;
}

// PM3 of 0 leads to Tsyohizei, 1 and 2 to Tsyohizei2. No department is chosen, as BitBtn20 opens
// without one.
TEST_F(MenuDispatchTest, TheTaxButtonOpensTheScreenOfTheTaxMethod) {
  struct Case {
    int PM3;
    const char* Screen;
  };
  for (const Case& c : {Case{0, "Tsyohizei"}, Case{1, "Tsyohizei2"}, Case{2, "Tsyohizei2"}}) {
    SCOPED_TRACE(c.PM3);
    RunScript("AAA", Cp932String("UPDATE Head SET PM3 = " + std::to_string(c.PM3)));
    // Comes between the UPDATE and the click, so that the program works with the new PM3.
    Program().LoadTaxClasses();
    screens_.Answer(c.Screen, platform::mrCancel);
    const std::size_t before = screens_.shown().size();
    model_.MenuClick("BitBtn20");
    EXPECT_EQ(ShownSince(before), std::vector<std::string>{c.Screen});
  }
}

// Cancel with the department table untouched means no Init: department 1 stays chosen and Tkamoku
// does not follow.
TEST_F(MenuDispatchTest, TheRegisterClosedWithoutARegistrationOpensNothingMore) {
  ChooseDepartmentOne();
  screens_.Answer("TBumonM", platform::mrCancel);
  const std::size_t before = screens_.shown().size();
  model_.MenuClick("BitBtn12");
  EXPECT_EQ(ShownSince(before), std::vector<std::string>{"TBumonM"});
  EXPECT_EQ(Program().Department().DeptIndex, 1) << "no Init";
}

TEST_F(MenuDispatchTest, TheRegisterClosedAfterChangingTheDepartmentsReinitialises) {
  // The register stores at once: a name, a class or a password changed and
  // the register cancelled or closed all the same.
  for (const char* change : {"Bumonmei = '幼稚園'", "F1 = 2", "F2 = 1234"}) {
    SCOPED_TRACE(change);
    ChooseDepartmentOne();
    // The table is changed while the register is open and the answer is still Cancel, so the
    // changed row alone can bring about the Init.
    screens_.OnShow("TBumonM", [change] {
      RunScript("AAA", Cp932String::FromUtf8(std::string("UPDATE BUMON SET ") + change + " WHERE code = 3"));
      return platform::mrCancel;
    });
    const std::size_t before = screens_.shown().size();
    model_.MenuClick("BitBtn12");
    EXPECT_EQ(ShownSince(before), std::vector<std::string>{"TBumonM"});
    EXPECT_EQ(Program().Department().DeptIndex, -1) << "Init";
  }
  // The three changes add up in row 3, so one look after the loop covers them all: Bumonmei
  // arrives in Items, F1 in DeptKinds and F2 in DeptPasswords.
  EXPECT_EQ(model_.Items()[3].ToUtf8(), "幼稚園");
  EXPECT_EQ(Program().Department().DeptKinds[3], 2);
  EXPECT_EQ(Program().Department().DeptPasswords[3], 1234);
}

TEST_F(MenuDispatchTest, TheHeadScreensAreRefusedWhileAnotherProgramHasHead) {
  // Scripted although none should open: a screen that did would be recorded and fail the check for
  // an empty list.
  for (const char* name : {"Thead", "Tkurikoshi", "Tyosan"}) screens_.Answer(name, platform::mrCancel);
  // Declared outside the loop so that Head stays held through all three clicks.
  testing::THeldTable held(ProgramDir() + "2026/", "Head");
  for (const char* button : {"Button11", "Button12", "Button13"}) {
    SCOPED_TRACE(button);
    const std::size_t before = screens_.shown().size();
    model_.MenuClick(button);
    EXPECT_TRUE(ShownSince(before).empty());
    EXPECT_EQ(boxes_.texts().back(), "他のユーザーが編集中なので実行できません。");
  }
}

// The file denpyou1.DBK serves as the sign that the repair ran: absent after No, present after
// Yes.
TEST_F(MenuDispatchTest, TheRepairRunsOnlyAfterYes) {
  boxes_.Answer(platform::mrNo);
  model_.MenuClick("BitBtn31");
  ASSERT_EQ(boxes_.texts().size(), 1u);
  // rfind with position 0 can match at the start alone, so this compares the beginning of the
  // message and leaves the rest open.
  EXPECT_EQ(boxes_.texts()[0].rfind("現在、把握しているデータファイルの破損で修復可能な作業を実行します。\r", 0), 0u);
  EXPECT_EQ(boxes_.boxes()[0].Type, platform::TMsgDlgType::mtWarning);
  EXPECT_EQ(boxes_.boxes()[0].Buttons, platform::mbYes | platform::mbNo);
  EXPECT_FALSE(std::filesystem::exists(ProgramDir() + "2026/denpyou1.DBK")) << "nothing repaired";

  boxes_.Answer(platform::mrYes);
  model_.MenuClick("BitBtn31");
  EXPECT_EQ(boxes_.texts().back(), "データ修復及びインデックスの再構築が終わりました。");
  EXPECT_TRUE(std::filesystem::exists(ProgramDir() + "2026/denpyou1.DBK"));
}

// Each label reveals its own buttons: Label23 brings up BitBtn2, while Button1 stays hidden.
TEST_F(MenuDispatchTest, HiddenButtonsShowOnlyAfterTheirLabelsAreDoubleClicked) {
  for (const char* name : {"BitBtn2", "Button1", "Btn12"}) EXPECT_FALSE(model_.Button(name).Visible) << name;
  model_.Label23DblClick();
  EXPECT_TRUE(model_.Button("BitBtn2").Visible);
  EXPECT_FALSE(model_.Button("Button1").Visible);
}

}  // namespace
}  // namespace app
