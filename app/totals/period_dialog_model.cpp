/*
 * Holds what the period dialogs do at activation, at a press of the button and at closing.
 * FormActivate has to come first: it reads the fiscal start that Button1Click later uses and opens
 * the work `head` that FormClose closes. A run goes from checking the boxes to storing the period,
 * then the voucher modes, then the totals, and an exception on that path ends as a message and
 * Failed.
 */
#include "app/totals/period_dialog_model.h"

#include <cstdio>
#include <exception>

#include "app/core/failure_message.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/totals/calc1.h"
#include "app/totals/calc2.h"
#include "app/totals/unrouted_message.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/clock.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

using platform::Cp932String;

// The amounts no fund line took that the box after the totals lists one by
// one; more would push its button below the screen.
constexpr std::size_t kUnroutedListedInTheBox = 20;

std::string PeriodName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

bool PeriodDateOf(const TDateBoxes& boxes, platform::TDateTime& date) {
  return platform::TryEncodeDate(boxes.Year, boxes.Month, boxes.Day, date);
}

TDateBoxes PeriodBoxesOf(platform::TDateTime date) {
  TDateBoxes boxes;
  // A date that does not decode clears all three boxes, so no partly written date is shown.
  if (!platform::TryDecodeDate(date, boxes.Year, boxes.Month, boxes.Day)) boxes = {};
  return boxes;
}

// An empty date field shows today, as a fresh work folder has no period yet.
TDateBoxes PeriodBoxesOf(const platform::TField& field) {
  if (!field.IsNull()) return PeriodBoxesOf(field.AsDateTime());
  const platform::LocalDateTime now = platform::GetLocalTime();
  return {now.Year, now.Month, now.Day};
}

void RefuseImpossibleDate() { platform::ShowMessage(Cp932String::FromUtf8("日付に変換できない値が渡されました")); }

}  // namespace

PeriodDialogModel::PeriodDialogModel(TProgram& program, TPeriodDialogKind kind, TCalc1& calc1, TCalc2& calc2)
    : program_(program), kind_(kind), calc1_(calc1), calc2_(calc2) {}

const char* PeriodDialogModel::Name() const {
  switch (kind_) {
    case TPeriodDialogKind::Tkikan: return "Tkikan";
    case TPeriodDialogKind::Tkikan1B: return "Tkikan1B";
    case TPeriodDialogKind::TkikanD: return "TkikanD";
  }
  return "";
}

Cp932String PeriodDialogModel::Caption() const {
  return Cp932String::FromUtf8(kind_ == TPeriodDialogKind::TkikanD ? "集計期間" : "集計期間（学校法人会計）");
}

void PeriodDialogModel::SetAdjustIndex(int index) {
  // With two choices an index of 2 leaves the earlier choice standing; Tkikan1B, with three, takes
  // it.
  if (index >= 0 && index < AdjustChoiceCount()) adjust_index_ = index;
}

void PeriodDialogModel::SetUnsettledIndex(int index) {
  if (index == 0 || index == 1) unsettled_index_ = index;
}

void PeriodDialogModel::FormActivate() {
  TDM& dm = program_.DM();
  {
    kura::TKuraTable& head = *dm.MHead;
    // `Head` goes back to the state it was found in: it is closed below only when this call opened
    // it.
    const bool was_open = head.Active();
    if (!was_open) head.Open();
    const platform::TField* start = head.FieldByName(PeriodName("会計期首"));
    // An empty fiscal start becomes 0 and passes through the TDateTime overload, so unlike an
    // empty period date it does not turn into today.
    fiscal_start_ = start->IsNull() ? 0 : start->AsDateTime();
    if (!was_open) head.Close();
  }
  const TDateBoxes fiscal = PeriodBoxesOf(fiscal_start_);
  char text[16];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", fiscal.Year, fiscal.Month, fiscal.Day);
  fiscal_start_label_ = Cp932String::FromUtf8(std::string("会計期首　") + text);

  kura::TKuraTable& work = *dm.head;
  if (!work.Active()) work.Open();
  Start = StartEditable() ? PeriodBoxesOf(*work.FieldByName(PeriodName("自期日"))) : fiscal;
  End = PeriodBoxesOf(*work.FieldByName(PeriodName("至期日")));
  button_enabled_ = true;
}

bool PeriodDialogModel::check_Date() {
  platform::TDateTime start = 0, end = 0;
  if (PeriodDateOf(Start, start) && PeriodDateOf(End, end)) return true;
  RefuseImpossibleDate();
  return false;
}

TPeriodRun PeriodDialogModel::Button1Click() {
  platform::TDateTime start = 0, end = 0;
  // The fixed start counts as typed, so a refused run leaves the fiscal start
  // in the boxes.
  if (!StartEditable()) Start = PeriodBoxesOf(fiscal_start_);
  if (!PeriodDateOf(Start, start) || !PeriodDateOf(End, end)) {
    RefuseImpossibleDate();
    return TPeriodRun::Refused;
  }
  // Equal dates pass, so a period of one day can be run.
  if (start > end) {
    platform::ShowMessage(Cp932String::FromUtf8("集計期間の開始日が終了日より後になっています。"));
    return TPeriodRun::Refused;
  }

  button_enabled_ = false;
  platform::ScopedBusyCursor busy;
  try {
    // The period is stored before the modes are set, so a failure here leaves the shared modes as
    // they were. The totals below take the dates handed back, not the ones typed.
    const TStoredPeriod stored = StoreWorkPeriod(*program_.DM().head, start, end);
    const platform::TDateTime period_start = stored.start;
    const platform::TDateTime period_end = stored.end;

    program_.SetVoucherModes(adjust_index_, unsettled_index_);
    if (RunsTotals()) {
      const TVoucherModes modes = program_.VoucherModes();
      calc1_.CalcA(fiscal_start_, period_start, period_end, program_.Department().DeptIndex, modes);
      // TCalc2 takes the fund pairs from TCalc1, so TCalc1's CalcA must have run over the same
      // period and modes first.
      calc2_.CalcA(fiscal_start_, period_start, period_end, modes, calc1_.FundPairs());
      calc1_.CalcC();
      calc2_.CalcC();
    }
  } catch (const std::exception& error) {
    button_enabled_ = true;
    // An edit or insert still pending on the work `head` is dropped, so the failed run leaves no
    // half-entered record behind. The period and modes stay if the totals were what failed.
    if (program_.DM().head->Active() && program_.DM().head->State() != platform::dsBrowse)
      program_.DM().head->Cancel();
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return TPeriodRun::Failed;
  }
  button_enabled_ = true;
  if (RunsTotals())
    if (std::optional<Cp932String> unrouted = UnroutedMessage(calc2_.Unrouted(), kUnroutedListedInTheBox))
      platform::ShowMessage(*unrouted);
  return TPeriodRun::Ok;
}

void PeriodDialogModel::FormClose() { program_.DM().head->Close(); }

}  // namespace app
