/*
 * Drives the period dialogs against real work tables, with scripted message boxes, a counting busy
 * cursor and a fixed clock in place of the screen. The first fixture keeps one dialog of each kind
 * over Book A and checks the stored period, the shared voucher modes and the totals after good,
 * refused and failed runs. The second writes a book per test and checks the message about amounts
 * that found no fund line. Tests follow the dialog's own order: activate, fill the boxes, press
 * the button, close.
 */
#include "app/totals/period_dialog_model.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/program/data_module.h"
#include "app/testing/books.h"
#include "app/totals/calc1.h"
#include "app/totals/calc2.h"
#include "app/totals/testing/fund_routing_book.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::Cell;

constexpr const char* kImpossibleDate = "日付に変換できない値が渡されました";

// The work header's period as "yyyy-mm-dd" texts (empty when not set).
struct TDialogStoredPeriod {
  // The defaulted comparison lets one EXPECT_EQ check both ends of the period.
  std::string from, to;
  friend bool operator==(const TDialogStoredPeriod&, const TDialogStoredPeriod&) = default;
};

std::string DayText(const platform::TField& field) {
  if (field.IsNull()) return "";
  int y = 0, m = 0, d = 0;
  platform::TryDecodeDate(field.AsDateTime(), y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

class PeriodDialogModelTest : public testing::TotalsFolderTest {
 protected:
  // The book is written before the department is chosen from it. The clock stands at 2024-06-30,
  // the day an empty period date must show.
  PeriodDialogModelTest() {
    Write(testing::BookA());
    books_.Program().ChooseDepartment(1, Cp932String::FromUtf8("本部"));
    clock_.clock().SetLocalNow({2024, 6, 30, 9, 0, 0, 0});
  }

  // Hands out the fixture's own dialogs rather than new ones, so choices made through one call are
  // still there at the next within a test.
  PeriodDialogModel& Dialog(TPeriodDialogKind kind) {
    if (kind == TPeriodDialogKind::Tkikan) return kikan_;
    if (kind == TPeriodDialogKind::Tkikan1B) return kikan1b_;
    return kikand_;
  }

  // Works whether or not a dialog is showing: the work `head` is opened only if closed and then
  // closed again, so a dialog that holds it open is not disturbed. A header without a record gives
  // two empty texts.
  TDialogStoredPeriod StoredPeriod() {
    kura::TKuraTable& head = *DM().head;
    const bool was_open = head.Active();
    if (!was_open) head.Open();
    TDialogStoredPeriod period;
    if (!head.IsEmpty()) {
      period.from = DayText(*head.FieldByName(Cp932String::FromUtf8("自期日").bytes()));
      period.to = DayText(*head.FieldByName(Cp932String::FromUtf8("至期日").bytes()));
    }
    if (!was_open) head.Close();
    return period;
  }

  Cell CashBalance() { return testing::ReadWorkAccounts().at("10110")["残高合計"]; }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScopedFakeClock clock_;
  // The calculators are declared before the dialogs, which hold references to them; members are
  // built in this order and destroyed in reverse.
  TCalc1 calc1_{DM()};
  TCalc2 calc2_{DM()};
  PeriodDialogModel kikan_{books_.Program(), TPeriodDialogKind::Tkikan, calc1_, calc2_};
  PeriodDialogModel kikan1b_{books_.Program(), TPeriodDialogKind::Tkikan1B, calc1_, calc2_};
  PeriodDialogModel kikand_{books_.Program(), TPeriodDialogKind::TkikanD, calc1_, calc2_};
};

TEST_F(PeriodDialogModelTest, ActivationFillsTheLabelAndTheBoxes) {
  PeriodDialogModel& dialog = Dialog(TPeriodDialogKind::Tkikan);
  dialog.FormActivate();
  EXPECT_EQ(dialog.FiscalStartLabel().ToUtf8(), "会計期首　2024/04/01");
  // An empty work period shows today (the fake clock).
  EXPECT_EQ(dialog.End.Year, 2024);
  EXPECT_EQ(dialog.End.Month, 6);
  EXPECT_EQ(dialog.End.Day, 30);
  dialog.FormClose();
  EXPECT_EQ(dialog.Caption().ToUtf8(), "集計期間（学校法人会計）");
  EXPECT_EQ(Dialog(TPeriodDialogKind::TkikanD).Caption().ToUtf8(), "集計期間");
}

TEST_F(PeriodDialogModelTest, RunsStoreThePeriodAndTheModes) {
  const struct {
    const char* name;
    TPeriodDialogKind kind;
    TDateBoxes start, end;
    int adjust, unsettled;
    TDialogStoredPeriod stored;
    int adjust_mode, unsettled_mode;
    Cell cash;  // 現金 残高合計 after the run (unchanged when no totals run)
    int busy;
  } cases[] = {
      {"Tkikan: all vouchers", TPeriodDialogKind::Tkikan, {2024, 4, 1}, {2024, 6, 30}, 0, 0,
       {"2024-04-01", "2024-06-30"}, 0, 0, 530000, 1},
      {"Tkikan: without adjusting vouchers", TPeriodDialogKind::Tkikan, {2024, 4, 1}, {2024, 6, 30}, 1, 0,
       {"2024-04-01", "2024-06-30"}, 1, 0, 535000, 1},
      {"Tkikan1B: adjusting vouchers only", TPeriodDialogKind::Tkikan1B, {2024, 4, 1}, {2024, 6, 30}, 2, 0,
       {"2024-04-01", "2024-06-30"}, 2, 0, 530000, 1},
      {"Tkikan: mode 2 is not among its choices", TPeriodDialogKind::Tkikan, {2024, 4, 1}, {2024, 6, 30}, 2, 0,
       {"2024-04-01", "2024-06-30"}, 0, 0, 530000, 1},
      {"TkikanD: the fiscal start whatever the boxes, no totals", TPeriodDialogKind::TkikanD, {2024, 5, 1},
       {2024, 7, 31}, 0, 1, {"2024-04-01", "2024-07-31"}, 0, 1, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The account chart is emptied before the run, so rows found afterwards come from this run,
    // and the chart staying empty shows that TkikanD ran no totals.
    testing::RunSql("WWW", "DELETE FROM kamoku");
    PeriodDialogModel& dialog = Dialog(c.kind);
    dialog.FormActivate();
    // For TkikanD this start of 1 May must be overridden: the case expects 2024-04-01 stored,
    // while the typed end of 31 July is kept.
    dialog.Start = c.start;
    dialog.End = c.end;
    // The dialogs outlive a case, so the choice is first put back to 0. Otherwise the fourth case,
    // whose 2 is ignored by Tkikan, would keep the 1 left by the second case instead of ending at
    // mode 0.
    dialog.SetAdjustIndex(0);
    dialog.SetAdjustIndex(c.adjust);
    dialog.SetUnsettledIndex(c.unsettled);
    // The cursor's count runs on through the cases, so the difference is compared. A depth of 0
    // afterwards shows that the cursor was released.
    const int shown = cursor_.shown();
    EXPECT_EQ(dialog.Button1Click(), TPeriodRun::Ok);
    dialog.FormClose();
    EXPECT_TRUE(dialog.ButtonEnabled());
    EXPECT_EQ(cursor_.shown() - shown, c.busy);
    EXPECT_EQ(cursor_.depth(), 0);
    // Read after FormClose, so the period is proved to be in the table and not just in the
    // dialog's boxes.
    EXPECT_EQ(StoredPeriod(), c.stored);
    EXPECT_EQ(books_.Program().VoucherModes().AdjustVoucherMode, c.adjust_mode);
    EXPECT_EQ(books_.Program().VoucherModes().UnsettledVoucherMode, c.unsettled_mode);
    const auto accounts = testing::ReadWorkAccounts();
    if (c.cash) {
      EXPECT_EQ(accounts.at("10110")["残高合計"], c.cash);
      // The carried funds move with cash: 530000 gives 4230000, and the case without adjusting
      // vouchers, at 535000, gives 4235000.
      EXPECT_EQ(testing::ReadWorkFundLines().at("0/#0020")["残高合計"], 4230000 + (*c.cash - 530000));
    } else {
      EXPECT_TRUE(accounts.empty());
    }
  }
  // Book A has a fund line for what these runs total, so neither a refusal nor the list of
  // unrouted amounts may appear.
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(PeriodDialogModelTest, RefusedRunsStoreAndRunNothing) {
  PeriodDialogModel& dialog = Dialog(TPeriodDialogKind::Tkikan1B);
  dialog.FormActivate();
  dialog.SetUnsettledIndex(1);
  // This run leaves adjust mode 0 and unsettled mode 1 in force. The refused runs below choose 2
  // and 0, so a mode stored by mistake would show.
  ASSERT_EQ(dialog.Button1Click(), TPeriodRun::Ok);  // a period stored and totalled first
  const TDialogStoredPeriod before = StoredPeriod();
  const Cell cash = CashBalance();
  const struct {
    const char* name;
    TDateBoxes start, end;
    const char* message;
  } cases[] = {
      {"30 February", {2024, 4, 1}, {2025, 2, 30}, kImpossibleDate},
      {"a start after the end", {2024, 6, 1}, {2024, 5, 31}, "集計期間の開始日が終了日より後になっています。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialog.Start = c.start;
    dialog.End = c.end;
    dialog.SetAdjustIndex(2);
    dialog.SetUnsettledIndex(0);
    const std::size_t boxes = boxes_.texts().size();
    const int shown = cursor_.shown();
    EXPECT_EQ(dialog.Button1Click(), TPeriodRun::Refused);
    // Exactly one more box: a refusal tells its reason once and goes no further.
    ASSERT_EQ(boxes_.texts().size(), boxes + 1);
    EXPECT_EQ(boxes_.texts().back(), c.message);
    // The checks come before the busy cursor, so a refused run never shows it.
    EXPECT_EQ(cursor_.shown(), shown);
    EXPECT_TRUE(dialog.ButtonEnabled());
    EXPECT_EQ(StoredPeriod(), before);
    EXPECT_EQ(books_.Program().VoucherModes().AdjustVoucherMode, 0);
    EXPECT_EQ(books_.Program().VoucherModes().UnsettledVoucherMode, 1);
    EXPECT_EQ(CashBalance(), cash);
  }
  // The day check refuses the impossible date as soon as a day box changes.
  dialog.End = {2025, 2, 30};
  EXPECT_FALSE(dialog.check_Date());
  // 2025 is not a leap year, so 28 February is its last valid day and 30 February is refused
  // above.
  dialog.End = {2025, 2, 28};
  EXPECT_TRUE(dialog.check_Date());
  dialog.FormClose();
}

TEST_F(PeriodDialogModelTest, ChoicesSurviveTheNextShowingAndModesLaterReports) {
  PeriodDialogModel& dialog = Dialog(TPeriodDialogKind::TkikanD);
  dialog.FormActivate();
  dialog.SetUnsettledIndex(1);
  EXPECT_EQ(dialog.Button1Click(), TPeriodRun::Ok);
  dialog.FormClose();
  dialog.FormActivate();
  EXPECT_EQ(dialog.UnsettledIndex(), 1);
  // The work `head` is not asked for TkikanD's start, so April comes from the fiscal start of
  // 2024-04-01.
  EXPECT_EQ(dialog.Start.Month, 4);  // always the fiscal start
  dialog.FormClose();
  // "未決済伝票は除く" stays in force for later reports.
  EXPECT_EQ(books_.Program().VoucherModes().UnsettledVoucherMode, 1);
  // The mode in force is shared by the program, but the radio index belongs to the dialog, so
  // Tkikan still stands at its initial 0.
  EXPECT_EQ(Dialog(TPeriodDialogKind::Tkikan).UnsettledIndex(), 0);  // each dialog keeps its own
}

TEST_F(PeriodDialogModelTest, AnEngineErrorFailsTheRunAndReenablesTheButton) {
  PeriodDialogModel& dialog = Dialog(TPeriodDialogKind::Tkikan);
  dialog.FormActivate();
  dialog.Start = {2024, 4, 1};
  dialog.End = {2024, 6, 30};
  // The fund chart missing: the fund totals cannot run.
  testing::RunSql("WWW", "DROP TABLE kamoku2");
  EXPECT_EQ(dialog.Button1Click(), TPeriodRun::Failed);
  EXPECT_TRUE(dialog.ButtonEnabled());
  // The cursor is released when Button1Click returns, on the failing path too.
  EXPECT_EQ(cursor_.depth(), 0);
  // The one box is the failure itself; the run returns before it would ask for unrouted amounts.
  EXPECT_EQ(boxes_.texts().size(), 1u);
  dialog.FormClose();
}

// Writes no book of its own, as its tests need books with different gaps in the fund lines. Each
// test must write its book and choose the department before it activates a dialog.
class PeriodDialogUnroutedTest : public testing::TotalsFolderTest {
 protected:
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScopedFakeClock clock_;
  TCalc1 calc1_{DM()};
  TCalc2 calc2_{DM()};
};

TEST_F(PeriodDialogUnroutedTest, AmountsWithoutAFundLineAreToldAfterTheTotals) {
  // 20200 is routed to its own receipts line, which the chart lacks, and
  // the building 10400 against it has no line either; 20400 by its `FlgH`
  // 27, which no fund line carries.
  testing::TBook book = testing::RoutingBook();
  // Voucher 7 misses on both sides and voucher 8 on its credit, its debit being cash. Voucher 9
  // pays staff, which has a fund line, so it must stay out of the message.
  book.lines = {testing::FundJournalLine(7, "2024-05-10", "10400", "20200", 33000),
                testing::FundJournalLine(8, "2024-05-11", "10110", "20400", 44000),
                testing::FundJournalLine(9, "2024-05-12", "50100", "10110", 1000)};
  Write(book);
  books_.Program().ChooseDepartment(1, Cp932String::FromUtf8("本部"));
  clock_.clock().SetLocalNow({2024, 6, 30, 9, 0, 0, 0});
  // Both kinds share one TCalc2. The second run must give the same text, which shows that the
  // unrouted amounts of the first are not carried into it.
  for (TPeriodDialogKind kind : {TPeriodDialogKind::Tkikan, TPeriodDialogKind::Tkikan1B}) {
    PeriodDialogModel dialog(books_.Program(), kind, calc1_, calc2_);
    dialog.FormActivate();
    dialog.Start = {2024, 4, 1};
    dialog.End = {2024, 6, 30};
    EXPECT_EQ(dialog.Button1Click(), TPeriodRun::Ok);
    EXPECT_EQ(boxes_.texts().back(),
              "資金収支の行が見つからないため、次の金額は資金収支計算書と資金収支の元帳に入っていません。\n"
              "伝票 7-1 借方 10400 33,000円\n"
              "伝票 7-1 貸方 20200 33,000円\n"
              "伝票 8-1 貸方 20400 44,000円\n"
              "資金収支科目の設定を確かめてください。");
    dialog.FormClose();
  }
  // One box for each of the two runs.
  EXPECT_EQ(boxes_.texts().size(), 2u);
}

TEST_F(PeriodDialogUnroutedTest, CashPaidForAnAccountWithoutAFundLineIsTold) {
  // Book A without the fund line of 消耗品費: its cash payments leave the
  // carried funds but reach no payments line, so the statement shows
  // receipts of 5,500,000 against payments of 5,430,000.
  testing::TBook book = testing::BookA();
  // Only the fund line goes; account 50210 and its vouchers stay in the book, so its payments are
  // still journalled with nowhere to land.
  std::erase_if(book.fund_lines, [](const testing::TBookFundLine& line) { return line.code == "50210"; });
  Write(book);
  books_.Program().ChooseDepartment(1, Cp932String::FromUtf8("本部"));
  clock_.clock().SetLocalNow({2024, 6, 30, 9, 0, 0, 0});
  PeriodDialogModel dialog(books_.Program(), TPeriodDialogKind::Tkikan, calc1_, calc2_);
  dialog.FormActivate();
  dialog.Start = {2024, 4, 1};
  dialog.End = {2024, 6, 30};
  EXPECT_EQ(dialog.Button1Click(), TPeriodRun::Ok);
  ASSERT_EQ(boxes_.texts().size(), 1u);
  // The three amounts, 54,000, 11,000 and 5,000, add up to 70,000, the gap between the two totals
  // checked below.
  EXPECT_EQ(boxes_.texts().back(),
            "資金収支の行が見つからないため、次の金額は資金収支計算書と資金収支の元帳に入っていません。\n"
            "伝票 3-1 借方 50210 54,000円\n"
            "伝票 4-1 借方 50210 11,000円\n"
            "伝票 6-1 借方 50210 5,000円\n"
            "資金収支科目の設定を確かめてください。");
  const std::map<std::string, testing::TWorkRow> funds = testing::ReadWorkFundLines();
  // The message does not alter the totals: 5,500,000 less the 70,000 left out gives the 5,430,000
  // on the other side.
  EXPECT_EQ(funds.at("1/")["残高合計"], 5500000);
  EXPECT_EQ(funds.at("0/")["残高合計"], 5430000);
  dialog.FormClose();
}

TEST_F(PeriodDialogUnroutedTest, ManyAmountsAreCountedBeyondWhatTheBoxShows) {
  // A year of payments on an account without its fund line: the box lists
  // twenty and counts the rest, which the fund ledger's print lists.
  testing::TBook book = testing::RoutingBook();
  book.lines.clear();
  // Voucher n pays n hundred yen, from 100 to 2,300, so a line missing or out of order in the box
  // would change the expected text.
  for (int sno = 1; sno <= 23; ++sno)
    book.lines.push_back(testing::FundJournalLine(sno, "2024-05-10", "50300", "10110", 100 * sno));
  Write(book);
  books_.Program().ChooseDepartment(1, Cp932String::FromUtf8("本部"));
  clock_.clock().SetLocalNow({2024, 6, 30, 9, 0, 0, 0});
  PeriodDialogModel dialog(books_.Program(), TPeriodDialogKind::Tkikan1B, calc1_, calc2_);
  dialog.FormActivate();
  dialog.Start = {2024, 4, 1};
  dialog.End = {2024, 6, 30};
  EXPECT_EQ(dialog.Button1Click(), TPeriodRun::Ok);
  ASSERT_EQ(boxes_.texts().size(), 1u);
  std::string expected = "資金収支の行が見つからないため、次の金額は資金収支計算書と資金収支の元帳に入っていません。\n";
  // Builds the amount with its thousands comma by hand: voucher 9 gives "900", voucher 10 gives
  // "1," and "000", voucher 12 gives "1," and "200".
  for (int sno = 1; sno <= 20; ++sno)
    expected += "伝票 " + std::to_string(sno) + "-1 借方 50300 " + (sno >= 10 ? std::to_string(sno / 10) + "," : "") +
                std::to_string(sno % 10) + "00円\n";
  // Of the 23 amounts 20 are listed, which leaves 3 to be counted.
  expected += "ほか 3 件（資金収支元帳の印刷にすべて載ります。）\n資金収支科目の設定を確かめてください。";
  EXPECT_EQ(boxes_.texts().back(), expected);
  dialog.FormClose();
}

}  // namespace
}  // namespace app
