/*
 * Keeps an editable journal of computed rows in a work table shown through a grid. A build
 * computes the rows, writes them to the table and remembers them; the navigator methods then let
 * the user change the table. Before printing, the pending edit is stored and the totals are worked
 * out again from the remembered rows and what the table now holds. The table must be closed while
 * a build writes it, and a pending edit is posted before the table is closed.
 */
#include "app/statements/schedules/basic_fund_journal_model.h"

#include <map>
#include <optional>

#include "app/controls/navigator_delete.h"
#include "app/core/failure_message.h"
#include "app/statements/schedules/basic_fund_journal_rows.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"
#include "platform/data/variant.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

// Titles are UTF-8 here and are converted to Cp932 where they are used, both for the grid's
// columns and for the fields' display labels.
struct TJournalColumn {
  const char* field;
  const char* title;
  int width;
};
// The other fields stay hidden.
constexpr TJournalColumn kJournalColumns[] = {{"ID", "ID", 60},          {"meisyo", "事項", 260},
                                              {"youkumi", "要組入高", 110}, {"kumi", "組入高", 110},
                                              {"mikumi", "未組入高", 110},  {"tekiyou", "摘要", 0},
                                              {"P1", "P1", 0}};

// The state is asked for only on an open table. A new row counts as editing just as a changed one
// does.
bool JournalEditing(const kura::TKuraTable& table) {
  return table.Active() && (table.State() == platform::dsEdit || table.State() == platform::dsInsert);
}

}  // namespace

// IDs from 10000 up always pass; each chosen fund adds its own thousand. With the first and third
// chosen the result is "ID>=10000 or (ID>=1000 and ID<2000) or (ID>=3000 and ID<4000)". With none
// chosen just the first condition remains.
std::string FundJournalFilter(const std::array<bool, 4>& funds) {
  static const char* const kRanges[] = {" or (ID>=1000 and ID<2000)", " or (ID>=2000 and ID<3000)",
                                        " or (ID>=3000 and ID<4000)", " or (ID>=4000 and ID<5000)"};
  std::string filter = "ID>=10000";
  for (int k = 0; k < 4; ++k)
    if (funds[k]) filter += kRanges[k];
  return filter;
}

// The source is built from the table's address, so the table must stay declared first; it is then
// also destroyed last.
struct BasicFundJournalModel::TDataSets {
  kura::TKuraTable table;
  platform::TDataSource source{&table};
};

BasicFundJournalModel::BasicFundJournalModel(TProgram& program)
    : program_(program), data_(std::make_unique<TDataSets>()) {
  PointTable(data_->table, "WWW", kFundJournalTable);
  grid_.Rows().SetDataSource(&data_->source);
  grid_.Rows().SetColumns(GridColumns());
  grid_.SheetName = Cp932String::FromUtf8("基本金明細表");
}

// The grid is detached first, so that the reload in FormClose no longer reaches the source.
// Posting the pending edit there can fail, hence the catch.
BasicFundJournalModel::~BasicFundJournalModel() {
  try {
    grid_.Rows().SetDataSource(nullptr);
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw.
  }
}

kura::TKuraTable& BasicFundJournalModel::Table() { return data_->table; }
platform::TDataSource& BasicFundJournalModel::Source() { return data_->source; }

std::vector<TGridColumn> BasicFundJournalModel::GridColumns() const {
  std::vector<TGridColumn> columns;
  for (const TJournalColumn& c : kJournalColumns)
    columns.push_back(TGridColumn{c.field, Cp932String::FromUtf8(c.title), c.width});
  return columns;
}

void BasicFundJournalModel::FormCreate() {
  PrepareFundJournalTable();
  Button3Click();
}

// The rows are computed before anything is touched: on an overflow the table keeps its earlier
// rows, is opened to show them, and false is returned. Otherwise the pending edit is posted, the
// table closed for the rewrite, and the rows kept in built_ once they are written.
bool BasicFundJournalModel::Button3Click() {
  std::vector<TFundJournalRow> rows;
  try {
    rows = ComputeFundJournalRows(program_);
  } catch (const EFundJournalOverflow& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    OpenTable();
    return false;
  }
  StorePending();
  data_->table.Close();
  WriteFundJournalRows(rows);
  built_ = std::move(rows);
  OpenTable();
  return true;
}

// Labels and formats are set after opening, when the fields can be found, and a missing field is
// passed over. The format's three parts serve positive, negative and zero amounts: -1234 shows as
// △1,234 and zero as 0.
void BasicFundJournalModel::OpenTable() {
  kura::TKuraTable& table = data_->table;
  if (!table.Active()) table.Open();
  for (const TJournalColumn& c : kJournalColumns)
    if (platform::TField* field = table.FindField(c.field))
      field->SetDisplayLabel(Cp932String::FromUtf8(c.title).bytes());
  for (const char* amount : {"youkumi", "kumi", "mikumi"})
    if (auto* field = dynamic_cast<platform::TNumericField*>(table.FindField(amount)))
      field->DisplayFormat = Cp932String::FromUtf8("#,0;△#,0;#,0");
  table.First();
  grid_.Rows().Reload();
}

// Does nothing on a closed table or one that is not being edited, so callers need not check first.
void BasicFundJournalModel::StorePending() {
  if (JournalEditing(data_->table)) data_->table.Post();
}

void BasicFundJournalModel::NavigatorInsert() {
  if (!data_->table.Active()) return;
  StorePending();
  data_->table.Insert();
}

// The question comes before the cancel, so a refused delete leaves an edit under way as it was.
void BasicFundJournalModel::NavigatorDelete() {
  if (!data_->table.Active() || data_->table.IsEmpty()) return;
  if (!AskRecordDelete()) return;
  if (JournalEditing(data_->table)) data_->table.Cancel();
  data_->table.Delete();
  grid_.Rows().Reload();
}

void BasicFundJournalModel::NavigatorEdit() {
  if (data_->table.Active() && !data_->table.IsEmpty()) data_->table.Edit();
}

void BasicFundJournalModel::NavigatorPost() {
  StorePending();
  grid_.Rows().Reload();
}

void BasicFundJournalModel::NavigatorCancel() {
  if (JournalEditing(data_->table)) data_->table.Cancel();
  grid_.Rows().Reload();
}

// The first choice of each radio group, index 0, means yes.
TFundJournalPrintOptions BasicFundJournalModel::PrintOptions() const {
  TFundJournalPrintOptions options;
  options.CorporationName = RadioGroup1 == 0;
  options.PageNumbers = RadioGroup2 == 0;
  options.PageText = Edit1;
  options.Funds = CheckBox;
  return options;
}

// Works in two passes: the whole table is read into held, then the totals that differ are written,
// so every total is worked out from amounts read before the first change. The walk moves the
// cursor, so a pending edit has to be stored beforehand.
void BasicFundJournalModel::FollowTotals() {
  kura::TKuraTable& table = data_->table;
  if (!table.Active() || table.ReadOnly()) return;
  // An empty amount is kept apart from zero: a cell holding 0 where the total is empty counts as
  // different and is cleared.
  auto amount = [](const platform::TField* field) {
    return field->IsNull() ? std::optional<platform::TCurrency>() : std::optional<platform::TCurrency>(field->AsCurrency());
  };
  std::map<int, TFundJournalRow> held;
  for (table.First(); !table.Eof(); table.Next()) {
    if (table.FieldByName("ID")->IsNull()) continue;
    TFundJournalRow row;
    row.ID = static_cast<int>(table.FieldByName("ID")->AsInteger());
    row.youkumi = amount(table.FieldByName("youkumi"));
    row.kumi = amount(table.FieldByName("kumi"));
    row.mikumi = amount(table.FieldByName("mikumi"));
    held[row.ID] = row;
  }
  for (const TFundJournalRow& total : FollowedFundJournalTotals(built_, held)) {
    const TFundJournalRow& now = held[total.ID];
    if (now.youkumi == total.youkumi && now.kumi == total.kumi && now.mikumi == total.mikumi) continue;
    // A total row the user deleted is not found here and is not put back.
    if (!table.FindKey({platform::TVariant(total.ID)})) continue;
    table.Edit();
    auto set = [&table](const char* field, const std::optional<platform::TCurrency>& value) {
      if (value)
        table.FieldByName(field)->SetAsCurrency(*value);
      else
        table.FieldByName(field)->Clear();
    };
    set("youkumi", total.youkumi);
    set("kumi", total.kumi);
    set("mikumi", total.mikumi);
    table.Post();
  }
  table.First();
  grid_.Rows().Reload();
}

// The order matters: the edit must be in the table before the totals are read from it, and the
// totals must be right before printing.
void BasicFundJournalModel::Button1Click() {
  StorePending();
  // Rows deleted or changed since the build: the totals follow them.
  FollowTotals();
  if (Print) Print(PrintOptions());
}

bool BasicFundJournalModel::Button4Click() { return grid_.CopyExcel(); }

// The destructor calls this too, so it may meet a table that is already closed.
void BasicFundJournalModel::FormClose() {
  StorePending();
  data_->table.Close();
  grid_.Rows().Reload();
}

}  // namespace app
