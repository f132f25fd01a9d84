/*
 * Drives a run of the simplified method from the entered period to the finished totals.
 * BitBtn1Click checks the department and dates, stores the period, then rebuilds the work tables,
 * reads the journal from them and totals it, in that order because each step uses the one before.
 * The totals stay in the model, where the callback Print finds them.
 */
#include "app/statements/tax/simplified_tax_model.h"

#include "app/program/program.h"
#include "app/statements/tax/tax_totals_model.h"
#include "app/statements/tax/tax_work_tables.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/message_box.h"

namespace app {

SimplifiedTaxModel::SimplifiedTaxModel(TProgram& program) : program_(program) {}

void SimplifiedTaxModel::FormActivate() {
  // Without a stored period the spins keep their present values.
  if (const std::optional<THeadPeriod> period = ReadHeadPeriod(program_)) {
    period_ = *period;
    SpinEdit = SpinsOf(*period);
  }
  Width = 665;
  Height = 270;
}

// Spins 0 to 2 make up the start date and 3 to 5 the end date; false tells the caller that the
// date was refused.
bool SimplifiedTaxModel::SpinEdit3Change() {
  if (SpinDate(SpinEdit, 0)) return true;
  RefuseImpossibleTaxDate();
  return false;
}

bool SimplifiedTaxModel::SpinEdit6Change() {
  if (SpinDate(SpinEdit, 3)) return true;
  RefuseImpossibleTaxDate();
  return false;
}

void SimplifiedTaxModel::BitBtn1Click() {
  if (program_.Department().DeptIndex < 0) {
    platform::ShowMessage(Cp932String::FromUtf8("会計が「選択」されていないか、会計の登録がされていません。"));
    return;
  }
  const std::optional<platform::TDateTime> from = SpinDate(SpinEdit, 0);
  const std::optional<platform::TDateTime> to = SpinDate(SpinEdit, 3);
  // Both dates must exist before anything is stored or rebuilt.
  if (!from || !to) {
    RefuseImpossibleTaxDate();
    return;
  }
  const std::optional<THeadPeriod> period = StoreHeadPeriod(program_, {*from, *to});
  // When nothing was stored the run ends here, with the previous period and totals untouched.
  if (!period) return;
  period_ = *period;
  // The rates are those of the period's first day, set before the totals are built.
  program_.SetTaxRates(period_.From);
  {
    // Lives for this block only, so the busy cursor is gone before the report is shown.
    platform::ScopedBusyCursor busy;
    BuildDeptWorkTables(program_);
    totals_ = BuildSimpleTotals(ReadTaxJournal(period_.From, period_.To));
    WriteSimpleTables(totals_);
  }
  const bool summary = RadioGroup3 == 0;
  if (Print)
    Print(summary ? 0 : 1, Cp932String::FromUtf8(summary ? "簡易消費税計算（１）" : "簡易消費税計算（２）"));
}

void SimplifiedTaxModel::Label1DblClick() { OpenTaxManual(program_, "syohizei.pdf"); }

}  // namespace app
