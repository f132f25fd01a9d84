#pragma once
// The department breakdown's period dialog (Tkikan3C) without its widgets:
// the period and the voucher treatments, then the consolidation of the
// charts and the journal and the breakdown totals (TBreakdownTotals), so
// that `Bumonbetu` and `Bumonbetu2` are complete when the breakdown
// statement opens.
//
// It lives for the whole run, so the three choices carry over from one
// showing to the next; the date boxes are refilled at every activation.

#include <vector>

#include "app/totals/breakdown_totals.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

// The names the dialog and the statement it leads to are registered under.
inline constexpr char kBreakdownDialogScreen[] = "Tkikan3C";
inline constexpr char kBreakdownScreen[] = "Tbumonbetu";

// How a press of "実    行" ended: only Ok closes the dialog.
enum class TBreakdownRun { Ok, Refused, Failed };

// One date as its three spin boxes.
struct TBreakdownDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;
};

class BreakdownDialogModel {
 public:
  static constexpr int kYearMin = 1, kYearMax = 2999;
  static constexpr int kMonthMin = 1, kMonthMax = 12;
  static constexpr int kDayMin = 1, kDayMax = 31;

  explicit BreakdownDialogModel(TProgram& program);

  platform::Cp932String Caption() const;
  // "会計期首　" and the fiscal start as "yyyy/mm/dd".
  const platform::Cp932String& FiscalStartLabel() const { return fiscal_start_label_; }

  TBreakdownDate Start;
  TBreakdownDate End;
  // "整理伝票の扱い": 0 含める, 1 整理伝票は除く.
  int AdjustIndex() const { return adjust_index_; }
  // "未決済伝票の扱い": 0 含める, 1 未決済伝票は除く.
  int UnsettledIndex() const { return unsettled_index_; }
  // "FlgH=999の科目の出力": 0 する, 1 しない.
  int OutputIndex() const { return output_index_; }
  // Choices other than 0 and 1 are ignored.
  void SetAdjustIndex(int index);
  void SetUnsettledIndex(int index);
  void SetOutputIndex(int index);
  bool ButtonEnabled() const { return button_enabled_; }

  // Fills the label and the start boxes from the data folder's `Head`, the
  // end boxes from the work `head`, which stays open until FormClose. An
  // empty end date shows today.
  void FormActivate();
  // "実    行": refuses an impossible date, or a start after the end, with
  // nothing run or stored; otherwise consolidates the departments, stores
  // the period and the voucher modes and runs CalcA, CalcB, CalcG and
  // CalcE. Ok only when all of it completed; an engine error is shown and
  // answers Failed. The button is enabled again on every path.
  TBreakdownRun Button1Click();
  void FormClose();

  // The breakdown steps over the columns of the last consolidation and the
  // dialog's choices.
  void CalcA(platform::TDateTime start, platform::TDateTime end);
  void CalcB(platform::TDateTime start, platform::TDateTime end);
  void CalcG();
  void CalcE();
  // The fund sides of the last run that found no fund line.
  const std::vector<TUnroutedAmount>& Unrouted() const { return totals_.Unrouted(); }

 private:
  TBreakdownChoices Choices() const;

  TProgram& program_;
  TBreakdownTotals totals_;
  platform::Cp932String fiscal_start_label_;
  int adjust_index_ = 0;
  int unsettled_index_ = 0;
  int output_index_ = 0;
  bool button_enabled_ = true;
};

}  // namespace app
