/*
 * Ties one table component on `kihonkinmeisai` to the grid through a data source and turns the
 * screen's buttons into operations on that table's current row. Showing closes the table, lets the
 * builder rewrite the rows, then opens it on the result, so the other methods first test whether
 * it is open. A pending edit is posted before inserting, printing and closing; cancelling or a
 * confirmed delete drops it.
 */
#include "app/statements/schedules/basic_fund_schedule_model.h"

#include "app/controls/navigator_delete.h"
#include "app/statements/schedules/basic_fund_rows.h"
#include "app/statements/schedules/schedule_head_lock.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"

namespace app {

namespace {

// Field name, UTF-8 caption and grid width; the grid's columns and the fields' display labels both
// come from this one list.
struct TFundColumn {
  const char* field;
  const char* title;
  int width;
};
constexpr TFundColumn kFundColumns[] = {{"code", "コード", 60},         {"Subcode", "サブコード", 70},
                                        {"kamoku", "科目名", 220},      {"kumiireyou", "要組入高", 110},
                                        {"kumiire", "組入高", 110},     {"kumiiremi", "未組入高", 110},
                                        {"tekiyou", "摘要", 260}};

// Post and Cancel are called only when this holds, so a closed or merely browsing table passes
// through the methods below untouched.
bool FundEditing(const kura::TKuraTable& table) {
  return table.Active() && (table.State() == platform::dsEdit || table.State() == platform::dsInsert);
}

}  // namespace

// `source` takes the address of `table`, so it must stay declared after it: built later, destroyed
// earlier.
struct BasicFundScheduleModel::TDataSets {
  kura::TKuraTable table;
  platform::TDataSource source{&table};
};

BasicFundScheduleModel::BasicFundScheduleModel(TProgram& program)
    : program_(program), data_(std::make_unique<TDataSets>()) {
  PointTable(data_->table, "AAA", kBasicFundTable);
  grid_.Rows().SetDataSource(&data_->source);
  grid_.Rows().SetColumns(GridColumns());
  grid_.SheetName = Cp932String::FromUtf8("基本金明細表");
}

BasicFundScheduleModel::~BasicFundScheduleModel() {
  try {
    // Detached first, so the reload that ends FormClose no longer reads from the data source.
    grid_.Rows().SetDataSource(nullptr);
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw.
  }
}

kura::TKuraTable& BasicFundScheduleModel::Table() { return data_->table; }
platform::TDataSource& BasicFundScheduleModel::Source() { return data_->source; }

std::vector<TGridColumn> BasicFundScheduleModel::GridColumns() const {
  std::vector<TGridColumn> columns;
  for (const TFundColumn& c : kFundColumns)
    columns.push_back(TGridColumn{c.field, Cp932String::FromUtf8(c.title), c.width});
  return columns;
}

void BasicFundScheduleModel::FormShow() {
  kura::TKuraTable& table = data_->table;
  table.Close();
  read_only_ = false;
  // Emptied beforehand, because the rebuild below may not run and LastBuild would then report the
  // previous showing.
  build_ = {};
  read_only_ = !RebuildWhileHeld(program_, [this] { build_ = BuildBasicFundRows(program_); });
  // Without the lock nothing creates a missing table; the grid is then reloaded over the closed
  // table and the screen stays empty.
  if (!TableExists("AAA", kBasicFundTable)) {
    grid_.Rows().Reload();
    return;
  }
  table.SetReadOnly(read_only_);
  table.Open();
  for (const TFundColumn& c : kFundColumns)
    if (platform::TField* field = table.FindField(c.field))
      field->SetDisplayLabel(Cp932String::FromUtf8(c.title).bytes());
  // The sections stand for positive, negative and zero: -200000 shows as △200,000 and 0 as 0.
  for (const char* amount : {"kumiireyou", "kumiire", "kumiiremi"})
    if (auto* field = dynamic_cast<platform::TNumericField*>(table.FindField(amount)))
      field->DisplayFormat = Cp932String::FromUtf8("#,0;△#,0;#,0");
  table.First();
  grid_.Rows().Reload();
}

void BasicFundScheduleModel::StorePending() {
  if (FundEditing(data_->table)) data_->table.Post();
}

void BasicFundScheduleModel::NavigatorInsert() {
  if (!data_->table.Active() || read_only_) return;
  StorePending();
  data_->table.Insert();
}

void BasicFundScheduleModel::NavigatorDelete() {
  if (!data_->table.Active() || read_only_ || data_->table.IsEmpty()) return;
  // Asked before the pending edit is touched: answering No leaves the typed text in the row.
  if (!AskRecordDelete()) return;
  if (FundEditing(data_->table)) data_->table.Cancel();
  data_->table.Delete();
  grid_.Rows().Reload();
}

void BasicFundScheduleModel::NavigatorEdit() {
  if (data_->table.Active() && !read_only_ && !data_->table.IsEmpty()) data_->table.Edit();
}

void BasicFundScheduleModel::NavigatorPost() {
  StorePending();
  grid_.Rows().Reload();
}

void BasicFundScheduleModel::NavigatorCancel() {
  if (FundEditing(data_->table)) data_->table.Cancel();
  grid_.Rows().Reload();
}

void BasicFundScheduleModel::Button1Click() {
  // The recount needs a table that is not in edit, and the print query reads stored rows, so
  // posting comes first.
  StorePending();
  // Rows deleted or changed since the showing: the totals follow them.
  if (data_->table.Active() && RecountBasicFundTotals(data_->table)) grid_.Rows().Reload();
  // With no choice made the value is -1, which prints without the corporation's name just as 1
  // does.
  if (Print) Print(RadioGroup1 == 0);
}

bool BasicFundScheduleModel::Button2Click() { return grid_.CopyExcel(); }

void BasicFundScheduleModel::FormClose() {
  StorePending();
  data_->table.Close();
  data_->table.SetReadOnly(false);
  grid_.Rows().Reload();
}

}  // namespace app
