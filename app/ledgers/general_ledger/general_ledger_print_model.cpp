/*
 * Decides which ledgers a range print keeps, builds the bracketed title and holds the state of the
 * options form. The keep rule and the title are plain functions of their arguments. The form model
 * writes straight into the request its caller owns, so that request must outlive it. The mode
 * chosen there settles which parts of the form show and which picker the two range buttons open.
 */
#include "app/ledgers/general_ledger/general_ledger_print_model.h"

#include "app/journal/entry/heading_names.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

namespace {

// Marks of the chart rows the account prints leave out.
constexpr int kFlgGPrintNever = 110;
constexpr int kFlgGCarriedFirst = 118, kFlgGCarriedLast = 120;
constexpr int kFlgGSheetFirst = 901, kFlgGSheetLast = 919;
// Opening, month and total rows only: a ledger without voucher lines.
constexpr int kRowsWithoutLines = 3;

}  // namespace

// The tests run in order and the first match decides. With 3 rows and a closing balance of 1000,
// mode 3 keeps the ledger under option 0 but drops it under option 1, where the balance does not
// count.
bool LedgerPrintKeeps(int mode, int lines_option, const TLedgerSummary& ledger) {
  const bool without_lines = ledger.Rows <= kRowsWithoutLines;
  if (mode == 1 || mode == 3) {
    if (ledger.FlgG == kFlgGPrintNever) return false;
    // Both marks are needed: 910 is dropped when `FlgB` is 1 and stays when it is 2. The bounds
    // 901 and 919 are included.
    if (ledger.FlgB == 1 && ledger.FlgG >= kFlgGSheetFirst && ledger.FlgG <= kFlgGSheetLast) return false;
    if (lines_option == 1) return !without_lines;
    if (without_lines && ledger.Closing == 0) return false;
    // The carried lines print only when they have lines of their own.
    if (ledger.FlgG >= kFlgGCarriedFirst && ledger.FlgG <= kFlgGCarriedLast && without_lines) return false;
    return true;
  }
  // Sub-account prints ignore the chart marks, so even a ledger marked 110 can stay.
  if (mode == 2 || mode == 4) {
    if (lines_option == 1) return !without_lines;
    return !(without_lines && ledger.Closing == 0);
  }
  return true;
}

Cp932String LedgerPrintTitle(const THeadingNames& names, const Cp932String* sub_name) {
  std::string title = Cp932String::FromUtf8("総勘定元帳　【").bytes() + names.LargeHeadingName.bytes() + "/" +
                      names.MiddleHeadingName.bytes() + "/" + names.AccountHeadingName.bytes() + "/" +
                      names.SmallItemName.bytes();
  // A null pointer leaves the fifth part out, while an empty name still adds its "/". Empty names
  // among the first four keep their slashes too, as in "流動資産//現金預金".
  if (sub_name != nullptr) title += "/" + sub_name->bytes();
  return Cp932String(title + Cp932String::FromUtf8("】").bytes());
}

LedgerPrintOptionsModel::LedgerPrintOptionsModel(TProgram& program, TLedgerPrintRequest& request)
    : program_(program), request_(request) {
  // Applies the request's mode at once, so the form's height and visible parts match it before the
  // first click.
  RadioGroup2Click(request_.Mode);
}

void LedgerPrintOptionsModel::RadioGroup2Click(int mode) {
  // An index outside 0 to 4 changes neither the request nor the form.
  if (mode < 0 || mode > 4) return;
  request_.Mode = mode;
  height_ = mode == 0 ? 215 : 425;
  panel1_visible_ = mode == 1 || mode == 2;
  radio_group3_visible_ = mode != 0;
}

void LedgerPrintOptionsModel::Button1Click(QWidget* owner) {
  Pick(request_.Label1, request_.Label2, request_.Label5, owner);
}

void LedgerPrintOptionsModel::Button2Click(QWidget* owner) {
  Pick(request_.Label3, request_.Label4, request_.Label7, owner);
}

void LedgerPrintOptionsModel::Pick(Cp932String& code, Cp932String& name, Cp932String& account, QWidget* owner) {
  if (request_.Mode == 1) {
    TPicker picker(program_, TPickerKind::Accounts);
    picker.Position(code);
    // Without a picked row the earlier code and name stay. `account` is not touched in this mode.
    if (const std::optional<TPickedRow> picked = picker.Show(owner)) {
      code = picked->code;
      name = picked->name;
    }
    picker.Table().Close();
  } else if (request_.Mode == 2) {
    TPicker picker(program_, TPickerKind::AllSubAccounts);
    kura::TKuraTable& subs = picker.Table();
    subs.Open();
    // The result of `Show` is not used: the row the table stands on afterwards is taken, however
    // the picker closed. The table is therefore opened before and closed only after the fields are
    // read. An empty table leaves the labels as they were.
    picker.Show(owner);
    if (!subs.IsEmpty()) {
      account = subs.FieldByName("kamoku_CD")->AsString();
      code = subs.FieldByName("hojo_CD")->AsString();
      name = subs.FieldByName(Cp932String::FromUtf8("補助科目名").bytes())->AsString();
    }
    subs.Close();
  }
}

}  // namespace app
