#pragma once
// The budget popup `TInput_Work3` without widgets: for one account of one
// department, the budget, the amount booked in the journal and what is left;
// for a balance-sheet account the opening balance, the movement and the
// balance. Only the department's own lines count: lines apportioned from
// department 0 belong to no department here.

#include <array>
#include <string>

#include "app/journal/entry/entry_screen_state.h"
#include "engine/components/kura_query.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

inline constexpr char kBudgetPopupName[] = "TInput_Work3";

// A whole-yen amount with thousands separators ("%.0n").
std::string FormatYen(Yen amount);

class BudgetPopupModel {
 public:
  // `target` is the account the callers set before showing the popup.
  BudgetPopupModel(TProgram& program, TBudgetPopupTarget& target);
  ~BudgetPopupModel();
  BudgetPopupModel(const BudgetPopupModel&) = delete;
  BudgetPopupModel& operator=(const BudgetPopupModel&) = delete;

  // All the popup's work, done each time it is shown.
  void FormActivate();

  const Cp932String& kamokuLBL() const { return account_text_; }
  const Cp932String& BumonLBL() const { return dept_text_; }
  // The captions of the three values (Label2 to Label4): they keep what
  // they showed when the account is not in the department's chart.
  const std::array<std::string, 3>& Captions() const { return target_.Captions; }
  Yen First() const { return first_; }    // budget, or opening balance
  Yen Booked() const { return booked_; }  // amount booked, or movement
  Yen Third() const { return third_; }    // difference, or balance
  std::string yosanLBL() const { return FormatYen(first_); }
  std::string ruikeiLBL() const { return FormatYen(booked_); }
  std::string saiLBL() const { return FormatYen(third_); }

 private:
  Yen Sum(const char* sql);

  TProgram& program_;
  TBudgetPopupTarget& target_;
  kura::TKuraQuery query1_;
  Cp932String account_text_, dept_text_;
  Yen first_ = 0, booked_ = 0, third_ = 0;
};

}  // namespace app
