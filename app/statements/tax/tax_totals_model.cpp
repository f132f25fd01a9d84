/*
 * Runs the first step of the standard method, from the period in the spin edits to the opening of
 * the result screen. A run checks the department and both dates, stores the period in `head`,
 * rebuilds the work journal, totals it and writes the tables. The result screen gets the period
 * and segments through the shared `request_`, which must outlive this model.
 */
#include "app/statements/tax/tax_totals_model.h"

#include <string>

#include "app/program/program.h"
#include "app/statements/tax/tax_work_tables.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace {

platform::Cp932String TotalsText(const char* utf8) { return platform::Cp932String::FromUtf8(utf8); }

}  // namespace

TaxTotalsModel::TaxTotalsModel(TProgram& program, TStandardTaxRequest& request, QWidget* owner)
    : program_(program), request_(request), owner_(owner) {}

void TaxTotalsModel::FormActivate() {
  Height = 250;
  if (const std::optional<THeadPeriod> period = ReadHeadPeriod(program_)) SpinEdit = SpinsOf(*period);
}

// Spins 0 to 2 form the start date and 3 to 5 the end date. A refused value stays in the spins.
bool TaxTotalsModel::SpinEdit3Change() {
  if (SpinDate(SpinEdit, 0)) return true;
  RefuseImpossibleTaxDate();
  return false;
}

bool TaxTotalsModel::SpinEdit6Change() {
  if (SpinDate(SpinEdit, 3)) return true;
  RefuseImpossibleTaxDate();
  return false;
}

bool TaxTotalsModel::DepartmentReady() const {
  const TDepartmentChoice& dept = program_.Department();
  if (dept.DeptIndex < 0) {
    platform::ShowMessage(TotalsText("会計が「選択」されていないか、会計の登録がされていません。"));
    return false;
  }
  // The whole corporation's work journal is what the consolidation leaves;
  // before one has run in this session it belongs to whichever department
  // was built last.
  if (dept.DeptIndex == 0 && dept.Columns.DeptColumnCount == 0) {
    platform::ShowMessage(TotalsText("法人全体の消費税計算は、先に合計処理を行ってから実行してください。"));
    return false;
  }
  return true;
}

void TaxTotalsModel::BitBtn1Click() {
  if (!DepartmentReady()) return;
  const std::optional<platform::TDateTime> from = SpinDate(SpinEdit, 0);
  const std::optional<platform::TDateTime> to = SpinDate(SpinEdit, 3);
  // Checked again because the change handlers only report an impossible date and leave it in
  // place.
  if (!from || !to) {
    RefuseImpossibleTaxDate();
    return;
  }
  // From here on the period returned by the store is used, not the typed dates; without one the
  // run stops before any table is touched.
  const std::optional<THeadPeriod> period = StoreHeadPeriod(program_, {*from, *to});
  if (!period) return;
  {
    // This block ends before the modal screen opens, so the busy cursor does not stay on while the
    // person works there.
    platform::ScopedBusyCursor busy;
    // Must precede ReadTaxJournal, which would otherwise total the lines of the department built
    // last.
    BuildDeptWorkTables(program_);
    const std::vector<TTaxJournalLine> lines = ReadTaxJournal(period->From, period->To);
    lines_read_ = static_cast<int>(lines.size());
    const TStandardTotals totals = BuildStandardTotals(lines, ReadTaxChart());
    WriteStandardTables(totals);
    request_.From = period->From;
    request_.To = period->To;
    request_.Months = PeriodMonths(*period);
    request_.Segments = totals.Segments;
  }
  // The program-wide rates follow the first day of the period; the segments carry their own rates
  // for a year with a change.
  program_.SetTaxRates(period->From);
  platform::ShowModalScreen(kStandardTaxScreen, owner_);
}

void BuildDeptWorkTables(TProgram& program) {
  const int dept = program.Department().DeptIndex;
  if (dept <= 0) return;
  program.DM().LoadDeptChart(dept);
  program.DM().BuildWorkJournal(dept);
}

void TaxTotalsModel::Label1DblClick() { OpenTaxManual(program_, "syohizei.pdf"); }

void OpenTaxManual(TProgram& program, const char* file) {
  // Trailing slashes go, so that joining with "/" below leaves exactly one before the file name.
  std::string site = program.Installation().HomePageAddress.bytes();
  while (!site.empty() && site.back() == '/') site.pop_back();
  TLibMail& mail = program.DM().LibMail1;
  mail.HomePageAddress = platform::Cp932String(site + "/" + file);
  // The component opens only an https address; anything else stays shut.
  mail.OpenHomePage();
}

}  // namespace app
