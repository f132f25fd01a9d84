/*
 * Holds the decisions behind the fund ledger print: which lines are kept, how their headings read,
 * and how the options form changes the request. The form's model edits the caller's request in
 * place, so a picked line or mode is there as soon as the handler returns.
 */
#include "app/ledgers/fund_ledger/fund_ledger_print_model.h"

#include <cstdlib>

#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

namespace {

// Opening, month and total rows at least: a line with movements has more.
constexpr int kRowsWithMovements = 4;

}  // namespace

bool FundLedgerPrintKeeps(int lines_option, const TFundLedgerSummary& line) {
  // A missing flag counts as 0, so such a line is treated as an ordinary one.
  if (line.FlgA.value_or(0) != 0) return false;
  if (line.Rows >= kRowsWithMovements) return true;
  // Reached with fewer than 4 rows: a closing balance of -1 keeps the line under option 0, a
  // balance of 0 drops it.
  return lines_option == 0 && line.Closing != 0;
}

Cp932String FundLedgerPrintTitle(const THeadingNames& names) {
  // Empty names keep their slashes, so the position of each level stays readable.
  return Cp932String(Cp932String::FromUtf8("資金収支元帳　【").bytes() + names.LargeHeadingName.bytes() + "/" +
                     names.MiddleHeadingName.bytes() + "/" + names.AccountHeadingName.bytes() + "/" +
                     names.SmallItemName.bytes() + Cp932String::FromUtf8("】").bytes());
}

Cp932String FundLedgerPrintCodeLine(const Cp932String& line_no) {
  return Cp932String(Cp932String::FromUtf8("科目コード　").bytes() + line_no.bytes());
}

FundLedgerPrintOptionsModel::FundLedgerPrintOptionsModel(TProgram& program, TFundLedgerPrintRequest& request)
    : program_(program), request_(request) {}

void FundLedgerPrintOptionsModel::RadioGroup2Click(int mode) {
  if (mode < 0 || mode > 2) return;
  request_.Mode = mode;
}

void FundLedgerPrintOptionsModel::Button1Click(QWidget* owner) { Pick(request_.Label1, request_.Label2, owner); }

void FundLedgerPrintOptionsModel::Button2Click(QWidget* owner) { Pick(request_.Label3, request_.Label4, owner); }

void FundLedgerPrintOptionsModel::Pick(Cp932String& line_no, Cp932String& name, QWidget* owner) {
  if (request_.Mode != 1) return;
  TPicker picker(program_, TPickerKind::FundLines);
  kura::TKuraTable& lines = picker.Table();
  lines.Open();
  // Starts the picker at the line chosen earlier, or near it if that number is not in the table.
  if (!line_no.empty()) lines.FindNearest({platform::TVariant(std::atoi(line_no.bytes().c_str()))});
  if (const std::optional<TPickedRow> picked = picker.Show(owner)) {
    // Read from the picker's current row, hence before Close. A cancelled picker leaves both
    // labels unchanged.
    line_no = lines.FieldByName("SNo")->AsString();
    name = picked->name;
  }
  lines.Close();
}

}  // namespace app
