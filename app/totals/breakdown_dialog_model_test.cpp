/*
 * Runs the dialog's model without widgets on a set of test books, with a fixed clock and recorded
 * message boxes. The tests follow one showing from activation through the run to FormClose, then
 * read the work tables and the program's modes back. They cover a finished run, periods refused
 * before anything starts, and a run stopped by a table that is in use.
 */
#include "app/totals/breakdown_dialog_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/testing/books.h"
#include "app/totals/consolidation_columns.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// The work header's period as "yyyy-mm-dd/yyyy-mm-dd" (empty when not set).
std::string StoredBreakdownPeriod(TDM& dm) {
  // Opens the header only when it is closed and restores that state, so it can be called before or
  // after FormClose.
  kura::TKuraTable& head = *dm.head;
  const bool was_open = head.Active();
  if (!was_open) head.Open();
  std::string text;
  if (!head.IsEmpty()) {
    for (const char* name : {"自期日", "至期日"}) {
      const platform::TField& field = *head.FieldByName(Cp932String::FromUtf8(name).bytes());
      int y = 0, m = 0, d = 0;
      // A null date leaves the zeros and prints as "0000-00-00", which differs from the empty text
      // of a header without a row.
      if (!field.IsNull()) platform::TryDecodeDate(field.AsDateTime(), y, m, d);
      char day[16];
      std::snprintf(day, sizeof day, "%04d-%02d-%02d", y, m, d);
      // The slash is added only when text already holds the first date.
      text += (text.empty() ? "" : "/") + std::string(day);
    }
  }
  if (!was_open) head.Close();
  return text;
}

// The books are written before the columns are read, and the columns are set before a test runs
// the dialog, since Button1Click takes them from the program's department.
class BreakdownDialogModelTest : public testing::TotalsFolderTest {
 protected:
  BreakdownDialogModelTest() {
    Write(testing::BookD());
    // Fixes today at 30 June 2024, the date the end boxes show while the work header has no
    // period.
    clock_.clock().SetLocalNow({2024, 6, 30, 9, 0, 0, 0});
    books_.Program().ChooseDepartment(0, Cp932String::FromUtf8("学園合計"));
    books_.Program().SetDeptColumns(ReadConsolidationColumns().Columns);
  }

  testing::Yen Tuition(const char* column) {
    // An empty cell comes back as -1, which keeps it apart from a stored 0; an account that is
    // missing altogether makes at() throw.
    return testing::ReadBreakdownAccounts().at("40100")[column].value_or(-1);
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScopedFakeClock clock_;
  // Built before the constructor body chooses the department. That works because the model just
  // keeps the reference and asks the program for the columns at each run.
  BreakdownDialogModel dialog_{books_.Program()};
};

TEST_F(BreakdownDialogModelTest, ActivationFillsTheCaptionAndTheBoxes) {
  dialog_.FormActivate();
  EXPECT_EQ(dialog_.Caption().ToUtf8(), "部門集計");
  EXPECT_EQ(dialog_.FiscalStartLabel().ToUtf8(), "会計期首　2024/04/01");
  EXPECT_EQ(dialog_.Start.Year, 2024);
  EXPECT_EQ(dialog_.Start.Month, 4);
  EXPECT_EQ(dialog_.Start.Day, 1);
  // An empty work period shows today (the fake clock).
  EXPECT_EQ(dialog_.End.Year, 2024);
  EXPECT_EQ(dialog_.End.Month, 6);
  EXPECT_EQ(dialog_.End.Day, 30);
  // The header has to stay open between activation and FormClose.
  EXPECT_TRUE(DM().head->Active());
  dialog_.FormClose();
  EXPECT_FALSE(DM().head->Active());
}

TEST_F(BreakdownDialogModelTest, ARunConsolidatesStoresThePeriodAndFillsTheTables) {
  // Activation has set the start to 1 April 2024, so changing the end alone gives a full fiscal
  // year.
  dialog_.FormActivate();
  dialog_.End = {2025, 3, 31};
  dialog_.SetAdjustIndex(1);
  dialog_.SetUnsettledIndex(1);
  EXPECT_EQ(dialog_.Button1Click(), TBreakdownRun::Ok);
  dialog_.FormClose();
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_TRUE(dialog_.ButtonEnabled());
  // One run takes the busy cursor once, and a depth of 0 shows that it was given back.
  EXPECT_EQ(cursor_.shown(), 1);
  EXPECT_EQ(cursor_.depth(), 0);
  EXPECT_EQ(StoredBreakdownPeriod(DM()), "2024-04-01/2025-03-31");
  EXPECT_EQ(books_.Program().VoucherModes().AdjustVoucherMode, 1);
  EXPECT_EQ(books_.Program().VoucherModes().UnsettledVoucherMode, 1);
  EXPECT_EQ(Tuition("部門１"), 1000000);
  EXPECT_EQ(Tuition("部門３"), 250000);
  // 1000000 and 250000 leave 500000 for the second department, the figure the last test reads
  // there.
  EXPECT_EQ(Tuition("部門合計"), 1750000);
  EXPECT_EQ(testing::ReadBreakdownAccounts().at("50220")["部門１"], 60001);
  EXPECT_EQ(Tuition("部門４"), -1);  // empty: three columns

  // The choices stay for the next showing; others than 0 and 1 are ignored.
  dialog_.SetOutputIndex(1);
  // The 2 is ignored, so the 1 chosen before the run must still be there after the next
  // activation.
  dialog_.SetAdjustIndex(2);
  dialog_.FormActivate();
  EXPECT_EQ(dialog_.AdjustIndex(), 1);
  EXPECT_EQ(dialog_.UnsettledIndex(), 1);
  EXPECT_EQ(dialog_.OutputIndex(), 1);
  dialog_.FormClose();
}

TEST_F(BreakdownDialogModelTest, ABadPeriodRunsNothing) {
  // The first three cases fail in the date conversion: June has 30 days, February 2024 has 29, and
  // there is no month 0. The last has two real dates in the wrong order, so it reaches the second
  // check and its own message.
  const struct {
    const char* name;
    TBreakdownDate start, end;
    const char* message;
  } cases[] = {
      {"a day the month lacks", {2024, 4, 1}, {2024, 6, 31}, "日付に変換できない値が渡されました"},
      {"a start day the month lacks", {2024, 2, 30}, {2025, 3, 31}, "日付に変換できない値が渡されました"},
      {"no month", {2024, 4, 1}, {2024, 0, 1}, "日付に変換できない値が渡されました"},
      {"a start after the end", {2024, 7, 1}, {2024, 6, 30}, "集計期間の開始日が終了日より後になっています。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialog_.FormActivate();
    dialog_.Start = c.start;
    dialog_.End = c.end;
    // Differs from the program's mode of 0, so the last check of the loop would notice a refused
    // run that stored its choices.
    dialog_.SetAdjustIndex(1);
    // The messages pile up over the cases, so each case counts from what was shown before it.
    const std::size_t shown = boxes_.texts().size();
    EXPECT_EQ(dialog_.Button1Click(), TBreakdownRun::Refused);
    dialog_.FormClose();
    // Stops the test here if no message came, as back() needs at least one.
    ASSERT_EQ(boxes_.texts().size(), shown + 1);
    EXPECT_EQ(boxes_.texts().back(), c.message);
    EXPECT_TRUE(dialog_.ButtonEnabled());
    EXPECT_EQ(cursor_.shown(), 0);
    // Nothing consolidated, nothing stored.
    EXPECT_EQ(testing::WorkRowCount("Bumonbetu"), 0);
    EXPECT_EQ(testing::WorkRowCount("denpyou1"), 0);
    EXPECT_EQ(StoredBreakdownPeriod(DM()), "");
    EXPECT_EQ(books_.Program().VoucherModes().AdjustVoucherMode, 0);
  }
}

TEST_F(BreakdownDialogModelTest, AnEngineErrorIsToldAndLeavesTheButtonEnabled) {
  // Another component holds the breakdown table, so it cannot be refilled.
  kura::TKuraTable holder;
  holder.SetSessionName("BBB");
  holder.SetDatabaseName("WWW");
  holder.SetTableName("Bumonbetu");
  holder.Open();
  dialog_.FormActivate();
  dialog_.End = {2025, 3, 31};
  // The error is raised inside the run and caught there, so the caller sees a result and one
  // message instead of an exception.
  EXPECT_EQ(dialog_.Button1Click(), TBreakdownRun::Failed);
  dialog_.FormClose();
  holder.Close();
  EXPECT_EQ(boxes_.texts().size(), 1u);
  EXPECT_TRUE(dialog_.ButtonEnabled());
  EXPECT_EQ(cursor_.depth(), 0);
  // Still empty, so the run stopped before it stored the period.
  EXPECT_EQ(StoredBreakdownPeriod(DM()), "");

  // Once the table is free the same dialog runs.
  EXPECT_EQ(dialog_.Button1Click(), TBreakdownRun::Ok);
  EXPECT_EQ(Tuition("部門２"), 500000);
}

}  // namespace
}  // namespace app
