/*
 * Checks a period, merges the charts and the journal, stores the period and the voucher choices,
 * and then fills the breakdown totals. FormActivate loads the dates and opens the work header,
 * Button1Click does the run, and FormClose closes the header again. The dates live in Start and
 * End, which the caller may change between activation and run. The calculation steps read the
 * voucher modes back from the program, so a run has to store them there first.
 */
#include "app/totals/breakdown_dialog_model.h"

#include <cstdio>
#include <exception>
#include <string>

#include "app/core/failure_message.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/totals/consolidation_charts.h"
#include "app/totals/consolidation_journal.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/clock.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/message_box.h"

namespace app {

namespace breakdown_dialog {

using platform::Cp932String;

bool DateOf(const TBreakdownDate& boxes, platform::TDateTime& date) {
  return platform::TryEncodeDate(boxes.Year, boxes.Month, boxes.Day, date);
}

TBreakdownDate BoxesOf(platform::TDateTime date) {
  TBreakdownDate boxes;
  // A date that can't be decoded gives 0/0/0, which DateOf then has to turn into a date again
  // before a run can start.
  if (!platform::TryDecodeDate(date, boxes.Year, boxes.Month, boxes.Day)) boxes = {};
  return boxes;
}

// An empty date shows today, as a fresh work folder has no period yet.
TBreakdownDate BoxesOf(const platform::TField& field) {
  // Only a null field means today; a stored date is shown as it is, even when it lies outside the
  // fiscal year.
  if (!field.IsNull()) return BoxesOf(field.AsDateTime());
  const platform::LocalDateTime now = platform::GetLocalTime();
  return {now.Year, now.Month, now.Day};
}

}  // namespace breakdown_dialog

BreakdownDialogModel::BreakdownDialogModel(TProgram& program) : program_(program) {}

platform::Cp932String BreakdownDialogModel::Caption() const { return platform::Cp932String::FromUtf8("部門集計"); }

void BreakdownDialogModel::SetAdjustIndex(int index) {
  // An index such as -1 or 2 leaves the earlier choice in place, so the value stays usable as a
  // voucher mode.
  if (index == 0 || index == 1) adjust_index_ = index;
}

void BreakdownDialogModel::SetUnsettledIndex(int index) {
  if (index == 0 || index == 1) unsettled_index_ = index;
}

void BreakdownDialogModel::SetOutputIndex(int index) {
  if (index == 0 || index == 1) output_index_ = index;
}

void BreakdownDialogModel::FormActivate() {
  using namespace breakdown_dialog;
  TDM& dm = program_.DM();
  platform::TDateTime fiscal_start = 0;
  {
    kura::TKuraTable& head = *dm.MHead;
    // The table is shared through the data module, so it is closed again only if this method
    // opened it.
    const bool was_open = head.Active();
    if (!was_open) head.Open();
    const platform::TField* start = head.FieldByName(EngineName("会計期首"));
    fiscal_start = start->IsNull() ? 0 : start->AsDateTime();
    if (!was_open) head.Close();
  }
  Start = BoxesOf(fiscal_start);
  char text[16];
  // The label takes its date from the boxes just filled, so the two agree: 2024, 4, 1 becomes
  // "2024/04/01".
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", Start.Year, Start.Month, Start.Day);
  fiscal_start_label_ = Cp932String::FromUtf8(std::string("会計期首　") + text);

  kura::TKuraTable& work = *dm.head;
  if (!work.Active()) work.Open();
  End = BoxesOf(*work.FieldByName(EngineName("至期日")));
  button_enabled_ = true;
}

TBreakdownRun BreakdownDialogModel::Button1Click() {
  using namespace breakdown_dialog;
  // The dates are checked before anything runs, so that a mistyped day
  // leaves the tables and the stored period as they were.
  platform::TDateTime start = 0, end = 0;
  if (!DateOf(Start, start) || !DateOf(End, end)) {
    platform::ShowMessage(Cp932String::FromUtf8("日付に変換できない値が渡されました"));
    return TBreakdownRun::Refused;
  }
  // Equal dates pass, so a period of a single day can be run.
  if (start > end) {
    platform::ShowMessage(Cp932String::FromUtf8("集計期間の開始日が終了日より後になっています。"));
    return TBreakdownRun::Refused;
  }

  button_enabled_ = false;
  // Taken after the checks, so a refused period never shows the busy cursor; its destructor gives
  // the cursor back on either way out.
  platform::ScopedBusyCursor busy;
  TDM& dm = program_.DM();
  try {
    const TDeptColumns columns = program_.Department().Columns;
    THeigou2(dm, columns, program_.Settings().ProductCode).MergeCharts();
    // The consolidation counts its lines for CalcA as it writes them.
    TVoucherModes modes = program_.VoucherModes();
    // The dialog's choices go into a local copy. The program's own modes stay unchanged until the
    // merge and the storing of the period have succeeded.
    modes.AdjustVoucherMode = adjust_index_;
    modes.UnsettledVoucherMode = unsettled_index_;
    TBreakdownLines written(start, end, modes);
    // Fills `written` while writing the journal; CalcA below takes those counted lines.
    THeigou3(dm, columns).MergeVouchers({}, &written);

    // The steps below use the period that StoreWorkPeriod returns, not the dates read from the
    // boxes.
    const TStoredPeriod stored = StoreWorkPeriod(*dm.head, start, end);
    const platform::TDateTime period_start = stored.start;
    const platform::TDateTime period_end = stored.end;

    // Must come before CalcA and CalcB, because Choices() reads these modes from the program.
    program_.SetVoucherModes(adjust_index_, unsettled_index_);
    totals_.CalcA(period_start, period_end, program_.Department().Columns, Choices(), written);
    CalcB(period_start, period_end);
    CalcG();
    CalcE();
  } catch (const std::exception& error) {
    button_enabled_ = true;
    // An edit left pending by the error is dropped, so the header is back in browse state before
    // the next attempt.
    if (dm.head->Active() && dm.head->State() != platform::dsBrowse) dm.head->Cancel();
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return TBreakdownRun::Failed;
  }
  button_enabled_ = true;
  return TBreakdownRun::Ok;
}

void BreakdownDialogModel::FormClose() { program_.DM().head->Close(); }

TBreakdownChoices BreakdownDialogModel::Choices() const {
  // Index 1 is "しない", so the second member is true when the accounts with FlgH=999 are to be left
  // out.
  return {program_.VoucherModes(), output_index_ == 1};
}

void BreakdownDialogModel::CalcA(platform::TDateTime start, platform::TDateTime end) {
  // Called without counted lines, unlike the call in Button1Click, which hands over those of its
  // own merge.
  totals_.CalcA(start, end, program_.Department().Columns, Choices());
}

void BreakdownDialogModel::CalcB(platform::TDateTime start, platform::TDateTime end) {
  totals_.CalcB(start, end, program_.Department().Columns, Choices());
}

void BreakdownDialogModel::CalcG() { totals_.CalcG(program_.Department().Columns); }

void BreakdownDialogModel::CalcE() { totals_.CalcE(program_.Department().Columns); }

}  // namespace app
