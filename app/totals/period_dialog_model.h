#pragma once
// The period dialogs (Tkikan, Tkikan1B, TkikanD) without their widgets: the
// report period and the treatment of closing-adjustment and unsettled
// vouchers, stored in the work `head` and the shared voucher modes, and for
// Tkikan and Tkikan1B the totals run (TCalc1 then TCalc2) so that the work
// charts hold the period's totals when the report opens.
//
// The three live for the whole run, so the radio choices carry over from
// one showing to the next; the date boxes are refilled at every activation.

#include <string>

#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

class TCalc1;
class TCalc2;
class TProgram;

enum class TPeriodDialogKind {
  Tkikan,    // typed start, totals run
  Tkikan1B,  // typed start, the third choice "整理伝票のみ", totals run
  TkikanD,   // start fixed to the fiscal start, no totals
};

// How a press of "実    行" ended: only Ok closes the dialog.
enum class TPeriodRun { Ok, Refused, Failed };

// One date as its three spin boxes.
struct TDateBoxes {
  int Year = 0;
  int Month = 0;
  int Day = 0;
};

class PeriodDialogModel {
 public:
  static constexpr int kYearMin = 1990, kYearMax = 2999;
  static constexpr int kMonthMin = 1, kMonthMax = 12;
  static constexpr int kDayMin = 1, kDayMax = 31;

  PeriodDialogModel(TProgram& program, TPeriodDialogKind kind, TCalc1& calc1, TCalc2& calc2);

  TPeriodDialogKind Kind() const { return kind_; }
  // The screen's registered name ("Tkikan", ...).
  const char* Name() const;
  platform::Cp932String Caption() const;
  // "会計期首　" and the fiscal start as "yyyy/mm/dd".
  const platform::Cp932String& FiscalStartLabel() const { return fiscal_start_label_; }
  // The start boxes are typed in (false: the fiscal start, disabled).
  bool StartEditable() const { return kind_ != TPeriodDialogKind::TkikanD; }
  // 3 with "整理伝票のみ", else 2.
  int AdjustChoiceCount() const { return kind_ == TPeriodDialogKind::Tkikan1B ? 3 : 2; }
  bool RunsTotals() const { return kind_ != TPeriodDialogKind::TkikanD; }

  TDateBoxes Start;
  TDateBoxes End;
  int AdjustIndex() const { return adjust_index_; }
  int UnsettledIndex() const { return unsettled_index_; }
  // Out-of-range choices are ignored.
  void SetAdjustIndex(int index);
  void SetUnsettledIndex(int index);
  bool ButtonEnabled() const { return button_enabled_; }

  // Fills the label and the boxes from the data folder's `Head` and the
  // work `head`, which stays open until FormClose. An empty period date
  // shows today.
  void FormActivate();
  // The day boxes changed: false, after the message, when either date is
  // impossible.
  bool check_Date();
  // "実    行": refuses an impossible date or a start after the end with
  // nothing stored; otherwise stores the period and the modes and runs the
  // totals. Ok only when every run completed; an engine error is shown and
  // answers Failed.
  TPeriodRun Button1Click();
  void FormClose();

 private:
  TProgram& program_;
  TPeriodDialogKind kind_;
  TCalc1& calc1_;
  TCalc2& calc2_;
  platform::Cp932String fiscal_start_label_;
  platform::TDateTime fiscal_start_ = 0;
  int adjust_index_ = 0;
  int unsettled_index_ = 0;
  bool button_enabled_ = true;
};

}  // namespace app
