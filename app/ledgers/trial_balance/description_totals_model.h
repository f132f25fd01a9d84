#pragma once
// The totals by description (Tshisanhyou3) without their widgets: one
// posting account's period totals grouped by the description key, which the
// totals run left in `WTBL7`, and the journal lines behind them, rebuilt
// into the work table `WTBL` at every showing for the detail print.

#include <memory>
#include <string>

#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace kura {
class TKuraQuery;
class TKuraTable;
}  // namespace kura

namespace platform {
class TDataSource;
}

namespace app {

class TProgram;

class DescriptionTotalsModel {
 public:
  explicit DescriptionTotalsModel(TProgram& program);
  ~DescriptionTotalsModel();
  DescriptionTotalsModel(const DescriptionTotalsModel&) = delete;
  DescriptionTotalsModel& operator=(const DescriptionTotalsModel&) = delete;

  // The account the opener's row stood on and its name (Label1).
  void SetAccount(const platform::Cp932String& code, const platform::Cp932String& name);
  const platform::Cp932String& Label1() const { return label_; }

  kura::TKuraQuery& Query1();
  kura::TKuraQuery& Query2();
  platform::TDataSource& Source1();
  // The journal lines of the last showing (`WTBL`, index "tekimeiID").
  kura::TKuraTable& WTB();
  // The journal lines of one description key for the detail print
  // ("Table2", in the order they were made); the key is compared whole, so
  // a quote inside it cannot widen the filter.
  kura::TKuraTable& Table2();
  void FilterDetail(const platform::Cp932String& key);
  // The key of the totals row the grid stands on.
  platform::Cp932String CurrentKey();
  // "Sum Of " + column of Query2 as a decimal text (empty over no rows).
  platform::Cp932String SumText(const char* column);

  // Label1 without blanks; `WTBL` rebuilt from the work journal for the
  // account; the totals opened.
  void FormShow();
  void FormClose();

 private:
  struct TDataSets;
  void RebuildLines();

  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  platform::Cp932String code_;
  platform::Cp932String label_;
};

}  // namespace app
