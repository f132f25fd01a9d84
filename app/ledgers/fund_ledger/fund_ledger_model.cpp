/*
 * Drives the fund ledger of one line: a picker sets the line in `state_`, the builder fills
 * `WTBL2B` from it, and the grid reads that table back. Each build needs the grid's table closed
 * first, and the movements are built before the ledger that Rebuild makes. `state_` also carries
 * the build mode and the range, so a print of several lines reuses the same builder and table,
 * after which the screen has to be brought back to a single line. The period texts come from the
 * work head that the period dialog shares.
 */
#include "app/ledgers/fund_ledger/fund_ledger_model.h"

#include <cstdio>
#include <cstdlib>

#include "app/controls/index_labels_model.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "app/totals/unrouted_message.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/date_time.h"
#include "platform/data/date_time_field.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace {

std::string FundModelName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// Gives a day as "2024/04/01", or an empty text when the field is missing, null or holds no valid
// date, so callers need no check of their own.
std::string FundPeriodDayText(const platform::TField* field) {
  int y = 0, m = 0, d = 0;
  if (field == nullptr || field->IsNull() || !platform::TryDecodeDate(field->AsDateTime(), y, m, d)) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", y, m, d);
  return text;
}

struct TFundGridColumn {
  const char* field;
  const char* label;
  int width;
  bool amount = false;
};
constexpr TFundGridColumn kFundGridColumns[] = {
    {"Denpyou_No", "伝票番号", 64}, {"denpyou_Sub", "枝番号", 52},  {"hizuke", "日付", 90},
    {"tekiyou1", "摘要名", 300},    {"Lkingaku", "借方金額", 104, true}, {"Rkingaku", "貸方金額", 104, true},
    {"zandaka", "残高", 112, true}};

}  // namespace

// The source points at `rows`, so it is declared after it and destroyed before it.
struct FundLedgerModel::TDataSets {
  kura::TKuraTable rows;
  platform::TDataSource source{&rows};
};

FundLedgerModel::FundLedgerModel(TProgram& program)
    : program_(program), data_(std::make_unique<TDataSets>()), builder_(program) {
  data_->rows.SetName("WTBL2B");
  PointTable(data_->rows, "WWW", "WTBL2B");
  data_->rows.SetIndexFieldNames("Code;SNo");
  grid_.Rows().SetDataSource(&data_->source);
  grid_.Rows().SetColumns(GridColumns());
  grid_.SheetName = Cp932String::FromUtf8("資金収支元帳");
  state_.FundLedgerBuildMode = 0;
}

FundLedgerModel::~FundLedgerModel() {
  try {
    grid_.Rows().SetDataSource(nullptr);
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw; `WTBL2B` is scratch data.
  }
}

kura::TKuraTable& FundLedgerModel::Rows() { return data_->rows; }
platform::TDataSource& FundLedgerModel::Source() { return data_->source; }

std::vector<TGridColumn> FundLedgerModel::GridColumns() const {
  std::vector<TGridColumn> columns;
  for (const TFundGridColumn& c : kFundGridColumns)
    columns.push_back(TGridColumn{c.field, Cp932String::FromUtf8(c.label), c.width, c.amount});
  return columns;
}

// Leaves the grid closed when `WTBL2B` has not been built yet. Labels and formats are set again at
// each opening, and a column the table lacks is passed over. Under "#,#" a zero amount shows
// blank.
void FundLedgerModel::OpenGrid() {
  kura::TKuraTable& rows = data_->rows;
  if (!TableExists("WWW", "WTBL2B")) return;
  if (!rows.Active()) rows.Open();
  for (const TFundGridColumn& c : kFundGridColumns)
    if (platform::TField* field = rows.FindField(c.field)) field->SetDisplayLabel(FundModelName(c.label));
  for (const char* amount : {"Lkingaku", "Rkingaku", "zandaka"})
    if (auto* field = dynamic_cast<platform::TNumericField*>(rows.FindField(amount)))
      field->DisplayFormat = Cp932String("#,#");
  if (auto* date = dynamic_cast<platform::TDateTimeField*>(rows.FindField("hizuke")))
    date->DisplayFormat = Cp932String("yyyy/mm/dd");
  rows.First();
  grid_.Rows().Reload();
}

void FundLedgerModel::CloseGrid() {
  data_->rows.Close();
  grid_.Rows().Reload();
}

// FormClose closes the head, so it is opened here when needed; an empty head gives blank period
// texts.
void FundLedgerModel::ReadPeriod() {
  kura::TKuraTable& head = *program_.DM().head;
  if (!head.Active()) head.Open();
  head.First();
  period_from_ = head.IsEmpty() ? "" : FundPeriodDayText(head.FindField(FundModelName("自期日")));
  period_to_ = head.IsEmpty() ? "" : FundPeriodDayText(head.FindField(FundModelName("至期日")));
}

void FundLedgerModel::FormActivate(QWidget* owner) {
  caption_ = "データパス名【" + program_.Folders().DataPath + "】" + program_.Department().DeptName.ToUtf8();
  ReadPeriod();
  if (!activated_) {
    // Set before the picker runs, so that an activation arriving while it is open or as it closes
    // does not ask for a line again.
    activated_ = true;
    Button1Click(owner);
  }
}

void FundLedgerModel::FormClose() {
  CloseGrid();
  program_.DM().head->Close();
}

// The grid lets go of `WTBL2B` before the builder refills it. Mode 0 is set each time because a
// print of several lines leaves 1 or 2 in the shared state.
void FundLedgerModel::Rebuild() {
  CloseGrid();
  builder_.BuildFundMoves();
  state_.FundLedgerBuildMode = 0;
  builder_.BuildFundLedger(state_, totals_);
  OpenGrid();
}

// Without a picked row the former number, side and name stay, but the headings and the ledger are
// still made again. The block ends the picker and its table before the build starts.
void FundLedgerModel::Button1Click(QWidget* owner) {
  {
    TPicker picker(program_, TPickerKind::FundLines);
    kura::TKuraTable& lines = picker.Table();
    lines.Open();
    // Opens the picker on the line shown now, or near it; the number is kept as text, so "20" is
    // searched as 20.
    if (!state_.FundLineNo.empty()) lines.FindNearest({platform::TVariant(std::atoi(state_.FundLineNo.bytes().c_str()))});
    // Whatever the picker answers, the line it stands on is taken.
    if (const std::optional<TPickedRow> picked = picker.Show(owner)) {
      state_.FundLineNo = lines.FieldByName("SNo")->AsString();
      const TFlag side = picked->flags[2];  // FlgC
      // An unset flag becomes an empty text, which stays distinct from a side of "0".
      state_.FundLineSide = side ? Cp932String(std::to_string(*side)) : Cp932String();
      line_name_ = picked->name;
    }
    lines.Close();
  }
  headings_ = TFanc(program_.DM()).kamokumei2(state_.FundLineNo);
  Rebuild();
}

void FundLedgerModel::Button2Click(QWidget* owner) {
  CloseGrid();
  // Cancelled or not, the ledger is rebuilt with the period and modes the
  // work head holds now.
  platform::ShowModalScreen("Tkikan1B", owner);
  ReadPeriod();
  Rebuild();
}

bool FundLedgerModel::Button5Click() { return grid_.CopyExcel(); }

void FundLedgerModel::Button6Click(QWidget* owner) { ShowIndexLabels(1, owner); }

// The request is cleared through the pointer, so a shared one starts without the choices of the
// last print. Mode 0 prints `WTBL2B` as the grid has it; the other modes overwrite the table
// through PrintLines and then need a new line choice.
void FundLedgerModel::Button7Click(QWidget* owner) {
  *print_request_ = TFundLedgerPrintRequest();
  // A cancelled options form leaves the ledger as it was.
  if (platform::ShowModalScreen(kFundLedgerPrintScreen, owner) != platform::mrOk) return;
  const TFundLedgerPrintRequest& request = *print_request_;
  if (request.Mode == 0) {
    TFundLedgerPrintJob job{request, FundLedgerPrintTitle(headings_), FundLedgerPrintCodeLine(state_.FundLineNo),
                            UnroutedMessage(builder_.Unrouted()).value_or(Cp932String())};
    if (ShowLedgerReport) ShowLedgerReport(job);
    return;
  }
  const Cp932String shown = state_.FundLineNo;
  try {
    PrintLines(owner);
  } catch (...) {
    // The grid goes back to the line it showed rather than the print's build.
    builder_.KeepLine = nullptr;
    // KeepLine is dropped before this rebuild, or the print's rule could leave out the very line
    // to be shown. The error is then passed on to the caller.
    state_.FundLineNo = shown;
    Rebuild();
    throw;
  }
  // The screen returns to one line through a new line choice.
  Button1Click(owner);
}

// Builds the ledgers of several lines into `WTBL2B` from the movements the last Rebuild made, then
// hands them to the report. The grid stays closed on return; the caller opens it again through
// Rebuild.
void FundLedgerModel::PrintLines(QWidget*) {
  const TFundLedgerPrintRequest& request = *print_request_;
  CloseGrid();
  // Request mode 1, a range, becomes build mode 2; any other mode reaching this point becomes 1,
  // all lines. With labels "10" and "30" the range is 10 to 30; with an empty second label its end
  // is -1.
  state_.FundLedgerBuildMode = request.Mode == 1 ? 2 : 1;
  if (request.Mode == 1) {
    // An empty start begins at the first line; an empty end selects nothing.
    state_.RangeStartNo = std::atoi(request.Label1.bytes().c_str());
    state_.RangeEndNo = request.Label3.empty() ? -1 : std::atoi(request.Label3.bytes().c_str());
  }
  const int lines_option = request.LinesOption;
  // The rule is applied as each line's ledger is built, from its rows and
  // closing balance, instead of reading every ledger back.
  builder_.KeepLine = [lines_option](const TFundLedgerSummary& line) {
    return FundLedgerPrintKeeps(lines_option, line);
  };
  builder_.BuildFundLedger(state_, totals_);
  // Cleared so that the next single-line build is not filtered; when the build throws,
  // Button7Click clears it instead.
  builder_.KeepLine = nullptr;
  // The title and code line stay empty because the job covers more than one line, unlike the
  // single-line job, which names its own.
  TFundLedgerPrintJob job{request, Cp932String(), Cp932String(),
                          UnroutedMessage(builder_.Unrouted()).value_or(Cp932String())};
  if (ShowLedgerReport) ShowLedgerReport(job);
}

}  // namespace app
