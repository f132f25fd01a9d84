// The line grid's keys without widgets, on a new voucher of department 3
// (its work chart loaded), the pickers, lists, learning box and popup
// scripted.

#include "app/journal/entry/line_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/journal/entry/entry_screen_model.h"
#include "app/masters/charts/picker_model.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using testing::RunSql;
using F = TLineField;
using K = TLineKey;
using TRows = std::vector<std::vector<std::string>>;

// Sets up a written book with department 3 chosen and a new voucher open. Each test gets its own
// object, so the line buffer, the remembered codes and the scripted screens start afresh.
class LineKeysTest : public testing::MastersFolderTest {
 public:
  using testing::MastersFolderTest::Program;
  // The steps build on one another: the book is written first, then the fiscal year and the
  // departments are loaded from it, the department is chosen, and only then is the entry screen
  // created and shown.
  LineKeysTest() {
    // 15 June 2024 lies inside the fiscal year that begins on 1 April 2024, so the result does not
    // depend on the day the tests run.
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}};
    book.accounts = testing::SharedChart();
    // The book's only sub-account; the sub-account lookup case below finds its name under 10120.
    book.sub_accounts = {{"10120", "001", "Ａ銀行"}};
    Write(book);
    Program().ReloadFiscalSettings(1, 1, Date("2024-04-01"));
    std::array<int, kDeptCount> kinds{};
    kinds[1] = kinds[2] = kinds[3] = 1;
    Program().ReloadDepartments(kinds, {});
    Program().ChooseDepartment(3, Cp932String::FromUtf8("高校"));
    // Any mode but 0 makes the budget popup take the program's department instead of the line's
    // flgT.
    Program().SetEntryMode(1);
    entry_.FormCreate();
    EXPECT_TRUE(entry_.FormShow(768));
    // Supplies propose tax class 1.
    RunSql("WWW", "Update kamoku Set FlgF=1 Where code='50210'");
    PickerModel::ClearJumpBuffers();
  }

  // Names are compared as UTF-8, the form of the literals in this file.
  static std::string U(const Cp932String& text) { return text.ToUtf8(); }

  platform::testing::ScopedFakeClock clock_;
  platform::testing::ScriptedModalScreens screens_;
  // Declared before entry_ and keys_, which are constructed from it; members are built in the
  // order of their declaration.
  TEntryScreenState state_;
  EntryScreenModel entry_{Program(), state_};
  // No owner is passed, so no widget is needed.
  LineKeys keys_{Program(), state_};
};

// Runs a table of cases on the second line. A case prepares the line, sends its keys through
// KeyDown, and then checks the last focus, the line's content, the screens opened and the messages
// shown.
TEST_F(LineKeysTest, EnterInTheCodesAndAmountsLooksUpProposesAndMovesOn) {
  struct Step {
    F field;
    K key;
  };
  // `prepare` and `check` may be null and are then skipped. `screens` and `messages` are compared
  // in full, so an empty list asserts that nothing opened or was told.
  struct Case {
    const char* name;
    std::function<void(TDenpyou3&, LineKeysTest&)> prepare;
    std::vector<Step> steps;  // on line 2 (index 1); the last step's focus is checked
    TLineFocus focus;
    std::function<void(const TDenpyou3&)> check;
    std::vector<std::string> screens;
    std::vector<std::string> messages = {};
  } cases[] = {
      {"a 5-character code skips the picker",
       [](TDenpyou3& l, LineKeysTest&) { l.Lcode = Cp932String("50100"); }, {{F::L1, K::Enter}}, {1, F::L5},
       [](const TDenpyou3& l) { EXPECT_EQ(U(l.Lkamoku), "人件費"); }, {}},
      {"a part of a code opens the picker on the nearest account",
       [](TDenpyou3& l, LineKeysTest&) { l.Lcode = Cp932String("501"); }, {{F::L1, K::Enter}}, {1, F::L5},
       [](const TDenpyou3& l) { EXPECT_EQ(l.Lcode.bytes(), "50100"); }, {"Tkamoku_SEL"}},
      {"an empty code and no frequent accounts opens the picker",
       [](TDenpyou3&, LineKeysTest& t) {
         // Plays the user: it moves the open picker to 50220 and answers OK, so that row comes
         // back to ChooseAccount.
         t.screens_.OnShow("Tkamoku_SEL", [] {
           PickerInUse()->Position(Cp932String("50220"));
           return platform::mrOk;
         });
       },
       {{F::L1, K::Enter}}, {1, F::L5}, [](const TDenpyou3& l) { EXPECT_EQ(l.Lcode.bytes(), "50220"); },
       {"Tkamoku_SEL"}},
      {"an empty code with frequent accounts opens their list",
       [](TDenpyou3&, LineKeysTest& t) {
         // One stored row is enough for the list to open in place of the picker.
         RunSql("WWW", "Insert Into WKTBL0 (renNo, code1) Values (1, '50210')");
         // The script puts its choice in the program's pick, where ChooseAccount reads it once the
         // list has closed.
         t.screens_.OnShow("TWKTBL0", [&t] {
           t.Program().PickAccount(Cp932String("50210"), Cp932String());
           return platform::mrOk;
         });
       },
       {{F::L1, K::Enter}}, {1, F::L5}, [](const TDenpyou3& l) { EXPECT_EQ(U(l.Lkamoku), "消耗品費"); },
       {"TWKTBL0"}},
      {"an account with sub-accounts goes to the sub-account",
       [](TDenpyou3& l, LineKeysTest&) { l.Lcode = Cp932String("10120"); }, {{F::L1, K::Enter}}, {1, F::L3},
       nullptr, {}},
      {"an account without sub-accounts drops the one left on the line",
       [](TDenpyou3& l, LineKeysTest&) {
         // The 001 stands for a sub-account left by an earlier code; Enter on 50100 has to remove
         // it.
         l.Lcode = Cp932String("50100");
         l.LHcode = Cp932String("001");
       },
       {{F::L1, K::Enter}}, {1, F::L5}, [](const TDenpyou3& l) { EXPECT_TRUE(l.LHcode.empty()); }, {}},
      {"an unknown code is told and kept to be corrected, and the focus stays",
       [](TDenpyou3& l, LineKeysTest&) { l.Lcode = Cp932String("99999"); }, {{F::L1, K::Enter}}, {1, F::L1},
       [](const TDenpyou3& l) {
         // The text stays so that it can be corrected; only the name goes.
         EXPECT_EQ(l.Lcode.bytes(), "99999");
         EXPECT_TRUE(l.Lkamoku.empty());
       },
       {}, {"「99999」は科目にないコードです。"}},
      {"a total line is not taken: it is told and kept to be corrected, and the focus stays",
       [](TDenpyou3& l, LineKeysTest&) { l.Lcode = Cp932String("50200"); }, {{F::L1, K::Enter}}, {1, F::L1},
       [](const TDenpyou3& l) {
         // Unlike 99999 this code is in the chart, so the refusal comes from its being a total,
         // with a message of its own.
         EXPECT_EQ(l.Lcode.bytes(), "50200");
         EXPECT_TRUE(l.Lkamoku.empty());
       },
       {}, {"「50200」は見出しか合計の科目ですので、仕訳には使えません。"}},
      {"the counter list is the one of the line's own debit account",
       [](TDenpyou3& l, LineKeysTest& t) {
         // The debit code is only on the line and was never entered with Enter, so the pick still
         // names 40100 from another line.
         l.Lcode = Cp932String("50100");
         // Chosen on another line, left behind by the arrows.
         t.Program().PickAccount(Cp932String("40100"), Cp932String());
         RunSql("WWW", "Insert Into WKTBL1 (code1, renNo, code2) Values ('50100', 1, '10110')");
         t.screens_.OnShow("TWKTBL1", [&t] {
           // Checked while the list is open, the moment at which the pick must already name this
           // line's debit account.
           EXPECT_EQ(t.Program().Pick().PickCode.bytes(), "50100");
           t.Program().PickAccount2(Cp932String("10110"), Cp932String());
           return platform::mrOk;
         });
       },
       {{F::R1, K::Enter}}, {1, F::R5}, [](const TDenpyou3& l) { EXPECT_EQ(U(l.Rkamoku), "現金"); },
       {"TWKTBL1"}},
      {"an empty credit code without a counter list opens the picker",
       [](TDenpyou3& l, LineKeysTest& t) {
         l.Lcode = Cp932String("50100");
         // The only pair belongs to 40100, so the search under 50100 finds nothing and the picker
         // opens.
         RunSql("WWW", "Insert Into WKTBL1 (code1, renNo, code2) Values ('40100', 1, '10110')");
         t.screens_.OnShow("Tkamoku_SEL", [] {
           PickerInUse()->Position(Cp932String("10110"));
           return platform::mrOk;
         });
       },
       {{F::R1, K::Enter}}, {1, F::R5}, [](const TDenpyou3& l) { EXPECT_EQ(l.Rcode.bytes(), "10110"); },
       {"Tkamoku_SEL"}},
      {"a new account with class 1 proposes 1 in an empty class",
       [](TDenpyou3& l, LineKeysTest& t) {
         // Runs while the field is still empty: the remembered code is empty, the chosen one
         // 50210, and the difference lets the class be proposed.
         t.keys_.L1Enter(1);
         l.Lcode = Cp932String("50210");
         l.Lkingaku = Cp932String("1000");
       },
       {{F::L1, K::Enter}, {F::L5, K::Enter}}, {1, F::L6},
       [](const TDenpyou3& l) {
         EXPECT_EQ(l.LflgS.bytes(), "1");
         // Class 1 is no row of syohizei: its name shows on the current line only.
         EXPECT_TRUE(l.LkubunS.empty());
       },
       {}},
      {"passing through an unchanged account proposes nothing",
       [](TDenpyou3& l, LineKeysTest& t) {
         // Here the code is set before L1Enter, so the remembered and the chosen code are both
         // 50210. The focus still goes to the class field, because the account has a default
         // class.
         l.Lcode = Cp932String("50210");
         t.keys_.L1Enter(1);
       },
       {{F::L1, K::Enter}, {F::L5, K::Enter}}, {1, F::L6},
       [](const TDenpyou3& l) { EXPECT_TRUE(l.LflgS.empty()); }, {}},
      {"a class on the line stays",
       [](TDenpyou3& l, LineKeysTest& t) {
         // The account is new here as well; only the 2 already on the line keeps the proposed 1
         // out.
         t.keys_.L1Enter(1);
         l.Lcode = Cp932String("50210");
         l.LflgS = Cp932String("2");
       },
       {{F::L1, K::Enter}, {F::L5, K::Enter}}, {1, F::L6},
       [](const TDenpyou3& l) { EXPECT_EQ(l.LflgS.bytes(), "2"); }, {}},
      {"an account without a class clears the class and goes to the credit code",
       [](TDenpyou3& l, LineKeysTest&) {
         // 50100 has no default class, so Enter on the amount wipes the 2 and skips the class
         // field.
         l.Lcode = Cp932String("50100");
         l.LflgS = Cp932String("2");
       },
       {{F::L1, K::Enter}, {F::L5, K::Enter}}, {1, F::R1},
       [](const TDenpyou3& l) { EXPECT_TRUE(l.LflgS.empty()); }, {}},
      {"an empty credit amount takes the debit amount",
       [](TDenpyou3& l, LineKeysTest&) {
         // The credit code does not go through Enter, so the line has no default class and the
         // focus moves straight to the description.
         l.Lcode = Cp932String("50100");
         l.Lkingaku = Cp932String("12000");
         l.Rcode = Cp932String("10110");
       },
       {{F::R5, K::Enter}}, {1, F::Teki1}, [](const TDenpyou3& l) { EXPECT_EQ(l.Rkingaku.bytes(), "12000"); },
       {}},
      {"department 0 with unequal amounts says so and the focus stays",
       [](TDenpyou3& l, LineKeysTest& t) {
         // Only department 0 demands equal amounts; the loop sets the department back to 3 before
         // the next case.
         t.state_.VoucherDept = 0;
         l.Lcode = Cp932String("50220");
         l.Lkingaku = Cp932String("1000");
         l.Rcode = Cp932String("10110");
         l.Rkingaku = Cp932String("900");
       },
       {{F::R5, K::Enter}}, {1, F::R5}, [](const TDenpyou3& l) { EXPECT_EQ(l.Rkingaku.bytes(), "900"); }, {},
       {"自動按分仕訳では複合仕訳は出来ません。単一仕訳にしてください。"}},
      {"department 0 with unequal negative amounts says so as well",
       [](TDenpyou3& l, LineKeysTest& t) {
         // Shows that the comparison reads the sign: -1000 and -900 are two different amounts, not
         // two unreadable ones that would count as equal.
         t.state_.VoucherDept = 0;
         l.Lcode = Cp932String("50220");
         l.Lkingaku = Cp932String("-1000");
         l.Rcode = Cp932String("10110");
         l.Rkingaku = Cp932String("-900");
       },
       {{F::R5, K::Enter}}, {1, F::R5}, nullptr, {},
       {"自動按分仕訳では複合仕訳は出来ません。単一仕訳にしてください。"}},
      {"department 0 takes the same amount written another way",
       [](TDenpyou3& l, LineKeysTest& t) {
         // "△1,000" and "-1000" both read as minus one thousand, so the texts differ but the
         // amounts agree.
         t.state_.VoucherDept = 0;
         l.Lcode = Cp932String("50220");
         l.Lkingaku = Cp932String::FromUtf8("△1,000");
         l.Rcode = Cp932String("10110");
         l.Rkingaku = Cp932String("-1000");
       },
       {{F::R5, K::Enter}}, {1, F::Teki1}, nullptr, {}},
      {"the sub-account lookup uses the line's own account",
       [](TDenpyou3& l, LineKeysTest& t) {
         // 001 is complete, so no picker opens. The pick names 50100, which has no sub-account in
         // this book; a lookup through the pick would find no name.
         l.Lcode = Cp932String("10120");
         l.LHcode = Cp932String("001");
         t.Program().PickAccount(Cp932String("50100"), Cp932String());
       },
       {{F::L3, K::Enter}}, {1, F::L5}, [](const TDenpyou3& l) { EXPECT_EQ(U(l.LHkamoku), "Ａ銀行"); }, {}},
      {"Enter on the second description goes to the next line", nullptr, {{F::Teki2, K::Enter}}, {2, F::L1},
       nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, so it holds the messages of that case alone.
    platform::testing::ScriptedMessageBoxes boxes;
    // The cases share one database, buffer and program, so the lists, the lines, the department
    // and the pick are reset before each of them.
    RunSql("WWW", "Delete From WKTBL0");
    RunSql("WWW", "Delete From WKTBL1");
    for (TDenpyou3& line : state_.VoucherBuffer) line = TDenpyou3();
    state_.VoucherDept = 3;
    Program().SetPick(TAccountPick());
    // The record of shown screens grows over the whole test; those from this count on belong to
    // the current case.
    const std::size_t shown_before = screens_.shown().size();
    // Set before `prepare`, which may script the same screen again for its own case.
    screens_.Answer("Tkamoku_SEL", platform::mrOk);
    screens_.Answer("Thojo_SEL", platform::mrOk);
    if (c.prepare) c.prepare(state_.VoucherBuffer[1], *this);
    std::optional<TLineFocus> focus;
    // Later steps overwrite the focus, so L1 followed by L5 is judged by where L5 leads.
    for (const Step& step : c.steps) focus = keys_.KeyDown(1, step.field, step.key);
    // Stops the test here if there is no focus, because the next line reads the value.
    ASSERT_TRUE(focus.has_value());
    EXPECT_EQ(*focus, c.focus);
    if (c.check) c.check(state_.VoucherBuffer[1]);
    std::vector<std::string> shown;
    for (std::size_t i = shown_before; i < screens_.shown().size(); ++i) shown.push_back(screens_.shown()[i].Name);
    EXPECT_EQ(shown, c.screens);
    EXPECT_EQ(boxes.texts(), c.messages);
  }
}

// The rows run in order on one object, and the first two depend on that: Up reaches the day field
// because the grid is at its beginning, and the Down after it ends that state.
TEST_F(LineKeysTest, ArrowsMoveAsTheTableSays) {
  struct Case {
    int line;
    F field;
    K key;
    bool ctrl_alone;
    std::optional<TLineFocus> focus;  // none: the key stays in the field
  } cases[] = {
      {0, F::L1, K::Up, false, TLineFocus{0, F::L1, true}},  // just loaded: the day field
      {3, F::L1, K::Down, false, TLineFocus{4, F::L1}},
      {3, F::L1, K::Left, false, std::nullopt},
      {3, F::L1, K::Right, false, TLineFocus{3, F::L5}},
      {3, F::L3, K::Down, false, TLineFocus{4, F::L1}},
      {3, F::L5, K::Left, false, TLineFocus{3, F::L1}},
      {3, F::L5, K::Down, false, TLineFocus{4, F::L5}},
      {3, F::L6, K::Right, false, TLineFocus{3, F::R1}},
      {3, F::R1, K::Up, false, TLineFocus{2, F::R1}},
      {3, F::R1, K::Left, false, TLineFocus{3, F::L5}},
      {3, F::R3, K::Right, false, TLineFocus{3, F::R5}},
      {3, F::R5, K::Right, false, TLineFocus{3, F::Teki1}},
      {3, F::R6, K::Down, false, TLineFocus{4, F::R5}},
      {3, F::Teki1, K::Down, false, TLineFocus{3, F::Teki2}},
      {3, F::Teki1, K::Left, false, TLineFocus{3, F::R5}},
      {3, F::Teki1, K::Left, true, std::nullopt},
      {3, F::Teki1, K::Right, false, std::nullopt},
      {3, F::Teki2, K::Up, false, TLineFocus{3, F::Teki1}},
      {3, F::Teki2, K::Down, false, TLineFocus{4, F::Teki1}},
  };
  // Without this the first row would depend on what happened to the grid before.
  keys_.Reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + " field " + std::to_string(static_cast<int>(c.field)) + " key " +
                 std::to_string(static_cast<int>(c.key)));
    // The lines are still blank, so Down passes over the sub-account and class fields; the checks
    // after the loop fill them.
    EXPECT_EQ(keys_.KeyDown(c.line, c.field, c.key, c.ctrl_alone), c.focus);
  }
  // A line that holds a sub-account or a class is visited on the way down.
  state_.VoucherBuffer[5].LHcode = Cp932String("001");
  state_.VoucherBuffer[5].RflgS = Cp932String("1");
  // The same key on a blank line led to the next line's code; the filled LHcode puts L3 in
  // between.
  EXPECT_EQ(keys_.KeyDown(5, F::L1, K::Down), (TLineFocus{5, F::L3}));
  EXPECT_EQ(keys_.KeyDown(5, F::R5, K::Down), (TLineFocus{5, F::R6}));
  // Up on line 1 after moving about stays there first, then reaches the day.
  EXPECT_EQ(keys_.KeyDown(0, F::L1, K::Up), (TLineFocus{0, F::L1}));
  // The Up before this one only marked the beginning again, as the Down keys of the table had
  // cleared the mark.
  EXPECT_EQ(keys_.KeyDown(0, F::L1, K::Up), (TLineFocus{0, F::L1, true}));
}

// Follows one line from typed amount keys to its copy by "*" and on to the footer totals.
TEST_F(LineKeysTest, AmountKeysStarAndTotals) {
  TDenpyou3& line = state_.VoucherBuffer[0];
  line.Lkingaku = Cp932String("12");
  EXPECT_TRUE(keys_.L5KeyPress(0, '/'));
  EXPECT_EQ(line.Lkingaku.bytes(), "12000");
  // The key is used up even in an empty field, which stays empty.
  EXPECT_TRUE(keys_.R5KeyPress(0, '.'));
  EXPECT_TRUE(line.Rkingaku.empty());
  // False leaves the digit to the field, which enters it itself.
  EXPECT_FALSE(keys_.L5KeyPress(0, '5'));
  EXPECT_EQ(AmountAfterKey(Cp932String("3"), '/')->bytes(), "3000");

  line.Lcode = Cp932String("50210");
  line.Rcode = Cp932String("10110");
  line.Rkingaku = Cp932String("12000");
  line.LflgS = Cp932String("1");
  // Both marks are set so that the copy can show the difference: flgU is taken over, flgV is not.
  line.flgU = 1;
  line.flgV = 1;
  line.tekiyou1 = Cp932String::FromUtf8("コピー用紙");
  EXPECT_EQ(keys_.L1KeyPress(0, '*'), std::nullopt) << "no line above the first";
  EXPECT_EQ(keys_.L1KeyPress(1, 'a'), std::nullopt);
  EXPECT_EQ(keys_.L1KeyPress(1, '*'), (TLineFocus{1, F::Teki1}));
  const TDenpyou3& copy = state_.VoucherBuffer[1];
  EXPECT_EQ(copy.Lcode.bytes(), "50210");
  EXPECT_EQ(copy.Rkingaku.bytes(), "12000");
  EXPECT_EQ(copy.LflgS.bytes(), "1");
  EXPECT_EQ(copy.flgU, 1);
  EXPECT_EQ(copy.flgV, 0) << "the unsettled mark is not copied";
  EXPECT_EQ(copy.Sub_No, 2) << "the line keeps its number";
  EXPECT_EQ(U(copy.tekiyou1), "コピー用紙");
  // No call of ShowTotals comes before this; "*" redoes the totals itself. Two lines of 12,000
  // each make 24,000.
  EXPECT_EQ(keys_.DebitTotalText(), "           24,000");
  EXPECT_EQ(keys_.CreditTotalText(), "           24,000");
  // Negative amounts, typed in any of the forms an amount is read in, count.
  state_.VoucherBuffer[2].Lkingaku = Cp932String::FromUtf8("△1,500");
  // Both texts read as -1,500, which takes each side from 24,000 to 22,500.
  state_.VoucherBuffer[2].Rkingaku = Cp932String("-1500");
  // The amounts were written straight into the buffer, so the totals have to be asked for.
  keys_.ShowTotals();
  EXPECT_EQ(keys_.DebitTotalText(), "           22,500");
  EXPECT_EQ(keys_.CreditTotalText(), "           22,500");
  EXPECT_EQ(FormatTotal(0), std::string(16, ' ') + "0");
  // The figure has 10 characters with sign and commas, so 7 spaces lead it.
  EXPECT_EQ(FormatTotal(-1234567), "       -1,234,567");
}

// Leaves both code fields of a line while the pick holds accounts of another line, and checks that
// the lists follow the line.
TEST_F(LineKeysTest, LeavingTheCodesLearnsTheLinesOwnAccounts) {
  RunSql("WWW", "Insert Into WKTBL0 (renNo, code1) Values (1, '50100')");
  RunSql("WWW", "Insert Into WKTBL0 (renNo, code1) Values (2, '50210')");
  // Stored last on purpose: learning 50220 has to move it from place 3 to 1 without listing it
  // twice.
  RunSql("WWW", "Insert Into WKTBL0 (renNo, code1) Values (3, '50220')");
  // 10110 is new for this debit account, so it goes in front and 10120 moves to place 2.
  RunSql("WWW", "Insert Into WKTBL1 (code1, renNo, code2) Values ('50220', 1, '10120')");
  TDenpyou3& line = state_.VoucherBuffer[4];
  line.Lcode = Cp932String("50220");
  line.Rcode = Cp932String("10110");
  // Another line's accounts, left behind by the arrows.
  Program().PickAccount(Cp932String("50100"), Cp932String());
  Program().PickAccount2(Cp932String("40100"), Cp932String());
  // Learning from the pick would have put 50100 first and stored 40100 as the counter account.
  keys_.L1Exit(4);
  keys_.R1Exit(4);
  EXPECT_EQ(Rows("WWW", "Select renNo, code1 From WKTBL0 Order By renNo"),
            (TRows{{"1", "50220"}, {"2", "50100"}, {"3", "50210"}}));
  EXPECT_EQ(Rows("WWW", "Select code1, renNo, code2 From WKTBL1 Order By code1, renNo"),
            (TRows{{"50220", "1", "10110"}, {"50220", "2", "10120"}}));

  // Leaving an emptied debit code clears the debit side.
  line.Lcode = Cp932String();
  line.Lkingaku = Cp932String("5");
  // An empty code learns nothing; it only clears the debit side, here the amount of 5.
  keys_.L1Exit(4);
  EXPECT_TRUE(line.Lkingaku.empty());
}

TEST_F(LineKeysTest, TheFirstDescriptionOpensTheLearningBoxWithTheLinesAccounts) {
  TDenpyou3& line = state_.VoucherBuffer[2];
  // The line has a credit account only; one side is enough for the box to open.
  line.Rcode = Cp932String("10110");
  screens_.OnShow(kLearningBoxScreen, [this] {
    // Checked inside the script, because the pick must hold this line's accounts at the time the
    // box is open. The empty debit code has to arrive as empty.
    EXPECT_TRUE(Program().Pick().PickCode.empty());
    EXPECT_EQ(Program().Pick().PickCode2.bytes(), "10110");
    // Hands the text back by copying the pick, changing it and storing it; KeyDown then reads
    // PickText from the program.
    TAccountPick pick = Program().Pick();
    pick.PickText = Cp932String::FromUtf8("水道代／６月分");
    Program().SetPick(pick);
    return platform::mrOk;
  });
  EXPECT_EQ(keys_.teki1KeyDown(2, K::Enter), (TLineFocus{2, F::Teki2}));
  EXPECT_EQ(U(line.tekiyou1), "水道代／６月分");
  // A description already there only moves on.
  EXPECT_EQ(keys_.teki1KeyDown(2, K::Enter), (TLineFocus{2, F::Teki2}));
  // Still one: the second Enter found a description and opened nothing.
  EXPECT_EQ(screens_.shown().size(), 1u);
}

TEST_F(LineKeysTest, TheBudgetPopupOpensOnTheChosenAccountWhenTicked) {
  screens_.Answer(kBudgetPopupScreen, platform::mrOk);
  // Without the tick, Enter in the code would not open the popup.
  state_.BudgetPopupChecked = true;
  state_.VoucherBuffer[0].Lcode = Cp932String("50100");
  // The code is complete, so no picker comes up and the popup is the only screen this Enter opens.
  keys_.L1KeyDown(0, K::Enter);
  EXPECT_EQ(state_.BudgetPopup.TargetCode.bytes(), "50100");
  // The chosen department, taken from the program because the entry mode is not 0.
  EXPECT_EQ(state_.BudgetPopup.TargetDept, 3);
  state_.VoucherBuffer[0].Rcode = Cp932String("10110");
  // The double click takes the credit code straight from the line, with no Enter on it before.
  keys_.R2DblClick(0);
  EXPECT_EQ(state_.BudgetPopup.TargetCode.bytes(), "10110");
  // One popup from Enter and one from the double click.
  ASSERT_EQ(screens_.shown().size(), 2u);
}

}  // namespace
}  // namespace app
