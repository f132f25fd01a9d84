// The general ledger's print without a report: the rule that leaves
// ledgers out, the options form's modes, and the screen's print handler
// building the range's ledgers into WTBL2 and always rebuilding the screen's
// ledger afterwards.

#include "app/ledgers/general_ledger/general_ledger_print_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/ledgers/general_ledger/general_ledger_model.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Three rows is the limit for a ledger without lines, so the cases sit on both sides of it: 3 rows
// with no balance are dropped, 4 rows are kept under option 1. The case of mark 118 with 3 rows
// and a balance of 500 passes the balance test and falls at the carried-line test after it.
TEST(LedgerPrintKeepsTest, DropRuleByRowsBalanceMarksAndOption) {
  const struct {
    const char* name;
    int mode, option, rows;
    TCurrency closing;
    int FlgB, FlgG;
    bool kept;
  } cases[] = {
      {"lines, 印刷する", 3, 0, 5, 0, 2, 0, true},
      {"no lines but a balance, 印刷する", 3, 0, 3, 1000, 1, 0, true},
      {"no lines, no balance, 印刷する", 3, 0, 3, 0, 1, 0, false},
      {"no lines but a balance, 印刷しない", 1, 1, 3, 1000, 1, 0, false},
      {"lines, 印刷しない", 1, 1, 4, 0, 2, 0, true},
      {"119 with lines, 印刷する (kept: only a ledger without lines goes)", 3, 0, 6, 500, 2, 119, true},
      {"118 without lines but a balance, 印刷する", 3, 0, 3, 500, 2, 118, false},
      {"120 with lines, 印刷しない", 3, 1, 6, 0, 2, 120, true},
      {"110 with lines", 3, 1, 6, 500, 2, 110, false},
      {"balance sheet 910 with lines", 1, 0, 6, 500, 1, 910, false},
      {"balance sheet 901 and 919 bounds", 3, 0, 9, 1, 1, 901, false},
      {"919", 3, 0, 9, 1, 1, 919, false},
      {"statement 910 stays", 3, 0, 9, 1, 2, 910, true},
      {"sub-account, no lines, balance, 印刷する", 4, 0, 3, 10, 1, 110, true},
      {"sub-account, no lines, no balance, 印刷する", 2, 0, 3, 0, 1, 0, false},
      {"sub-account, no lines, balance, 印刷しない", 4, 1, 3, 10, 1, 0, false},
      {"the screen's ledger is never left out", 0, 1, 3, 0, 1, 110, true},
  };
  for (const auto& c : cases) {
    TLedgerSummary ledger;
    ledger.Rows = c.rows;
    ledger.Closing = c.closing;
    ledger.FlgB = c.FlgB;
    ledger.FlgG = c.FlgG;
    // The case's name is added to the message, because a failure inside the loop would not show
    // which row of the table it came from.
    EXPECT_EQ(LedgerPrintKeeps(c.mode, c.option, ledger), c.kept) << c.name;
  }
}

// Book A with marks: 40200 never prints (110), 50210 is a carried line with
// lines (119), 50220 one without (118), 30100 a balance-sheet 910.
testing::TBook MarkedLedgerBook() {
  // The marks go on a copy of the book before the fixture writes it out, so the chart tables carry
  // them from the start.
  testing::TBook book = testing::MakeBook(testing::TBookName::A);
  for (testing::TBookAccount& account : book.accounts) {
    if (account.code == "40200") account.FlgG = 110;
    if (account.code == "50210") account.FlgG = 119;
    if (account.code == "50220") account.FlgG = 118;
    if (account.code == "30100") account.FlgG = 910;
  }
  return book;
}

// Runs the screen's real print handler on fixture books, with the report replaced by a recorder
// and the modal forms by scripted answers. The constructor leaves the screen on the ledger of
// 10110, which is the state each test starts from.
class LedgerPrintHandlerTest : public platform::testing::TempFolderTest {
 protected:
  LedgerPrintHandlerTest() : books_(Folder(), MarkedLedgerBook()) {
    PickerModel::ClearJumpBuffers();
    EXPECT_TRUE(books_.RunPeriod({}));
    model_.SetPrintRequest(&request_);
    // The keys are read inside the callback because the handler rebuilds `WTBL2` for the screen
    // once the report returns; read later, they would be the screen's ledger and not the printed
    // ones.
    model_.ShowLedgerReport = [this](const TLedgerPrintJob& job) {
      jobs_.push_back(job);
      printed_.push_back(Keys());
    };
    // The script moves the picker's table to 10110 and then closes with cancel. The tests expect
    // 10110 on the screen all the same, so the row the table stands on is what counts, not the
    // button.
    screens_.OnShow("Tkamoku_SEL", [] {
      PickerInUse()->Table().FindKey({platform::TVariant(Cp932String("10110"))});
      return platform::mrCancel;
    });
    model_.Button1Click();
  }

  // The ledgers WTBL2 holds, in stored order.
  std::vector<std::string> Keys() {
    // Reads through a table object of its own, so the position of the model's tables is not
    // disturbed.
    kura::TKuraTable table;
    table.SetSessionName("BBB");
    table.SetDatabaseName("WWW");
    table.SetTableName("WTBL2");
    table.Open();
    std::vector<std::string> keys;
    for (table.First(); !table.Eof(); table.Next()) {
      const std::string key = table.FieldByName("Bumonmei")->AsString().bytes();
      // Only neighbouring repeats are folded: rows 10110, 10110, 10120 give two keys. A ledger
      // whose rows were split by another would appear twice and fail the comparison, so this
      // checks the grouping too.
      if (keys.empty() || keys.back() != key) keys.push_back(key);
    }
    table.Close();
    return keys;
  }

  // The options form answers OK with `fill` applied to the request.
  void Answer(std::function<void(TLedgerPrintRequest&)> fill) {
    // `fill` is captured by value because the form opens later, after `Answer` has returned. It
    // runs while the form is shown, so it changes the request at the moment a user would.
    screens_.OnShow("Tmotocyou_P", [this, fill] {
      fill(request_);
      return platform::mrOk;
    });
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
  testing::TFixtureBooks books_;
  TLedgerPrintRequest request_;
  // Members are built in the order declared, so `books_` must stay above `model_`, which takes its
  // program from it.
  GeneralLedgerModel model_{books_.Program()};
  std::vector<TLedgerPrintJob> jobs_;
  std::vector<std::vector<std::string>> printed_;
};

// Prints all accounts under each lines option. Both lists come out equal, so no account kept here
// is without lines; a balance without lines is covered by the table of cases above.
TEST_F(LedgerPrintHandlerTest, AllAccountsLeaveOutWhatTheOptionSays) {
  Answer([](TLedgerPrintRequest& r) { r.Mode = 3; });
  model_.Button7Click();
  Answer([](TLedgerPrintRequest& r) {
    r.Mode = 3;
    r.LinesOption = 1;
  });
  model_.Button7Click();
  ASSERT_EQ(printed_.size(), 2u);
  // 印刷する: the accounts with lines, and those without lines but with a
  // balance; 50210 (119) has lines; 30100 (910), 40200 (110) and 50220
  // (118, no lines) never print.
  EXPECT_EQ(printed_[0], (std::vector<std::string>{"10110", "10120", "40100", "50100", "50210"}));
  // 印刷しない: only those with lines.
  EXPECT_EQ(printed_[1], (std::vector<std::string>{"10110", "10120", "40100", "50100", "50210"}));
  // Afterwards the screen shows the remembered account again.
  EXPECT_EQ(Keys(), std::vector<std::string>{"10110"});
  // The balance box shows that the screen's own figures were rebuilt as well, not just the rows in
  // `WTBL2`.
  EXPECT_EQ(model_.EditEx3().ToUtf8(), "530,000");
}

TEST_F(LedgerPrintHandlerTest, RangeAndSubAccountModes) {
  Answer([](TLedgerPrintRequest& r) {
    // The start need not be an existing account: 10000 begins the range at 10110. The end is
    // included, so 40100 prints. 30100 lies between them but is left out by its mark 910.
    r.Mode = 1;
    r.Label1 = Cp932String("10000");
    r.Label3 = Cp932String("40100");
  });
  model_.Button7Click();
  // An end not chosen selects nothing.
  Answer([](TLedgerPrintRequest& r) {
    // `Label3` is left unset here, and the empty result expected below depends on the request
    // starting from its defaults for each print. If 40100 were carried over from the first answer,
    // this print would repeat the first list.
    r.Mode = 1;
    r.Label1 = Cp932String("10000");
  });
  model_.Button7Click();
  Answer([](TLedgerPrintRequest& r) { r.Mode = 4; });
  model_.Button7Click();
  ASSERT_EQ(printed_.size(), 3u);
  EXPECT_EQ(printed_[0], (std::vector<std::string>{"10110", "10120", "40100"}));
  // The report callback still runs for an empty selection: three prints are recorded, and the
  // second holds no keys.
  EXPECT_TRUE(printed_[1].empty());
  // Ａ銀行 has lines and a balance, Ｂ銀行 neither.
  EXPECT_EQ(printed_[2], std::vector<std::string>{"10120001"});
}

// Covers the screen's own ledger in mode 0, first printed and then cancelled. Both ways the
// handler must leave the account ledger in `WTBL2` in place of the sub-account ledger it started
// from.
TEST_F(LedgerPrintHandlerTest, ScreenLedgerIsTitledAndCancelStillRebuilds) {
  screens_.OnShow("Thojo_SEL2", [] {
    PickerInUse()->Table().FindKey({platform::TVariant(Cp932String("10120")), platform::TVariant(Cp932String("001"))});
    return platform::mrCancel;
  });
  model_.Button3Click();
  EXPECT_EQ(Keys(), std::vector<std::string>{"10120001"});
  // An empty fill leaves the mode at its default of 0, so the ledger on the screen is printed and
  // the chart marks play no part.
  Answer([](TLedgerPrintRequest&) {});
  model_.Button7Click();
  ASSERT_EQ(jobs_.size(), 1u);
  EXPECT_EQ(printed_[0], std::vector<std::string>{"10120001"});
  // The second name is empty for this account, which gives the double slash. The code line below
  // carries the account code alone, without the sub-account's 001.
  EXPECT_EQ(jobs_[0].Title.ToUtf8(), "総勘定元帳　【流動資産//現金預金/普通預金/Ａ銀行】");
  EXPECT_EQ(jobs_[0].CodeLine.ToUtf8(), "科目コード10120");
  // Afterwards: the account ledger of the same account, no sub-account.
  EXPECT_EQ(Keys(), std::vector<std::string>{"10120"});
  EXPECT_TRUE(model_.Edit2().empty());

  // Puts the sub-account ledger back on the screen first. Without this step `WTBL2` would already
  // hold 10120, and the last check would pass even if a cancel rebuilt nothing.
  model_.Button3Click();
  screens_.Answer("Tmotocyou_P", platform::mrCancel);
  model_.Button7Click();
  // Still one job, the one from the first print: a cancelled form must not reach the report.
  EXPECT_EQ(jobs_.size(), 1u);
  EXPECT_EQ(Keys(), std::vector<std::string>{"10120"});
}

TEST_F(LedgerPrintHandlerTest, OptionsFormModesShowTheirParts) {
  const struct {
    int mode, height;
    bool panel, lines;
  } cases[] = {{0, 215, false, false}, {1, 425, true, true}, {2, 425, true, true}, {3, 425, false, true}, {4, 425, false, true}};
  // Each case gets a new request and model, so parts shown by one mode cannot carry over and hide
  // a missing update in the next.
  for (const auto& c : cases) {
    TLedgerPrintRequest request;
    LedgerPrintOptionsModel model(books_.Program(), request);
    model.RadioGroup2Click(c.mode);
    EXPECT_EQ(model.Height(), c.height) << c.mode;
    EXPECT_EQ(model.Panel1Visible(), c.panel) << c.mode;
    EXPECT_EQ(model.RadioGroup3Visible(), c.lines) << c.mode;
    EXPECT_EQ(request.Mode, c.mode);
  }
}

}  // namespace
}  // namespace app
