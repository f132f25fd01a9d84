/*
 * Rebuilds the fixed-asset schedule from the work chart and serves it to the screen's grid.
 * FormShow closes the table, rebuilds it under the lock and in a transaction, then reopens it with
 * only the description editable. The builder reads the chart into memory, adds the totals again,
 * clears out accounts that left, then updates or appends one row per account. It works through its
 * own table object, so the stored table is what links it to the grid.
 */
#include "app/statements/schedules/fixed_asset_schedule_model.h"

#include <array>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <set>

#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/statements/schedules/property_inventory_fields.h"
#include "app/statements/schedules/schedule_head_lock.h"
#include "app/tables/layout_tables.h"
#include "app/tables/statement_layouts.h"
#include "app/tables/table_access.h"
#include "app/totals/level_roll_up.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

using platform::Cp932String;
using platform::TCurrency;


// The order here is the grid's column order, counted from 0, so ruikei is column 6. FormShow takes
// the field labels from the same list.
constexpr schedule_fields::TColumn kScheduleColumns[] = {
    {"code", "コード", 60},         {"kamoku", "科目名", 160},          {"kisyukin", "期首金額", 100},
    {"Lkin", "借方金額", 100},      {"Rkin", "貸方金額", 100},          {"zankin", "期末残高", 100},
    {"ruikei", "減価償却累計額", 110}, {"saikin", "差引残高", 100}, {"tekiyou", "摘要名", 220}};
// These fields are zeroed in a row kept after its account left, and get the number format on the
// screen.
constexpr const char* kScheduleAmountFields[] = {"kisyukin", "Lkin", "Rkin", "zankin", "ruikei", "saikin"};
// The amounts read from the work chart.
constexpr std::size_t kAmountColumns = 4;

// One account of the work chart below 12000; the schedule takes those of
// levels up to 2.
struct TFixedAssetAccount {
  std::string code;
  Cp932String name;
  // FlgA is the level: 2 starts a group, and an account above 2 or without a value is dropped once
  // the totals are added. FlgE travels with the row into RollUpLevels; the schedule's rows do not
  // store it.
  std::optional<int> FlgA, FlgE;
  // 前残高, 借方, 貸方, 残高合計.
  std::array<std::optional<TCurrency>, kAmountColumns> amounts;
  // A missing amount counts as 0, so the builder has a figure to write for each column.
  TCurrency opening() const { return amounts[0].value_or(0); }
  TCurrency debit() const { return amounts[1].value_or(0); }
  TCurrency credit() const { return amounts[2].value_or(0); }
  TCurrency closing() const { return amounts[3].value_or(0); }
};

// Returns the accounts in code order, which the builder depends on: a group's total has to come
// before its members, and a depreciation account directly after its asset.
std::vector<TFixedAssetAccount> FixedAssetAccounts() {
  std::vector<TFixedAssetAccount> chart;
  kura::TKuraTable source;
  PointTable(source, "WWW", "kamoku");
  source.SetIndexFieldNames("code");
  source.Open();
  const std::string name = Cp932Name("科目名");
  const std::string amount_fields[] = {Cp932Name("前残高"), Cp932Name("借方"), Cp932Name("貸方"),
                                       Cp932Name("残高合計")};
  for (source.First(); !source.Eof(); source.Next()) {
    TFixedAssetAccount account;
    account.code = schedule_fields::Trimmed(source.FieldByName("code"));
    // Codes are compared as text, which agrees with their numbers while they have five digits:
    // 11910 passes, 12010 does not. Skipping here also keeps the account out of the totals added
    // below.
    if (!(account.code < "12000")) continue;
    account.FlgA = schedule_fields::Integer(source.FieldByName("FlgA"));
    account.FlgE = schedule_fields::Integer(source.FieldByName("FlgE"));
    account.name = Cp932String(schedule_fields::Trimmed(source.FieldByName(name)));
    for (std::size_t i = 0; i < account.amounts.size(); ++i)
      account.amounts[i] = schedule_fields::Amount(source.FieldByName(amount_fields[i]));
    chart.push_back(std::move(account));
  }
  source.Close();
  // The chart's own figure of a total also holds its members from 12000 on
  // (その他の固定資産 holds the securities and loans beside the software),
  // which the schedule does not list: its totals are added again, the way
  // the totals add the chart's, from the rows below 12000 alone, so that a
  // total agrees with the rows beneath it.
  std::vector<std::size_t> order(chart.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  RollUpLevels(chart, order, static_cast<int>(kAmountColumns),
               [](const TFixedAssetAccount& row, int column) { return row.amounts[column].value_or(0); });
  // Has to follow the roll-up: accounts deeper than level 2 get no row, but must still be in the
  // chart when the totals are added.
  std::erase_if(chart, [](const TFixedAssetAccount& account) { return !account.FlgA || *account.FlgA > 2; });
  return chart;
}

// Step 2: the rows of accounts that left the selection. Rows with a
// description go only when the user agrees; the others keep the
// description with cleared amounts.
void RemoveLeftRows(kura::TKuraTable& rows, const std::set<std::string>& selected) {
  // Codes are collected first and rows changed afterwards, since deleting during the scan would
  // move the cursor under the loop.
  std::vector<std::string> plain, described;
  std::string listed;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const std::string code = schedule_fields::Trimmed(rows.FieldByName("code"));
    if (selected.count(code) != 0) continue;
    if (schedule_fields::Trimmed(rows.FieldByName("tekiyou")).empty()) {
      plain.push_back(code);
    } else {
      described.push_back(code);
      listed += "\r" + code + " " + schedule_fields::Trimmed(rows.FieldByName("kamoku"));
    }
  }
  // One question covers all the described rows, and any answer but Yes keeps them.
  bool drop_described = false;
  if (!described.empty()) {
    const Cp932String question(
        Cp932String::FromUtf8("次の科目は固定資産明細書の科目ではなくなりました。摘要とともに削除しますか？").bytes() +
        listed);
    drop_described = platform::MessageDlg(question, platform::TMsgDlgType::mtConfirmation,
                                          platform::mbYes | platform::mbNo) == platform::mrYes;
  }
  for (const std::string& code : plain)
    if (rows.FindKey({platform::TVariant(Cp932String(code))})) rows.Delete();
  for (const std::string& code : described) {
    if (!rows.FindKey({platform::TVariant(Cp932String(code))})) continue;
    if (drop_described) {
      rows.Delete();
      continue;
    }
    rows.Edit();
    // With these at zero the row fails kFixedAssetRowFilter, which wants a nonzero amount. tekiyou
    // is left alone, so the description is still there if the account returns.
    for (const char* amount : kScheduleAmountFields) rows.FieldByName(amount)->SetAsCurrency(0);
    rows.FieldByName("ruikeikubun")->SetAsInteger(0);
    rows.Post();
  }
}

}  // namespace

void CreateFixedAssetTable() {
  CreateMissingTable("AAA", FixedAssetScheduleLayout());
}

void BuildFixedAssetRows() {
  CreateFixedAssetTable();
  const std::vector<TFixedAssetAccount> accounts = FixedAssetAccounts();
  std::set<std::string> selected;
  for (const TFixedAssetAccount& account : accounts) selected.insert(account.code);

  kura::TKuraTable rows;
  PointTable(rows, "AAA", "koteimeisai");
  rows.Open();
  // Closes the table on every way out, including an exception from the steps below.
  struct CloseAfter {
    kura::TKuraTable& table;
    ~CloseAfter() { table.Close(); }
  } close_rows{rows};
  RemoveLeftRows(rows, selected);

  const std::string depreciation_mark = Cp932String::FromUtf8("累計額").bytes();
  // Accounts before the first level 2 total get group 0 and an empty name. When 11000 comes with
  // level 2 it opens group 1, and 11100 after it takes the same number and name.
  int group = 0;
  Cp932String group_name;
  std::optional<std::string> asset;  // the row written before, which a depreciation account folds into
  for (const TFixedAssetAccount& account : accounts) {
    // An existing row is edited, not replaced, so its tekiyou survives the rebuild.
    if (rows.FindKey({platform::TVariant(Cp932String(account.code))})) {
      rows.Edit();
    } else {
      rows.Append();
      rows.FieldByName("code")->SetAsString(Cp932String(account.code));
    }
    if (account.FlgA) rows.FieldByName("FlgA")->SetAsInteger(*account.FlgA);
    else rows.FieldByName("FlgA")->Clear();
    if (account.FlgA == 2) {
      ++group;
      group_name = account.name;
    }
    rows.FieldByName("kubun")->SetAsInteger(group);
    rows.FieldByName("kubunmei")->SetAsString(group_name);
    rows.FieldByName("kamoku")->SetAsString(account.name);
    rows.FieldByName("Lkin")->SetAsCurrency(account.debit());
    rows.FieldByName("Rkin")->SetAsCurrency(account.credit());
    rows.FieldByName("kisyukin")->SetAsCurrency(account.opening());
    rows.FieldByName("zankin")->SetAsCurrency(account.closing());
    rows.FieldByName("saikin")->SetAsCurrency(account.closing());
    // Undoes the fold of an earlier run; if a depreciation account still follows, it sets these
    // fields again below.
    rows.FieldByName("ruikeikubun")->SetAsInteger(0);
    rows.FieldByName("ruikei")->SetAsCurrency(0);
    // Must be posted before the fold, where FindKey moves the cursor back to the asset's row.
    rows.Post();
    const bool depreciation = account.name.bytes().find(depreciation_mark) != std::string::npos;
    if (depreciation && asset && rows.FindKey({platform::TVariant(Cp932String(*asset))})) {
      // The depreciation balance is negative, so its sign is turned: -4,000,000 becomes 4,000,000,
      // and an asset of 10,000,000 without movements gets the book value 10,000,000 + 0 - 0 -
      // 4,000,000 = 6,000,000.
      const TCurrency accumulated = -account.closing();
      rows.Edit();
      rows.FieldByName("ruikeikubun")->SetAsInteger(1);
      rows.FieldByName("ruikei")->SetAsCurrency(accumulated);
      rows.FieldByName("saikin")->SetAsCurrency(schedule_fields::AmountOrZero(rows.FieldByName("kisyukin")) +
                                               schedule_fields::AmountOrZero(rows.FieldByName("Lkin")) -
                                               schedule_fields::AmountOrZero(rows.FieldByName("Rkin")) - accumulated);
      rows.Post();
    }
    asset = account.code;
  }
}

// The source points at query1, so it is declared after it and destroyed first.
struct FixedAssetScheduleModel::TDataSets {
  kura::TKuraTable query1;
  platform::TDataSource source{&query1};
};

FixedAssetScheduleModel::FixedAssetScheduleModel(TProgram& program)
    : program_(program), data_(std::make_unique<TDataSets>()) {
  data_->query1.SetName("Query1");
  PointTable(data_->query1, "AAA", "koteimeisai");
  data_->query1.SetIndexFieldNames("code");
  // The filter applies to this table object alone; the builder opens the table without it and so
  // still finds the hidden rows.
  data_->query1.SetFilterText(Cp932String::FromUtf8(kFixedAssetRowFilter));
  data_->query1.SetFiltered(true);
  grid_.Rows().SetDataSource(&data_->source);
  grid_.Rows().SetColumns(GridColumns());
  grid_.SheetName = Cp932String::FromUtf8("固定資産明細書");
}

FixedAssetScheduleModel::~FixedAssetScheduleModel() {
  try {
    // The grid is detached before the table closes; FormClose still posts a description being
    // typed.
    grid_.Rows().SetDataSource(nullptr);
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw.
  }
}

kura::TKuraTable& FixedAssetScheduleModel::Query1() { return data_->query1; }
platform::TDataSource& FixedAssetScheduleModel::Source() { return data_->source; }

std::vector<TGridColumn> FixedAssetScheduleModel::GridColumns() const {
  return schedule_fields::GridColumns(kScheduleColumns);
}

int FixedAssetScheduleModel::FirstPage() const {
  char* end = nullptr;
  const long value = std::strtol(Edit1.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so 12a leaves end on the a and gives 1.
  // Empty text needs its own test, because end then already stands on the terminator.
  if (Edit1.empty() || *end != '\0') return 1;
  return static_cast<int>(value);
}

void FixedAssetScheduleModel::FormShow() {
  // Posts and closes first, so a description still being typed is stored before the builder
  // changes the rows.
  FormClose();
  read_only_ = !RebuildWhileHeld(program_, [this] {
    // Created before the transaction starts, so the same call inside BuildFixedAssetRows finds the
    // table in place.
    CreateFixedAssetTable();
    RebuildInTransaction(*program_.DM().KuraDatabase1, [] { BuildFixedAssetRows(); });
  });
  kura::TKuraTable& query1 = data_->query1;
  // If the rebuild was refused and the table was never created, nothing is opened and the grid
  // stays empty.
  if (TableExists("AAA", "koteimeisai")) {
    query1.SetReadOnly(read_only_);
    query1.Open();
    for (const schedule_fields::TColumn& c : kScheduleColumns) {
      platform::TField* field = query1.FindField(c.field);
      if (field == nullptr) continue;
      field->SetDisplayLabel(Cp932String::FromUtf8(c.label).bytes());
      // Only the description is the user's.
      field->SetReadOnly(std::string(c.field) != "tekiyou");
    }
    // The three parts are for positive, negative and zero amounts: -4000000 shows as △4,000,000
    // and zero as 0.
    for (const char* amount : kScheduleAmountFields)
      if (auto* field = dynamic_cast<platform::TNumericField*>(query1.FindField(amount)))
        field->DisplayFormat = Cp932String::FromUtf8("#,0;△#,#;#,0");
    query1.First();
  }
  grid_.Rows().Reload();
}

// Also runs when nothing is open, from the first FormShow and from the destructor, hence the test
// of Active before State.
void FixedAssetScheduleModel::FormClose() {
  kura::TKuraTable& query1 = data_->query1;
  // A description still being typed is kept.
  if (query1.Active() && (query1.State() == platform::dsEdit || query1.State() == platform::dsInsert)) query1.Post();
  query1.Close();
  grid_.Rows().Reload();
}

void FixedAssetScheduleModel::Button1Click() {
  kura::TKuraTable& query1 = data_->query1;
  // Unlike FormClose, this leaves the table open, so the grid keeps its rows.
  if (query1.Active() && (query1.State() == platform::dsEdit || query1.State() == platform::dsInsert)) query1.Post();
}

bool FixedAssetScheduleModel::Button2Click() { return grid_.CopyExcel(); }

}  // namespace app
