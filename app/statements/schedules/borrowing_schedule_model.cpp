/*
 * Keeps the borrowings schedule's table, its data source and a grid model together, so that the
 * screen can be driven without widgets. FormShow has to run first: it rebuilds the rows and opens
 * the table, and until then the navigator methods leave the closed table alone. Edits stay pending
 * in the table until StorePending posts them, which saving, printing and closing all go through.
 * The outcome of the rebuild sets read_only_, which locks both the table and its fields.
 */
#include "app/statements/schedules/borrowing_schedule_model.h"

#include <cstdlib>
#include <exception>

#include "app/statements/schedules/schedule_head_lock.h"
#include "app/statements/schedules/borrowing_schedule_sql.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

struct TBorrowingColumn {
  const char* field;
  const char* title;
  int width;
  bool read_only;
};
// One list serves the grid columns and the field setup. GridColumns passes on name, title and
// width; read_only takes effect only in FormShow, where it locks the account code, the account
// name and the four balances, leaving codes, transfers and remarks to the user.
constexpr TBorrowingColumn kBorrowingColumns[] = {
    {"kamoku_CD", "科目コード", 70, true}, {"hojo_CD", "補助コード", 70, false}, {"kamoku", "科目名", 180, true},
    {"kisyukin", "期首残高", 100, true},   {"Rkin", "当期増加額", 100, true},    {"Lkin", "当期減少額", 100, true},
    {"Lkin2", "短期振替", 90, false},      {"zankin", "期末残高", 100, true},    {"tekiyou1", "利率", 70, false},
    {"tekiyou2", "返済期限", 100, false},  {"tekiyou3", "摘要名", 220, false}};

bool Editing(const kura::TKuraTable& table) {
  return table.Active() && (table.State() == platform::dsEdit || table.State() == platform::dsInsert);
}

}  // namespace

// The source points at the table, so the table is declared first: it is built before the source
// and destroyed after it.
struct BorrowingScheduleModel::TDataSets {
  kura::TKuraTable table;
  platform::TDataSource source{&table};
};

BorrowingScheduleModel::BorrowingScheduleModel(TProgram& program)
    : program_(program), data_(std::make_unique<TDataSets>()) {
  PointTable(data_->table, "AAA", kBorrowingTable);
  grid_.Rows().SetDataSource(&data_->source);
  grid_.Rows().SetColumns(GridColumns());
  grid_.SheetName = Cp932String::FromUtf8("借入金明細表");
}

BorrowingScheduleModel::~BorrowingScheduleModel() {
  try {
    // Detached first, so that the reload inside FormClose no longer reads through the source.
    grid_.Rows().SetDataSource(nullptr);
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw.
  }
}

kura::TKuraTable& BorrowingScheduleModel::Table() { return data_->table; }
platform::TDataSource& BorrowingScheduleModel::Source() { return data_->source; }

std::vector<TGridColumn> BorrowingScheduleModel::GridColumns() const {
  std::vector<TGridColumn> columns;
  for (const TBorrowingColumn& c : kBorrowingColumns)
    columns.push_back(TGridColumn{c.field, Cp932String::FromUtf8(c.title), c.width});
  return columns;
}

void BorrowingScheduleModel::FormShow() {
  kura::TKuraTable& table = data_->table;
  table.Close();
  read_only_ = false;
  // Cleared before the attempt, so LastBuild does not return the previous showing's result when
  // the rebuild does not run.
  build_ = {};
  read_only_ = !RebuildWhileHeld(program_, [this] { build_ = BuildBorrowingRows(program_); });
  // Before any first rebuild there is nothing to show.
  if (!TableExists("AAA", kBorrowingTable)) {
    // The table stays closed here, so NavigatorEdit and StorePending do nothing.
    grid_.Rows().Reload();
    return;
  }
  table.SetReadOnly(read_only_);
  table.Open();
  for (const TBorrowingColumn& c : kBorrowingColumns) {
    platform::TField* field = table.FindField(c.field);
    if (field == nullptr) continue;
    field->SetDisplayLabel(Cp932String::FromUtf8(c.title).bytes());
    // A column is locked by its own rule or by the whole screen being read-only.
    field->SetReadOnly(c.read_only || read_only_);
  }
  for (const char* amount : {"kisyukin", "Rkin", "Lkin", "zankin"})
    if (auto* field = dynamic_cast<platform::TNumericField*>(table.FindField(amount)))
      field->DisplayFormat = Cp932String("#,0");
  if (auto* field = dynamic_cast<platform::TNumericField*>(table.FindField("Lkin2")))
    field->DisplayFormat = Cp932String("#,#");
  table.First();
  grid_.Rows().Reload();
}

// Posts only in edit or insert state, so callers need not check whether the table is open or being
// edited.
void BorrowingScheduleModel::StorePending() {
  if (Editing(data_->table)) data_->table.Post();
}

void BorrowingScheduleModel::NavigatorEdit() {
  if (data_->table.Active() && !read_only_ && !data_->table.IsEmpty()) data_->table.Edit();
}

void BorrowingScheduleModel::NavigatorPost() {
  StorePending();
  grid_.Rows().Reload();
}

void BorrowingScheduleModel::NavigatorCancel() {
  if (Editing(data_->table)) data_->table.Cancel();
  grid_.Rows().Reload();
}

TBorrowingPrintOptions BorrowingScheduleModel::PrintOptions() const {
  TBorrowingPrintOptions options;
  options.CorporationName = RadioGroup1 == 0;
  options.PageNumbers = RadioGroup2 != 1;
  // The whole text must be a number: "12" gives 12, while "x", "3a" and an empty text give 1.
  char* end = nullptr;
  const long first = std::strtol(Edit1.c_str(), &end, 10);
  const bool number = !Edit1.empty() && end != nullptr && *end == '\0';
  options.FirstPage = number ? static_cast<int>(first) : 1;
  return options;
}

void BorrowingScheduleModel::Button1Click() {
  // The print gets only the options, not this table object, so a pending edit must be posted
  // before it starts.
  StorePending();
  if (Print) Print(PrintOptions());
}

bool BorrowingScheduleModel::Button2Click() { return grid_.CopyExcel(); }

void BorrowingScheduleModel::FormClose() {
  // Posting comes before Close, while the edit still exists. A second call, as from the destructor
  // after a normal close, finds the table closed and posts nothing.
  StorePending();
  data_->table.Close();
  data_->table.SetReadOnly(false);
  grid_.Rows().Reload();
}

}  // namespace app
