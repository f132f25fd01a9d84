// The voucher screen without widgets, on fresh folders with a fixture book,
// the UI services scripted and the clock fixed on 2024-06-15.

#include "app/journal/entry/entry_screen_model.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/program/program.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/tables/table_access.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using testing::TBookLine;

// Builds one stored journal line with the same amount on both sides, so a fixture voucher balances
// line by line. Fields not set here keep the defaults of TBookLine.
TBookLine EntryLine(int sno, int sub_no, const char* date, int dept, const char* debit, const char* credit,
                    testing::Yen amount) {
  TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = date;
  line.FlgT = dept;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = amount;
  return line;
}

// Department 3's vouchers 30001 to 30003 (the last with lines 1, 2 and 5),
// one of department 1 and one apportioned voucher of department 0.
std::vector<TBookLine> RangeJournal() {
  // The stored order is not the number order: 10001 comes after 30003. Sub_No 5 of 30003 leaves a
  // gap that loading has to close. Under per-department numbering the next free numbers are 30004
  // for department 3, 10002 for department 1 and 990006 for department 0.
  return {EntryLine(30001, 1, "2024-04-10", 3, "10110", "40100", 1000),
          EntryLine(30002, 1, "2024-05-01", 3, "50100", "10110", 200),
          EntryLine(30002, 2, "2024-05-01", 3, "50210", "10110", 300),
          EntryLine(30003, 1, "2024-05-20", 3, "50100", "10110", 10),
          EntryLine(30003, 2, "2024-05-20", 3, "50100", "10110", 20),
          EntryLine(30003, 5, "2024-05-20", 3, "50100", "10110", 50),
          EntryLine(10001, 1, "2024-05-02", 1, "10110", "40200", 700),
          EntryLine(990005, 1, "2024-05-03", 0, "50220", "10110", 900)};
}

// Holds one screen over the fixture's folders for tests that need a single opening. Tests that run
// a table of cases build a state and a model per case instead, because a model keeps its list,
// cursor and tab between handlers, while the Program is shared and has to be set again for each
// case.
class EntryScreenModelTest : public testing::MastersFolderTest {
 protected:
  // This body runs after model_ has been built, so the fixed date applies from FormCreate on and
  // not to the model's constructor.
  EntryScreenModelTest() { clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0}); }

  // Stores the book and then brings the running Program in line with it, since the screen takes
  // its settings from the Program as well as from the tables. With `pm1` 1 each department numbers
  // its own vouchers; with 0 the whole journal shares one sequence.
  void WriteJournalBook(int pm1, const std::vector<TBookLine>& lines) {
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}, {3, "高　校"}};
    book.accounts = testing::SharedChart();
    book.sub_accounts = {{"10120", "001", "Ａ銀行"}};
    book.lines = lines;
    Write(book);
    Program().ReloadFiscalSettings(pm1, 1, Date("2024-04-01"));
    // Kind 1 is a department that can be chosen and kind 2 a subtotal. The braces set the other
    // departments to 0.
    std::array<int, kDeptCount> kinds{};
    kinds[1] = kinds[2] = kinds[3] = 1;
    Program().ReloadDepartments(kinds, {});
    // Department 3 is current after each call, so a test that needs another one must choose it
    // after this helper and not before.
    Program().ChooseDepartment(3, Cp932String::FromUtf8("高　校"));
  }

  // Opens the screen in new-voucher mode (1) or correction mode (0). Mode and voucher number go
  // into the Program first because FormCreate and FormShow take no such arguments. A failed ASSERT
  // here only returns from this helper; the calling test runs on.
  void Open(int mode, const char* open_no = "") {
    Program().SetEntryMode(mode);
    Program().SetOpenVoucherNo(Cp932String(open_no));
    model_.FormCreate();
    ASSERT_TRUE(model_.FormShow(768));
  }

  // Counts lines by their debit code alone, which is enough here because every fixture line has
  // one; a line with only a credit side would not be counted.
  int FilledLines() const {
    int filled = 0;
    for (int i = 0; i < kVoucherLineCount; ++i) filled += model_.Line(i).Lcode.empty() ? 0 : 1;
    return filled;
  }

  // The declaration order matters: members are built from top to bottom, so the fake clock is in
  // place before the model, and state_ exists before model_ takes its reference to it. Destruction
  // runs the other way round, so the model goes first.
  platform::testing::ScopedFakeClock clock_;
  TEntryScreenState state_;
  EntryScreenModel model_{Program(), state_};
};

TEST_F(EntryScreenModelTest, EachOpenerAndMoveEndsInItsModeWithItsVoucher) {
  struct Case {
    const char* name;
    int opener_dept;
    int opener_mode;
    const char* open_no;
    // Runs after the opening; a null action checks the opening alone. A new voucher stands outside
    // the list while the cursor rests on the last entry. That is why the navigator shows 30003
    // from there, whichever button was pressed, but PageUp goes straight to 30002.
    std::function<void(EntryScreenModel&, TProgram&)> action;
    // The mode after the action, which need not match the opener's. Correction mode in a
    // department without vouchers falls back to a new one (20001). Going to the list tab ends new
    // mode but keeps the number, so that case has mode 0 with 30004 and no lines.
    int mode;
    int number;
    int lines;
  } cases[] = {
      {"main window", 3, 1, "", nullptr, 1, 30004, 0},
      {"cash book of department 1", 1, 1, "", nullptr, 1, 10002, 0},
      {"ledger with 990005", 3, 0, "990005", nullptr, 0, 990005, 1},
      {"ledger with 30002", 3, 0, "30002", nullptr, 0, 30002, 2},
      {"navigator first in new mode shows the last", 3, 1, "",
       [](EntryScreenModel& m, TProgram&) { m.DBNavigator1Click(TNavigateButton::First); }, 0, 30003, 3},
      {"navigator first in correction mode", 3, 0, "30003",
       [](EntryScreenModel& m, TProgram&) { m.DBNavigator1Click(TNavigateButton::First); }, 0, 30001, 1},
      {"PageUp in new mode shows the one before the last", 3, 1, "",
       [](EntryScreenModel& m, TProgram&) { m.PageUp(); }, 0, 30002, 2},
      {"PageUp then PageDown", 3, 1, "",
       [](EntryScreenModel& m, TProgram&) { m.PageUp(); m.PageDown(); }, 0, 30003, 3},
      {"number search", 3, 1, "",
       [](EntryScreenModel& m, TProgram&) { m.Edit3Enter(Cp932String("30001")); }, 0, 30001, 1},
      {"number search miss reloads the voucher at the cursor", 3, 1, "",
       [](EntryScreenModel& m, TProgram&) { m.PageUp(); m.Edit3Enter(Cp932String("77777")); }, 0, 30002, 2},
      {"empty department in correction mode", 2, 0, "", nullptr, 1, 20001, 0},
      {"list tab", 3, 1, "",
       [](EntryScreenModel& m, TProgram&) { m.PageControl1Change(TEntryTab::List); }, 0, 30004, 0},
      {"back to the entry tab with a voucher chosen", 3, 1, "",
       [](EntryScreenModel& m, TProgram& p) {
         // Setting the number on the Program plays the part of picking a voucher on the search
         // tab; the return to the entry tab then loads it for correction.
         m.PageControl1Change(TEntryTab::Search);
         p.SetOpenVoucherNo(Cp932String("30001"));
         m.PageControl1Change(TEntryTab::Entry);
       },
       0, 30001, 1},
      {"back to the entry tab without a voucher chosen", 3, 0, "30001",
       [](EntryScreenModel& m, TProgram& p) {
         // With the number emptied, the return to the entry tab starts a new voucher, even though
         // 30001 was on screen before the tab was left.
         m.PageControl1Change(TEntryTab::Check);
         p.SetOpenVoucherNo(Cp932String());
         m.PageControl1Change(TEntryTab::Entry);
       },
       1, 30004, 0},
  };
  // One journal serves all cases because none of them writes a voucher. The next number of
  // department 3 therefore stays 30004 throughout.
  WriteJournalBook(1, RangeJournal());
  const Cp932String dept_names[] = {Cp932String(), Cp932String::FromUtf8("本部"), Cp932String::FromUtf8("中学"),
                                    Cp932String::FromUtf8("高　校")};
  for (const Case& c : cases) {
    // A fresh state and model keep the cursor, tab and buffer of one case out of the next.
    TEntryScreenState state;
    EntryScreenModel model(Program(), state);
    Program().ChooseDepartment(c.opener_dept, dept_names[c.opener_dept]);
    Program().SetEntryMode(c.opener_mode);
    Program().SetOpenVoucherNo(Cp932String(c.open_no));
    model.FormCreate();
    ASSERT_TRUE(model.FormShow(768)) << c.name;
    if (c.action) c.action(model, Program());
    EXPECT_EQ(model.EntryMode(), c.mode) << c.name;
    EXPECT_EQ(model.CurrentVoucherNo(), c.number) << c.name;
    int filled = 0;
    // Repeats the count of FilledLines, which reads the fixture's model_ and not this local one.
    for (int i = 0; i < kVoucherLineCount; ++i) filled += model.Line(i).Lcode.empty() ? 0 : 1;
    EXPECT_EQ(filled, c.lines) << c.name;
    model.FormClose();
  }
  // No move may raise a message, and that includes the search for 77777, which finds nothing and
  // silently reloads the current voucher.
  EXPECT_TRUE(boxes_.texts().empty());
}

// The list walks each voucher once in number order, whatever order the
// lines were stored in and when the lines of one voucher disagree on the
// date, over the whole journal and over one department's vouchers.
TEST_F(EntryScreenModelTest, VoucherListWalksEachVoucherOnceInNumberOrder) {
  struct Case {
    const char* name;
    int pm1;
    std::vector<int> walk;
  } cases[] = {
      {"one sequence", 0, {10001, 30001, 30002, 30003, 990005}},
      {"by department", 1, {30001, 30002, 30003}},
  };
  // Voucher 30003 has three lines with three dates, stored apart from each other. A list taken per
  // number and date would hold it three times, and one sorted by date would put its line of
  // 2024-04-30 ahead of 30002, dated 2024-05-01.
  WriteJournalBook(0, {EntryLine(30003, 2, "2024-05-21", 3, "50100", "10110", 20),
                       EntryLine(990005, 1, "2024-05-03", 0, "50220", "10110", 900),
                       EntryLine(30001, 1, "2024-04-10", 3, "10110", "40100", 1000),
                       EntryLine(30003, 1, "2024-05-20", 3, "50100", "10110", 10),
                       EntryLine(10001, 1, "2024-05-02", 1, "10110", "40200", 700),
                       EntryLine(30002, 1, "2024-05-01", 3, "50100", "10110", 200),
                       EntryLine(30003, 5, "2024-04-30", 3, "50100", "10110", 50)});
  for (const Case& c : cases) {
    // Only the numbering setting changes between the cases; the journal stays as it is. With 0 the
    // list covers all five vouchers, with 1 only the three of department 3, which WriteJournalBook
    // left chosen.
    Program().ReloadFiscalSettings(c.pm1, 1, Date("2024-04-01"));
    TEntryScreenState state;
    EntryScreenModel model(Program(), state);
    // Correction mode is needed for the walk: in new mode the navigator's first button would show
    // the last voucher.
    Program().SetEntryMode(0);
    Program().SetOpenVoucherNo(Cp932String("30002"));
    model.FormCreate();
    ASSERT_TRUE(model.FormShow(768)) << c.name;
    // The walk below stops after the expected number of steps, so this count is what catches
    // surplus vouchers at the end of the list.
    EXPECT_EQ(model.VoucherCount(), static_cast<int>(c.walk.size())) << c.name;
    model.DBNavigator1Click(TNavigateButton::First);
    // The first voucher is recorded before the loop, so five vouchers take four PageDown calls.
    std::vector<int> walked = {model.CurrentVoucherNo()};
    for (std::size_t i = 1; i < c.walk.size(); ++i) {
      model.PageDown();
      walked.push_back(model.CurrentVoucherNo());
    }
    EXPECT_EQ(walked, c.walk) << c.name;
    model.FormClose();
  }
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(EntryScreenModelTest, LedgerVoucherAboveNineHundredNinetyThousandSetsDepartmentZero) {
  WriteJournalBook(1, RangeJournal());
  // Department 3 is the current one when the voucher is opened, so the 0 expected below has to
  // come from the voucher itself.
  Open(0, "990005");
  EXPECT_EQ(model_.DepartmentIndex(), 0);
  EXPECT_EQ(model_.Line(0).Lcode.bytes(), "50220");
  EXPECT_EQ(model_.Line(5).Bumonmei.ToUtf8(), "自動按分");
  EXPECT_EQ(model_.ModeLabel(), "訂正モード");
  EXPECT_TRUE(model_.CorrectionButtonsVisible());
}

TEST_F(EntryScreenModelTest, NewVoucherNumbersBySequenceOrDepartmentRange) {
  std::vector<TBookLine> one_to_57;
  // Odd numbers belong to department 3 and even ones to department 1. Department 2 has no voucher
  // at all and must still get 58 under the single sequence.
  for (int n = 1; n <= 57; ++n) one_to_57.push_back(EntryLine(n, 1, "2024-04-10", n % 2 ? 3 : 1, "10110", "40100", n));
  std::vector<TBookLine> dept3_1_to_57;
  // These numbers lie below department 3's range. The highest, 57, is lifted into it, so the next
  // voucher is 30058 and not 58.
  for (int n = 1; n <= 57; ++n) dept3_1_to_57.push_back(EntryLine(n, 1, "2024-04-10", 3, "10110", "40100", n));
  struct Case {
    const char* name;
    int pm1;
    std::vector<TBookLine> journal;
    int dept;
    int number;
  } cases[] = {
      {"department 3 empty", 1, {EntryLine(10001, 1, "2024-04-10", 1, "10110", "40100", 5)}, 3, 30001},
      {"department 0", 1, RangeJournal(), 0, 990006},
      {"department 0 empty", 1, {}, 0, 990001},
      {"one sequence after 57", 0, one_to_57, 3, 58},
      {"one sequence after 57 in another department", 0, one_to_57, 2, 58},
      {"department numbered 1 to 57 under per-department numbering", 1, dept3_1_to_57, 3, 30058},
  };
  for (const Case& c : cases) {
    // Each case needs a journal of its own in the same folder. A 990005 left over from the case
    // before, for instance, would give the empty department 0 the number 990006 instead of 990001.
    testing::RunSql("AAA", "DELETE FROM denpyou1");
    testing::RunSql("AAA", "DELETE FROM BUMON");
    testing::RunSql("AAA", "DELETE FROM kamoku");
    testing::RunSql("AAA", "DELETE FROM Mkamoku");
    testing::RunSql("AAA", "DELETE FROM hojokamoku");
    testing::RunSql("AAA", "DELETE FROM Mhojokamoku");
    WriteJournalBook(c.pm1, c.journal);
    // Has to follow WriteJournalBook, which chooses department 3.
    Program().ChooseDepartment(c.dept, Cp932String());
    TEntryScreenState state;
    EntryScreenModel model(Program(), state);
    Program().SetEntryMode(1);
    model.FormCreate();
    ASSERT_TRUE(model.FormShow(768)) << c.name;
    EXPECT_EQ(model.CurrentVoucherNo(), c.number) << c.name;
    // The number and the line numbers 1 to 20 are put on the blank lines as soon as the voucher is
    // set up, before anything is typed.
    EXPECT_EQ(model.Line(0).SNo, c.number) << c.name;
    EXPECT_EQ(model.Line(19).Sub_No, 20) << c.name;
    model.FormClose();
  }
}

// A department whose range is used up gets no number from the screen and a
// message naming it, instead of the first number of the next department.
TEST_F(EntryScreenModelTest, FullDepartmentRangeGivesNoNewNumber) {
  // 39999 is the last number of department 3's range, so adding one would give 40000.
  WriteJournalBook(1, {EntryLine(39999, 1, "2024-04-10", 3, "10110", "40100", 5)});
  Open(1);
  // 0 stands for no number, on the screen and on its lines alike; FreeVoucherNumber returns the
  // same value when it has none to give.
  EXPECT_EQ(model_.CurrentVoucherNo(), 0);
  EXPECT_EQ(model_.Line(0).SNo, 0);
  EXPECT_EQ(boxes_.texts(),
            std::vector<std::string>{"部門3の伝票番号が範囲（30001～39999）を超えるので、新しい伝票番号を付けられません。"});
}

TEST_F(EntryScreenModelTest, NewVoucherStartsOnTodayWithTwentyBlankLines) {
  WriteJournalBook(1, RangeJournal());
  Open(1);
  EXPECT_EQ(model_.CurrentVoucherNo(), 30004);
  EXPECT_EQ(model_.YearText().bytes(), "2024");
  EXPECT_EQ(model_.MonthText().bytes(), "6");
  EXPECT_EQ(model_.DayText().bytes(), "15");
  EXPECT_EQ(FilledLines(), 0);
  EXPECT_EQ(model_.ModeLabel(), "新規登録モード");
  EXPECT_EQ(model_.TemplateCaption(), "雛型読出");
  EXPECT_FALSE(model_.CorrectionButtonsVisible());
  EXPECT_EQ(model_.Focus(), TEntryFocus::Day);
  EXPECT_EQ(model_.VoucherCount(), 3) << "department 3's vouchers";
  // (768 - 339) / 43 is 9.98, which is rounded to 10.
  EXPECT_EQ(model_.PanelCount(), 10);
  EXPECT_NE(model_.Caption().ToUtf8().find("データパス名【"), std::string::npos);
  // The work table gets a row for each of the 20 lines, blank ones included.
  EXPECT_EQ(RowCountOf("WWW", "wkdenpyo"), 20);
}

TEST_F(EntryScreenModelTest, StoredLinesOneTwoFiveShowAsOneTwoThreeAndBlankLinesCarryTheDepartment) {
  WriteJournalBook(1, RangeJournal());
  Open(0, "30003");
  const char* amounts[] = {"10", "20", "50"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(model_.Line(i).Sub_No, i + 1);
    EXPECT_EQ(model_.Line(i).Lkingaku.bytes(), amounts[i]);
    EXPECT_EQ(model_.Line(i).Lkamoku.ToUtf8(), "人件費");
  }
  for (int i = 3; i < kVoucherLineCount; ++i) {
    EXPECT_EQ(model_.Line(i).Sub_No, i + 1);
    EXPECT_TRUE(model_.Line(i).Lcode.empty());
    EXPECT_EQ(model_.Line(i).flgT.bytes(), "3") << i;
    EXPECT_EQ(model_.Line(i).Bumonmei.ToUtf8(), "高校") << "spaces removed from the name";
    EXPECT_EQ(model_.Line(i).SNo, 30003);
  }
  EXPECT_EQ(model_.YearText().bytes(), "2024");
  EXPECT_EQ(model_.MonthText().bytes(), "5");
  EXPECT_EQ(model_.DayText().bytes(), "20");
  // Blank lines are stored with a null amount and not with 0, so only the three filled rows are
  // counted.
  EXPECT_EQ(Value("WWW", "SELECT Count(*) FROM wkdenpyo WHERE LKingaku IS NOT NULL"), "3");
}

// The work table holds 20 bytes of a department name of up to 40: the cut
// never splits a double-byte character.
TEST_F(EntryScreenModelTest, LongDepartmentNameIsCutOnACharacterBoundary) {
  WriteJournalBook(1, RangeJournal());
  // The name takes 25 bytes: one for the A and two for each of the 12 characters after it. The
  // single-byte A matters, because without it ten characters would end exactly at byte 20 and no
  // character would be split.
  testing::RunSql("AAA", "UPDATE BUMON SET Bumonmei = 'A学校法人第一高等学校附属' WHERE code = 3");
  Open(0, "30002");
  EXPECT_EQ(model_.Line(0).Bumonmei.ToUtf8(), "A学校法人第一高等学");
  // A and nine double-byte characters make 19 bytes; a tenth would need bytes 20 and 21.
  EXPECT_EQ(model_.Line(0).Bumonmei.size(), 19u);
  EXPECT_EQ(Value("WWW", "SELECT Bumonmei FROM wkdenpyo WHERE Sub_No = 1"), "A学校法人第一高等学");
  // Voucher 30002 has two lines, so row 20 is blank and shows that the cut applies to the names on
  // blank lines as well.
  EXPECT_EQ(Value("WWW", "SELECT Bumonmei FROM wkdenpyo WHERE Sub_No = 20"), "A学校法人第一高等学");
}

TEST_F(EntryScreenModelTest, DepartmentBoxRefusesSubtotalsAndFollowsTheNumbering) {
  struct Case {
    const char* name;
    int pm1;
    int password_mode;
    int subtotal;  // a department made a subtotal, 0 none
    int chosen;
    int dept_after;
    // Every case starts on 30002. A refusal and the single sequence both leave it there, while
    // per-department numbering moves to the last voucher of the chosen department: 10001 for
    // department 1, and 30003 when department 3 is chosen again.
    int number_after;
    const char* message;
    bool box_enabled;
  } cases[] = {
      {"subtotal refused", 1, 0, 2, 2, 3, 30002, "ここは[小計]であるので、選択できません。", true},
      {"one sequence keeps the voucher in correction mode", 0, 0, 0, 1, 1, 30002, nullptr, true},
      {"per-department numbering shows the department's last voucher", 1, 0, 0, 1, 1, 10001, nullptr, true},
      {"passwords on disable the box", 1, 1, 0, 3, 3, 30003, nullptr, false},
  };
  WriteJournalBook(1, RangeJournal());
  for (const Case& c : cases) {
    Program().ReloadFiscalSettings(c.pm1, 1, Date("2024-04-01"));
    std::array<int, kDeptCount> kinds{};
    kinds[1] = kinds[2] = kinds[3] = 1;
    if (c.subtotal) kinds[c.subtotal] = 2;
    Program().ReloadDepartments(kinds, {});
    Program().SetDeptPasswordMode(c.password_mode);
    // Earlier cases leave department 1 chosen, so the start is set again each time.
    Program().ChooseDepartment(3, Cp932String::FromUtf8("高　校"));
    // Collects the messages of this case alone, so the refusal in the first case does not show up
    // in the later ones.
    platform::testing::ScriptedMessageBoxes boxes;
    TEntryScreenState state;
    EntryScreenModel model(Program(), state);
    Program().SetEntryMode(0);
    Program().SetOpenVoucherNo(Cp932String("30002"));
    model.FormCreate();
    ASSERT_TRUE(model.FormShow(768)) << c.name;
    model.ComboBox1Change(c.chosen);
    EXPECT_EQ(model.DepartmentIndex(), c.dept_after) << c.name;
    // The screen's department and the Program's must change together, and a refusal must leave
    // both on 3.
    EXPECT_EQ(Program().Department().DeptIndex, c.dept_after) << c.name;
    EXPECT_EQ(model.CurrentVoucherNo(), c.number_after) << c.name;
    EXPECT_EQ(model.EntryMode(), 0) << c.name;
    EXPECT_EQ(model.DepartmentBoxEnabled(), c.box_enabled) << c.name;
    if (c.message)
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message}) << c.name;
    else
      EXPECT_TRUE(boxes.texts().empty()) << c.name;
    model.FormClose();
  }
}

TEST_F(EntryScreenModelTest, DisplayMarksOfTheChosenDepartmentReachTheWorkChart) {
  WriteJournalBook(1, RangeJournal());
  // A mark set, one taken away and one the work chart already holds: only
  // the marks that differ are written, and every one arrives.
  testing::RunSql("AAA",
                  "UPDATE kamoku SET B01 = 1 WHERE code = '40100';"
                  "UPDATE kamoku SET B01 = 2 WHERE code = '10110'");
  Open(1);
  // B01 is the mark column for department 1 and FlgJ the mark in the work chart. These values are
  // set after the opening so that they stand just before the change of department, whatever the
  // opening wrote.
  testing::RunSql("WWW",
                  "UPDATE kamoku SET FlgJ = 3 WHERE code = '10120';"
                  "UPDATE kamoku SET FlgJ = 2 WHERE code = '10110'");
  model_.ComboBox1Change(1);
  EXPECT_EQ(Value("WWW", "SELECT FlgJ FROM kamoku WHERE code = '40100'"), "1");
  EXPECT_EQ(Value("WWW", "SELECT FlgJ FROM kamoku WHERE code = '10110'"), "2");
  // Account 10120 was given no mark for department 1, so the 3 in the work chart has to be
  // cleared; a null reads back as an empty text.
  EXPECT_EQ(Value("WWW", "SELECT FlgJ FROM kamoku WHERE code = '10120'"), "");
}

// A year or month that is empty or not a number gets its field's message
// like one out of range, instead of a conversion failure.
TEST_F(EntryScreenModelTest, DateFieldsRefuseWhatIsOutOfRangeOrNotANumber) {
  struct Case {
    const char* name;
    bool year;
    const char* text;
    bool accepted;
  } cases[] = {
      {"year 3001", true, "3001", false}, {"year 3000", true, "3000", true}, {"empty year", true, "", false},
      {"year ab", true, "ab", false},     {"month 13", false, "13", false},  {"month 0", false, "0", false},
      {"month 12", false, "12", true},    {"empty month", false, "", false}, {"month ab", false, "ab", false},
  };
  WriteJournalBook(1, RangeJournal());
  Open(1);
  for (const Case& c : cases) {
    platform::testing::ScriptedMessageBoxes boxes;
    // All cases run on one open screen. A refused text empties its field, so an accepted one such
    // as 3000 right after 3001 has to be put back into the field by the handler itself.
    const bool accepted = c.year ? model_.Edit4Exit(Cp932String(c.text)) : model_.Edit5Exit(Cp932String(c.text));
    EXPECT_EQ(accepted, c.accepted) << c.name;
    const Cp932String& shown = c.year ? model_.YearText() : model_.MonthText();
    if (c.accepted) {
      EXPECT_EQ(shown.bytes(), c.text) << c.name;
      EXPECT_TRUE(boxes.texts().empty()) << c.name;
      continue;
    }
    EXPECT_TRUE(shown.empty()) << c.name;
    EXPECT_EQ(model_.Focus(), c.year ? TEntryFocus::Year : TEntryFocus::Month) << c.name;
    ASSERT_EQ(boxes.boxes().size(), 1u) << c.name;
    EXPECT_EQ(boxes.texts()[0], c.year ? "このシステムでは入力できませんのでバージョンアップして下さい。"
                                       : "もう一度,入れ直してください。")
        << c.name;
    EXPECT_EQ(boxes.boxes()[0].Type, platform::TMsgDlgType::mtWarning) << c.name;
  }
}

// The manual opens only over https, and only for a product that has one.
TEST_F(EntryScreenModelTest, ManualLinkOpensTheProductsDocumentOverHttpsOnly) {
  struct Case {
    const char* name;
    const char* site;
    const char* product;
    std::vector<std::string> opened;
  } cases[] = {
      {"https site", "https://example.jp/manual", "vesQ7K3", {"https://example.jp/manual/vesQ_shiwake.pdf"}},
      {"sibling product", "https://example.jp/manual/", "vesN8K3", {"https://example.jp/manual/vesN_shiwake.pdf"}},
      {"plain http refused", "http://example.jp/manual", "vesQ7K3", {}},
      {"product without a manual", "https://example.jp/manual", "other", {}},
  };
  WriteJournalBook(1, RangeJournal());
  Open(1);
  for (const Case& c : cases) {
    // Records what would be opened instead of starting a browser, with a new record for each case.
    platform::testing::RecordingDesktopLauncher desktop;
    // Works on a copy of the current settings so that only the site address changes. The cases
    // give it with and without a closing slash, and both must lead to a link with exactly one
    // slash before the document.
    TInstallationSettings installation = Program().Installation();
    installation.HomePageAddress = Cp932String(c.site);
    Program().ReloadInstallation(installation);
    Program().SetProductCode(Cp932String(c.product));
    model_.Label4DblClick();
    EXPECT_EQ(desktop.opened(), c.opened) << c.name;
  }
}

// The quotient is rounded to the nearest whole number. Height 768 gives 9.98 and so 10 panels,
// where cutting off would give 9; height 403 gives 1.49 and so 1, where rounding up would give 2.
TEST(EntryPanelCountTest, PanelsOfFortyThreePixelsBelowTheHeader) {
  struct Case {
    int height;
    int panels;
  } cases[] = {{768, 10}, {1024, 16}, {360, 0}, {403, 1}};
  for (const Case& c : cases) EXPECT_EQ(EntryPanelCount(c.height), c.panels) << c.height;
}

// The suffix of the document cannot be derived from the end of the code: codes ending in K3 lead
// to names with and without a suffix, and one ending in K9 leads to K5. A code without a manual
// gives an empty name, and the link then opens nothing.
TEST(EntryManualDocumentTest, TheDocumentFollowsTheProductCode) {
  struct Case {
    const char* code;
    const char* document;
  } cases[] = {{"vesQ7K3", "vesQ_shiwake.pdf"},   {"vesM7K2", "vesM_shiwakeK2.pdf"},
               {"vesN8K3", "vesN_shiwake.pdf"},   {"vesW8K3", "vesW_shiwakeK3.pdf"},
               {"vesT9K9", "vesT_shiwakeK5.pdf"}, {"other", ""}};
  for (const Case& c : cases) EXPECT_EQ(EntryManualDocument(Cp932String(c.code)), c.document) << c.code;
}

}  // namespace
}  // namespace app
