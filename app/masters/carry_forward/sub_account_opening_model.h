#pragma once
// The sub-account window `Tkurikoshi2` without its widgets: the opening
// balances of one account's sub-accounts in the department shown on the
// carry-forward screen. The screen adds them up into the account when the
// window closes.

#include <string>

#include "app/masters/carry_forward/carry_forward_screen_model.h"

namespace app {

class SubAccountOpeningModel {
 public:
  explicit SubAccountOpeningModel(const TCarryForwardRequest& request);
  ~SubAccountOpeningModel();
  SubAccountOpeningModel(const SubAccountOpeningModel&) = delete;
  SubAccountOpeningModel& operator=(const SubAccountOpeningModel&) = delete;

  kura::TKuraTable& GridView() { return view_; }
  platform::TDataSource& GridSource() { return source_; }

  void FormActivate();
  // A text typed into `期首繰越` of the current row was committed: an
  // amount is stored; a text that is no amount is told and stores nothing
  // (false).
  bool GridTyped(const std::string& utf8);
  // Enter: the typed balance stored, one row down.
  void GridEnter();
  // Stores a pending edit and closes the table.
  void FormClose();

 private:
  const TCarryForwardRequest& request_;
  kura::TKuraTable view_;
  platform::TDataSource source_;
};

}  // namespace app
