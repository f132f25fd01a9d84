/*
 * Drives the general ledger screen: it picks an account or sub-account, has the builder make its
 * ledger, and offers that ledger to the grid, the printer, the spreadsheet and a CSV file. The
 * choice lives in state_, which the builder reads, while totals_ is handed along for the figures.
 * A build for the screen closes the grid, runs the builder and opens the grid again over `WTBL2`.
 * Commands that build many ledgers at once change the build mode and ranges in state_, so they
 * finish through ReturnToAccount, which goes back to the single account.
 */
#include "app/ledgers/general_ledger/general_ledger_model.h"

#include <cstdio>
#include <cstdlib>

#include "app/controls/index_labels_model.h"
#include "app/core/table_csv.h"
#include "app/ledgers/general_ledger/general_ledger_sheet_lines.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/date_time.h"
#include "platform/data/date_time_field.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/numeric_field.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace {

// Field names and labels are written here as UTF-8 literals but looked up and shown as CP932
// bytes, hence the conversion.
std::string LedgerModelName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// Gives 30 June 2024 as "2024/06/30". A missing field, a null value or a date that cannot be
// decoded gives an empty string.
std::string LedgerPeriodDayText(const platform::TField* field) {
  int y = 0, m = 0, d = 0;
  if (field == nullptr || field->IsNull() || !platform::TryDecodeDate(field->AsDateTime(), y, m, d)) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", y, m, d);
  return text;
}

// A field and its label (UTF-8).
struct TLedgerFieldLabel {
  const char* field;
  const char* label;
};
// The CSV file's columns in order.
constexpr TLedgerFieldLabel kLedgerCsvColumns[] = {
    {"Denpyou_No", "伝票番号"}, {"Sub_No", "枝番号"},     {"hizuke", "日付"},         {"aitekamoku", "相手科目"},
    {"Ahojokamoku", "相手補助科目"}, {"tekiyou1", "摘要名１"}, {"tekiyou2", "摘要名２"}, {"Lkingaku", "借方金額"},
    {"Rkingaku", "貸方金額"}, {"zandaka", "残高"}};

}  // namespace

struct GeneralLedgerModel::TDataSets {
  kura::TKuraTable wtbl;
  // Declared after wtbl because it is initialised with the table's address; it is also destroyed
  // first.
  platform::TDataSource source{&wtbl};
};

GeneralLedgerModel::GeneralLedgerModel(TProgram& program, TCsvFileRequest* csv_request)
    : program_(program),
      data_(std::make_unique<TDataSets>()),
      builder_(program),
      csv_request_(csv_request ? csv_request : &own_csv_request_) {
  data_->wtbl.SetName("WTBL");
  PointTable(data_->wtbl, "WWW", "WTBL2");
  grid_.Rows().SetDataSource(&data_->source);
  grid_.Rows().SetColumns(GridColumns());
  grid_.SheetName = Cp932String::FromUtf8("総勘定元帳");
  state_.LedgerBuildMode = 0;
}

GeneralLedgerModel::~GeneralLedgerModel() {
  try {
    // The rows are detached first, so that they do not keep a pointer to the source held in data_.
    grid_.Rows().SetDataSource(nullptr);
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw; `WTBL2` is scratch data.
  }
}

kura::TKuraTable& GeneralLedgerModel::WTBL() { return data_->wtbl; }
platform::TDataSource& GeneralLedgerModel::Source() { return data_->source; }

std::vector<TGridColumn> GeneralLedgerModel::GridColumns() const {
  auto c = [](const char* field, const char* title, int width, bool amount = false) {
    return TGridColumn{field, Cp932String::FromUtf8(title), width, amount};
  };
  return {c("Denpyou_No", "伝票番号", 64), c("hizuke", "日付", 90),          c("zei", "税区分", 48),
          c("aitekamoku", "相手科目", 120), c("tekiyou1", "摘要名１", 200), c("tekiyou2", "摘要名２", tekiyou2_width_),
          c("Lkingaku", "借　　方", 96, true), c("Rkingaku", "貸　　方", 96, true), c("zandaka", "残　　高", 104, true)};
}

// Does nothing while `WTBL2` does not exist, as before the first build. Otherwise the cursor goes
// to the first row and the grid rows are read afresh.
void GeneralLedgerModel::OpenGrid() {
  kura::TKuraTable& wtbl = data_->wtbl;
  if (!TableExists("WWW", "WTBL2")) return;
  if (!wtbl.Active()) wtbl.Open();
  ShowLedgerFields(wtbl);
  wtbl.First();
  grid_.Rows().Reload();
}

void GeneralLedgerModel::CloseGrid() {
  // Reloading after the close keeps the grid from showing rows of a table that is no longer open.
  data_->wtbl.Close();
  grid_.Rows().Reload();
}

// Reads the period from the first row of the work head, opening the table if needed. An empty
// table clears both dates instead of leaving the old ones.
void GeneralLedgerModel::ReadPeriod() {
  kura::TKuraTable& head = *program_.DM().head;
  if (!head.Active()) head.Open();
  head.First();
  period_from_ = head.IsEmpty() ? "" : LedgerPeriodDayText(head.FindField(LedgerModelName("自期日")));
  period_to_ = head.IsEmpty() ? "" : LedgerPeriodDayText(head.FindField(LedgerModelName("至期日")));
}

void GeneralLedgerModel::FormActivate(int form_width, QWidget* owner) {
  caption_ = "データパス名【" + program_.Folders().DataPath + "】" + program_.Department().DeptName.ToUtf8();
  ReadPeriod();
  if (!activated_) {
    // Set before the picker opens, so an activation that arrives while the picker is up does not
    // open another one.
    activated_ = true;
    Button1Click(owner);
  }
  // The second description column takes the spare room: a form 1050 wide gives it 236, one of 1049
  // only 80. The columns are set again only when this width changes.
  const int width = form_width >= 1050 ? 236 : 80;
  if (width != tekiyou2_width_) {
    tekiyou2_width_ = width;
    grid_.Rows().SetColumns(GridColumns());
  }
}

void GeneralLedgerModel::FormShow() {
  panel4_visible_ = program_.Department().DeptIndex != 0;
  button4_enabled_ = program_.Login().ViewOnly != 1;
}

void GeneralLedgerModel::FormClose() {
  CloseGrid();
  program_.DM().head->Close();
}

// The grid is closed during the build and opened on the result. If the builder throws, the grid
// stays closed until a later build succeeds.
void GeneralLedgerModel::BuildAccount() {
  CloseGrid();
  builder_.BuildAccountLedger(state_, totals_);
  OpenGrid();
}

void GeneralLedgerModel::BuildSubAccount() {
  CloseGrid();
  builder_.BuildSubAccountLedger(state_, totals_);
  OpenGrid();
}

// Builds the current choice again without a picker; kind 2 means the sub-account ledger, any other
// kind the account ledger.
void GeneralLedgerModel::Rebuild() {
  state_.LedgerBuildMode = 0;
  if (state_.LedgerKind == 2)
    BuildSubAccount();
  else
    BuildAccount();
}

void GeneralLedgerModel::Button1Click(QWidget* owner) {
  // Gives the picker a code to position on when no account has been chosen yet.
  if (state_.LedgerAccountCode.empty()) state_.LedgerAccountCode = Cp932String("00000");
  {
    TPicker picker(program_, TPickerKind::Accounts);
    picker.Position(state_.LedgerAccountCode);
    // Whatever the picker answers, the account it stands on is taken.
    if (const std::optional<TPickedRow> picked = picker.Show(owner)) {
      state_.LedgerAccountCode = picked->code;
      const TFlag side = picked->flags[2];  // FlgC
      // A null flag becomes an empty side, a flag of 1 becomes "1". If the picker returns no row,
      // the previous code, side and name all stay.
      state_.LedgerSide = side ? Cp932String(std::to_string(*side)) : Cp932String();
      edit1_ = picked->name;
    }
    picker.Table().Close();
  }
  // An account ledger has no sub-account, so the name left by Button3Click is cleared;
  // Button3Click clears edit1_ in the same way.
  edit2_ = Cp932String();
  state_.LedgerBuildMode = 0;
  BuildAccount();
  // Every choice refreshes the heading names, so that a print never carries
  // the previous account's.
  headings_ = TFanc(program_.DM()).kamokumei(state_.LedgerAccountCode);
}

void GeneralLedgerModel::Button3Click(QWidget* owner) {
  if (state_.LedgerAccountCode.empty()) state_.LedgerAccountCode = Cp932String("00000");
  {
    TPicker picker(program_, TPickerKind::AllSubAccounts);
    kura::TKuraTable& subs = picker.Table();
    subs.Open();
    // Only the account part of the key is given, so the cursor lands at or near that account's
    // first sub-account.
    subs.FindNearest({platform::TVariant(state_.LedgerAccountCode)});
    // The answer is ignored: the row the cursor stands on afterwards is taken, even after a
    // cancel. An empty table leaves the earlier choice in place.
    picker.Show(owner);
    if (!subs.IsEmpty()) {
      state_.LedgerAccountCode = subs.FieldByName("kamoku_CD")->AsString();
      state_.LedgerSubAccountCode = subs.FieldByName("hojo_CD")->AsString();
      edit2_ = subs.FieldByName(LedgerModelName("補助科目名"))->AsString();
      kura::TKuraTable accounts;
      PointTable(accounts, "WWW", "kamoku");
      accounts.SetIndexFieldNames("code");
      accounts.Open();
      // Cleared before the lookup, so an account that is not found, or has a null FlgC, does not
      // inherit the previous account's side.
      state_.LedgerSide = Cp932String();
      if (accounts.FindKey({platform::TVariant(state_.LedgerAccountCode)})) {
        const platform::TField* side = accounts.FieldByName("FlgC");
        if (!side->IsNull()) state_.LedgerSide = Cp932String(std::to_string(side->AsInteger()));
      }
      accounts.Close();
    }
    subs.Close();
  }
  edit1_ = Cp932String();
  headings_ = TFanc(program_.DM()).kamokumei(state_.LedgerAccountCode);
  state_.LedgerBuildMode = 0;
  BuildSubAccount();
}

void GeneralLedgerModel::Button2Click(QWidget* owner) {
  CloseGrid();
  // Cancelled or not, the ledger is rebuilt with the period and modes the
  // work head holds now.
  platform::ShowModalScreen("Tkikan1B", owner);
  ReadPeriod();
  Button1Click(owner);
  OpenGrid();
}

// Walks the table from the top and leaves the cursor on the first row with this SNo. If none
// matches, for example because the voucher was deleted, it goes back to the first row.
void GeneralLedgerModel::GotoRow(int sno) {
  kura::TKuraTable& wtbl = data_->wtbl;
  if (!wtbl.Active()) return;
  for (wtbl.First(); !wtbl.Eof(); wtbl.Next())
    if (wtbl.FieldByName("SNo")->AsInteger() == sno) return;
  wtbl.First();
}

void GeneralLedgerModel::Button4Click(QWidget* owner) {
  kura::TKuraTable& wtbl = data_->wtbl;
  int sno = 0;
  Cp932String voucher;
  if (wtbl.Active() && !wtbl.IsEmpty()) {
    // Row number and voucher are read now, because Rebuild closes the table and its cursor is
    // lost.
    sno = static_cast<int>(wtbl.FieldByName("SNo")->AsInteger());
    const platform::TField* number = wtbl.FieldByName("Denpyou_No");
    if (!number->IsNull()) voucher = number->AsString();
  }
  // Copies, not references, since they have to survive a change of department in the voucher
  // screen.
  const int dept = program_.Department().DeptIndex;
  const Cp932String dept_name = program_.Department().DeptName;
  program_.SetEntryVoucherNo(voucher);
  if (voucher.empty()) {
    platform::ShowMessage(Cp932String::FromUtf8("選択行には伝票が存在しません。"));
    return;
  }
  if (SetScreenVisible) SetScreenVisible(false);
  program_.SetEntryMode(0);
  try {
    platform::ShowModalScreen("TInput3", owner);
  } catch (...) {
    // Department and visibility are restored on the error path too, or the screen would stay
    // hidden and possibly in another department.
    program_.ChooseDepartment(dept, dept_name);
    if (SetScreenVisible) SetScreenVisible(true);
    throw;
  }
  // The voucher screen may change the department.
  program_.ChooseDepartment(dept, dept_name);
  if (SetScreenVisible) SetScreenVisible(true);
  // The work journal of a department above 0 is made anew before the ledger, so that the rebuild
  // sees the edited voucher.
  if (dept > 0) program_.DM().BuildWorkJournal(dept);
  Rebuild();
  GotoRow(sno);
}

bool GeneralLedgerModel::Button5Click() { return grid_.CopyExcel(); }

bool GeneralLedgerModel::Button10Click() {
  const Cp932String code = state_.LedgerAccountCode;
  const Cp932String side = state_.LedgerSide;
  bool exported = false;
  try {
    // The ledgers of every account go from the build straight to the sheet
    // and the CSV, a row at a time: neither `WTBL2` nor the grid holds them.
    CloseGrid();
    const TLedgerSheetLines lines(grid_.Rows().Columns());
    exported = grid_.CopyExcelStreamed([&](TExportFeed& feed) {
      TLedgerSheetFeed sink(feed, lines);
      // Clears the builder's pointer on every way out, exceptions included. It is declared after
      // sink and so destroyed before it, which means the builder never holds a pointer to a dead
      // sink.
      struct TSinkInUse {
        LedgerBuilder& builder;
        ~TSinkInUse() { builder.Sink = nullptr; }
      } in_use{builder_};
      builder_.Sink = &sink;
      // Build mode 1 is set for this run only; ReturnToAccount puts it back to 0.
      state_.LedgerBuildMode = 1;
      builder_.BuildAccountLedger(state_, totals_);
    });
  } catch (...) {
    ReturnToAccount(code, side);
    throw;
  }
  // Back to the remembered account without the picker in between.
  ReturnToAccount(code, side);
  return exported;
}

void GeneralLedgerModel::Button6Click(QWidget* owner) { ShowIndexLabels(0, owner); }

void GeneralLedgerModel::Button7Click(QWidget* owner) {
  // Kept as copies so that the screen can return to this account whatever the print builds leave
  // in state_.
  const Cp932String code = state_.LedgerAccountCode;
  const Cp932String side = state_.LedgerSide;
  *print_request_ = TLedgerPrintRequest();
  try {
    // PrintLedgers runs only on OK, but the return to the account below happens after a cancel as
    // well.
    if (platform::ShowModalScreen(kGeneralLedgerPrintScreen, owner) == platform::mrOk) PrintLedgers(code);
  } catch (...) {
    ReturnToAccount(code, side);
    throw;
  }
  ReturnToAccount(code, side);
}

// Mode 0 prints the ledger already built, with its title and code line. The other modes close the
// grid and build a set of ledgers first: 1 takes a range of accounts, 3 accounts without a range,
// 2 a range of sub-accounts, and any other mode all sub-accounts from 00000/000 to 99999/999.
void GeneralLedgerModel::PrintLedgers(const Cp932String& code) {
  const TLedgerPrintRequest& request = *print_request_;
  TLedgerPrintJob job;
  job.Options = request;
  const int mode = request.Mode;
  if (mode == 0) {
    job.Title = LedgerPrintTitle(headings_, &edit2_);
    job.CodeLine = Cp932String(Cp932String::FromUtf8("科目コード").bytes() + code.bytes());
  } else {
    CloseGrid();
    // The rule is applied as each ledger is built, from its row count and
    // closing balance, instead of reading every ledger back.
    const int lines_option = request.LinesOption;
    // The two options are captured by value, so the filter does not depend on the request while
    // the build runs.
    builder_.KeepLedger = [mode, lines_option](const TLedgerSummary& ledger) {
      return LedgerPrintKeeps(mode, lines_option, ledger);
    };
    try {
      if (mode == 1 || mode == 3) {
        // Mode 1 becomes build mode 2, the one given a start and end code here; mode 3 becomes
        // build mode 1 and leaves the range fields alone.
        state_.LedgerBuildMode = mode == 1 ? 2 : 1;
        if (mode == 1) {
          state_.RangeStartCode = request.Label1;
          state_.RangeEndCode = request.Label3;
        }
        builder_.BuildAccountLedger(state_, totals_);
      } else {
        state_.LedgerBuildMode = 1;
        state_.RangeStartCode = mode == 2 ? request.Label5 : Cp932String("00000");
        state_.RangeStartSubCode = mode == 2 ? request.Label1 : Cp932String("000");
        state_.RangeEndCode = mode == 2 ? request.Label7 : Cp932String("99999");
        state_.RangeEndSubCode = mode == 2 ? request.Label3 : Cp932String("999");
        builder_.BuildSubAccountLedger(state_, totals_);
      }
    } catch (...) {
      // The filter is removed on both paths; left in place, it would also apply to the single
      // account that ReturnToAccount builds next.
      builder_.KeepLedger = nullptr;
      throw;
    }
    builder_.KeepLedger = nullptr;
  }
  // Runs before Button7Click rebuilds the single account, so the report is shown while the print
  // build is still the latest one.
  if (ShowLedgerReport) ShowLedgerReport(job);
}

void GeneralLedgerModel::ReturnToAccount(const Cp932String& code, const Cp932String& side) {
  state_.LedgerAccountCode = code;
  state_.LedgerSide = side;
  edit2_ = Cp932String();
  state_.LedgerBuildMode = 0;
  BuildAccount();
}

// HOME set to /data gives /data/元帳.CSV. An unset or empty HOME falls back to the current folder,
// and the slash is added only if it is not there already.
Cp932String GeneralLedgerModel::DefaultCsvFileName() {
  const char* home = std::getenv("HOME");
  std::string folder = home != nullptr && *home != '\0' ? home : ".";
  if (folder.back() != '/') folder += '/';
  return Cp932String::FromUtf8(folder + "元帳.CSV");
}

void GeneralLedgerModel::Button9Click(QWidget* owner) {
  csv_request_->FileName = DefaultCsvFileName();
  // The screen and this method share csv_request_: the default name goes in, and the name to write
  // is read back after OK. A cancel or an empty name writes nothing.
  if (platform::ShowModalScreen(kCsvFileScreen, owner) != platform::mrOk) return;
  if (csv_request_->FileName.empty()) return;
  // CSVTB: the ten columns of the file, in their order, with their headers.
  kura::TKuraTable csv;
  csv.SetName("CSVTB");
  // A second table object over `WTBL2`, so the export can have its own fields and labels without
  // touching those the grid uses.
  PointTable(csv, "WWW", "WTBL2");
  csv.InitFieldDefs();
  for (const TLedgerFieldLabel& column : kLedgerCsvColumns) {
    const platform::TFieldDef* def = csv.FieldDefs().Find(column.field);
    // A column that the table does not define is left out of the file, and the rest keep their
    // order.
    if (def == nullptr) continue;
    platform::TField* field = csv.AddField(def->CreateField());
    field->SetFieldName(column.field);
    field->SetDisplayLabel(LedgerModelName(column.label));
  }
  ExportTableCsv(csv, csv_request_->FileName);
}

}  // namespace app
