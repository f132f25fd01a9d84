/*
 * Drives one department's opening balances through a grid. Activation or a department choice
 * points grid_view_ at that department's rows, Calc fills in the totals and both side sums, and
 * OnChanged tells the owner to redraw. A typed balance stays pending in the dataset until
 * PostPendingEdit stores it; Calc_kei then sums the stored rows through the second table work_.
 * Dept() reads the program's selection, while shown_dept_ is the department the grid was last
 * pointed at, so the two differ briefly during a change.
 */
#include "app/masters/carry_forward/carry_forward_screen_model.h"

#include <optional>

#include "app/masters/typed_amount.h"
#include "app/program/department_refusal.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "app/totals/consolidation_list_model.h"
#include "platform/data/abort.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace {

Cp932String CarryUtf8(const char* text) { return Cp932String::FromUtf8(text); }

// A null field matches no value, not even 0. GridWritable therefore refuses a row whose FlgA is
// empty but accepts one whose FlgD is empty.
bool CarryFlagIs(platform::TField* field, int value) { return !field->IsNull() && field->AsInteger() == value; }


}  // namespace

CarryForwardScreenModel::CarryForwardScreenModel(TProgram& program, TCarryForwardRequest& request)
    : program_(program), request_(request), grid_source_(&grid_view_) {
  // The chart decides which rows carry balances: the grid never adds one.
  grid_view_.BeforeInsert = [](platform::TDataSet&) { platform::Abort(); };
}

CarryForwardScreenModel::~CarryForwardScreenModel() {
  // An exception that left a destructor would end the program, so a failed post or close is
  // swallowed.
  try {
    PostPendingEdit(grid_view_);
    grid_view_.Close();
  } catch (...) {
    // Closing on the way out: nothing left to report to.
  }
}

int CarryForwardScreenModel::Dept() const { return program_.Department().DeptIndex; }

bool CarryForwardScreenModel::DeptAllowed(int index) const { return depts_.Allowed(program_, index); }

void CarryForwardScreenModel::Changed() {
  if (OnChanged) OnChanged();
}

void CarryForwardScreenModel::ShowSums(const TOpeningSideSums& sums) {
  debit_sum_ = Cp932String(std::to_string(sums.debit));
  credit_sum_ = Cp932String(std::to_string(sums.credit));
}

void CarryForwardScreenModel::FormActivate() {
  // Repeated calls do nothing until FormClose clears the flag, so a second show event keeps the
  // row and any pending edit.
  if (activated_) return;
  activated_ = true;
  depts_.Load(program_);
  caption_ = Cp932String(CarryUtf8("データパス名【").bytes() + program_.Folders().DataPath + CarryUtf8("】").bytes());
  ShowDepartment();
}

// Points the grid at the selected department and recalculates it.
void CarryForwardScreenModel::ShowDepartment() {
  // With no department selected this is negative: the grid is not opened and the sums stay as they
  // were.
  shown_dept_ = Dept();
  if (shown_dept_ >= 0) {
    PointOpeningView(grid_view_, shown_dept_);
    grid_view_.Open();
    Calc();
  }
  Changed();
}

void CarryForwardScreenModel::FormClose() {
  if (!activated_) return;
  PostPendingEdit(grid_view_);
  // Calc returns at once on a closed table, so it has to run after the post and before Close.
  Calc();
  grid_view_.Close();
  activated_ = false;
}

void CarryForwardScreenModel::ComboBox1Change(int index) {
  if (index < 0 || index >= static_cast<int>(depts_.Names().size())) return;
  if (RefuseSubtotalDepartment(program_, index)) {
    Changed();  // the list shows the department shown so far again
    return;
  }
  if (!DeptAllowed(index)) {
    platform::ShowMessage(CarryUtf8("権限がないので、選択できません。"));
    Changed();
    return;
  }
  program_.ChooseDepartment(index, depts_.Names()[index]);
  if (grid_view_.Active()) {
    // The dataset still points at the former department here, so its edit must be stored before
    // ShowDepartment points the grid elsewhere.
    grid_view_.First();  // stores a pending edit
    PostPendingEdit(grid_view_);
  }
  ShowDepartment();
}

bool CarryForwardScreenModel::GridWritable() {
  if (!grid_view_.Active() || grid_view_.IsEmpty()) return false;
  platform::TField* level = grid_view_.FieldByName("FlgA");
  platform::TField* subs = grid_view_.FieldByName("FlgD");
  // Only a sub-account flag of 1 means sub-accounts; empty and 0 both mean
  // none (an empty flag reads as 0).
  return (CarryFlagIs(level, 0) || CarryFlagIs(level, 10)) && !CarryFlagIs(subs, 1) &&
         !CarryFlagIs(grid_view_.FieldByName("FlgE"), 10);
}

bool CarryForwardScreenModel::SubAccountButtonVisible() {
  return grid_view_.Active() && !grid_view_.IsEmpty() && CarryFlagIs(grid_view_.FieldByName("FlgD"), 1);
}

// False means only that the text is no amount. A row that takes no balance gives true and drops
// the text; an empty text counts as an amount and clears the balance.
bool CarryForwardScreenModel::GridTyped(const std::string& utf8) {
  if (!GridWritable()) return true;
  const std::optional<TGridAmount> amount = ReadTypedAmount(utf8);
  if (!amount) return false;
  grid_view_.Edit();
  WriteTypedAmount(*grid_view_.FieldByName(Cp932Name("期首繰越")), *amount);
  GridCommitted();
  return true;
}

void CarryForwardScreenModel::GridCommitted() {
  if (!grid_view_.Active() || grid_view_.IsEmpty()) return;
  Calc_kei();
  Changed();
}

void CarryForwardScreenModel::GridEnter() {
  if (!grid_view_.Active() || grid_view_.IsEmpty()) return;
  // The edit and the sums belong to the row being left, so both are dealt with before Next moves
  // on.
  PostPendingEdit(grid_view_);
  Calc_kei();
  grid_view_.Next();
  Changed();
}

void CarryForwardScreenModel::FixDBGrid1DblClick() {
  if (SubAccountButtonVisible()) Button3Click();
}

void CarryForwardScreenModel::Button3Click() {
  if (!SubAccountButtonVisible()) return;
  PostPendingEdit(grid_view_);
  // The sub-account window reads this same request object, so it must be filled before the window
  // opens.
  request_.Dept = shown_dept_;
  request_.AccountCode = grid_view_.FieldByName("code")->AsString();
  platform::ShowModalScreen(kSubAccountOpeningScreen, Owner);
  const std::int64_t sum = SumSubAccountOpenings(work_, request_.Dept, request_.AccountCode.bytes());
  grid_view_.Edit();
  grid_view_.FieldByName(Cp932Name("期首繰越"))->SetAsFloat(static_cast<double>(sum));
  // The sum is a committed balance like a typed one: stored, and counted in
  // the side sums at once.
  Calc_kei();
  Changed();
}

void CarryForwardScreenModel::Calc() {
  if (!grid_view_.Active()) return;
  // Enabled again on both paths; an exception would otherwise leave the grid cut off from its
  // dataset.
  grid_view_.DisableControls();
  try {
    ShowSums(CalcOpeningView(grid_view_, OpeningVariantOf(program_.Settings().ProductCode.bytes())));
  } catch (...) {
    grid_view_.EnableControls();
    throw;
  }
  grid_view_.EnableControls();
  Changed();
}

void CarryForwardScreenModel::Calc_kei() {
  if (!grid_view_.Active()) return;
  // work_ reads stored rows, so an unposted balance would be absent from the sums. Total rows are
  // not recalculated here; that is left to Calc.
  PostPendingEdit(grid_view_);
  // The sums run over a second cursor, so the grid keeps its row.
  PointOpeningView(work_, shown_dept_);
  ShowSums(SumOpeningView(work_));
  work_.Close();
}

void CarryForwardScreenModel::Calc_Data0() {
  PostPendingEdit(grid_view_);
  ConsolidateOpening(work_, program_.Department().DeptKinds);
  work_.Close();
  // Department 0's rows were written through work_, so the grid has to read them again.
  if (grid_view_.Active()) grid_view_.Refresh();
}

void CarryForwardScreenModel::Button1Click() {
  if (Dept() == 0) {
    platform::ShowModalScreen(kConsolidationListScreen, Owner);
    // Runs whatever result the list screen returned. The Calc that follows then builds the totals
    // from the consolidated rows.
    Calc_Data0();
  }
  Calc();
}

void CarryForwardScreenModel::Button2Click() {
  if (Dept() == 0) Calc_Data0();
  Calc();
  platform::ShowModalScreen(kOpeningSheetScreen, Owner);
}

void CarryForwardScreenModel::Button5Click() {
  if (ExportGrid) ExportGrid();
}

}  // namespace app
