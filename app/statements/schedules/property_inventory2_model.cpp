/*
 * Rebuilds the two tables of the detailed property inventory and serves them to a pair of linked
 * grids. Data flows one way: `kamoku` is condensed into `zaisan2A`, and from those lines together
 * with `hojokamoku` the items in `zaisan2B` are written. The first table is emptied each time,
 * while the second is updated by key, so user entries survive. FormShow closes, rebuilds and
 * reopens in that order; if the rebuild is refused it shows the existing tables with the items
 * read-only. The item table follows the current account through a master link on Code.
 */
#include "app/statements/schedules/property_inventory2_model.h"

#include <optional>
#include <string>

#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/statements/schedules/property_inventory_fields.h"
#include "app/statements/schedules/schedule_head_lock.h"
#include "app/tables/property_items.h"
#include "app/tables/layout_tables.h"
#include "app/tables/statement_layouts.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"

namespace app {

namespace {

using platform::Cp932String;
using platform::TCurrency;



constexpr schedule_fields::TColumn kAccountColumns[] = {{"Code", "コード", 50}, {"品名", "科目名", 130}, {"残高合計", "金額", 100}};
constexpr schedule_fields::TColumn kItemColumns[] = {{"SubNo", "整列番号", 60},    {"品名", "所在地または種類", 150},
                                            {"面積１", "面積１", 60},      {"面積２", "面積２", 60},
                                            {"取得価格", "取得価格", 100}, {"減価償却額", "減価償却額", 100},
                                            {"残高合計", "残高", 100}};

// What an item of the import sets; the user's fields are left alone.
struct TItemAmounts {
  // An amount without a value clears its field; it does not mean "leave unchanged".
  Cp932String name;
  std::optional<TCurrency> cost, depreciation;
  std::optional<TCurrency> balance;
};

// Updates the item with the key (Code, SubNo), or appends it if there is none. Name and all three
// amounts are overwritten, so a balance typed over by the user returns to the book figure, while
// fields not named here, such as 所属 or 面積１, keep their contents.
void WriteInventoryItem(kura::TKuraTable& items, const std::string& code, int sub_no, const TItemAmounts& item) {
  if (items.FindKey({platform::TVariant(Cp932String(code)), platform::TVariant(sub_no)})) {
    items.Edit();
  } else {
    items.Append();
    items.FieldByName("Code")->SetAsString(Cp932String(code));
    items.FieldByName("SubNo")->SetAsInteger(sub_no);
  }
  items.FieldByName(Cp932Name("品名"))->SetAsString(item.name);
  auto amount = [&items](const char* field, const std::optional<TCurrency>& value) {
    if (value) items.FieldByName(Cp932Name(field))->SetAsCurrency(*value);
    else items.FieldByName(Cp932Name(field))->Clear();
  };
  amount("取得価格", item.cost);
  amount("減価償却額", item.depreciation);
  amount("残高合計", item.balance);
  items.Post();
}

void RebuildAccountLines() {
  // Emptied by a statement: the grid of a screen still open elsewhere may
  // hold the table shared.
  RunScript("WWW", Cp932String("DELETE FROM zaisan2A"));
  kura::TKuraTable lines;
  PointTable(lines, "WWW", "zaisan2A");
  lines.Open();
  kura::TKuraTable source;
  PointTable(source, "WWW", "kamoku");
  // Code order matters: an accumulated-depreciation account is netted against the line written
  // just before it, so it must come after its asset.
  source.SetIndexFieldNames("code");
  source.Open();
  const std::string name = Cp932Name("科目名"), closing = Cp932Name("残高合計");
  const std::string depreciation_mark = Cp932String::FromUtf8("累計").bytes();
  std::optional<std::string> previous;  // the code of the line written last
  for (source.First(); !source.Eof(); source.Next()) {
    const std::string code = schedule_fields::Trimmed(source.FieldByName("code"));
    const std::optional<int> level = schedule_fields::Integer(source.FieldByName("FlgA"));
    // Keeps lines with FlgB 1, a level from 0 to 4 and a code below "30000". The codes are
    // compared as text, so "19000" passes and "30000" does not. A missing level drops the line.
    if (schedule_fields::Integer(source.FieldByName("FlgB")) != 1 || !(code < "30000") || !level || *level < 0 || *level >= 5)
      continue;
    const std::string account_name = schedule_fields::Trimmed(source.FieldByName(name));
    if (account_name.find(depreciation_mark) != std::string::npos) {
      // An accumulated-depreciation account nets the asset written before it.
      if (!previous || !lines.FindKey({platform::TVariant(Cp932String(*previous))})) continue;
      // A building of 10,000,000 with accumulated depreciation of -4,000,000 becomes cost
      // 10,000,000, depreciation 4,000,000 (sign turned) and balance 10,000,000 + (-4,000,000) =
      // 6,000,000. The depreciation account gets no line of its own, and `previous` stays on the
      // asset.
      const TCurrency asset = schedule_fields::AmountOrZero(lines.FieldByName(closing));
      const TCurrency accumulated = schedule_fields::AmountOrZero(source.FieldByName(closing));
      lines.Edit();
      lines.FieldByName(Cp932Name("取得価格"))->SetAsCurrency(asset);
      lines.FieldByName(Cp932Name("減価償却額"))->SetAsCurrency(-accumulated);
      lines.FieldByName(closing)->SetAsCurrency(asset + accumulated);
      lines.Post();
      continue;
    }
    lines.Append();
    lines.FieldByName("Code")->SetAsString(Cp932String(code));
    schedule_fields::Copy(source.FieldByName(name), lines.FieldByName(Cp932Name("品名")));
    schedule_fields::Copy(source.FieldByName(closing), lines.FieldByName(closing));
    // The flags travel with the line because both the import and the account grid's filter decide
    // by them.
    for (const char* flag : {"FlgA", "FlgB", "FlgC", "FlgD", "FlgE"})
      schedule_fields::Copy(source.FieldByName(flag), lines.FieldByName(flag));
    lines.Post();
    previous = code;
  }
  source.Close();
  lines.Close();
}

// Walks the account lines and numbers items in steps of 100, which leaves room for user items such
// as 150. Nothing here deletes an item, so rows added by the user stay. It reads `zaisan2A`, which
// therefore has to be rebuilt first.
void ImportItems() {
  kura::TKuraTable lines, items, subs;
  PointTable(lines, "WWW", "zaisan2A");
  PointTable(items, "WWW", "zaisan2B");
  PointTable(subs, "WWW", "hojokamoku");
  lines.Open();
  items.Open();
  subs.Open();
  const std::string closing = Cp932Name("残高合計"), sub_name = Cp932Name("補助科目名");
  std::string current;
  int sort = 0;
  for (lines.First(); !lines.Eof(); lines.Next()) {
    const std::string code = schedule_fields::Trimmed(lines.FieldByName("Code"));
    // A line with another code and FlgE not 1 starts a new account at 100, even if it writes no
    // item itself. So 10100 takes 100 unused, and its small items 10110 and 10120 move on to 200
    // and 300.
    if (code != current && schedule_fields::Integer(lines.FieldByName("FlgE")) != 1) {
      sort = 100;
      current = code;
    } else {
      // A small item: the next item of the account before it.
      sort += 100;
    }
    if (schedule_fields::Integer(lines.FieldByName("FlgD")) == 1) {
      // Start and end of the range are the same code, which limits the walk to this account's
      // sub-accounts. Their items are filed under the line's own code, not under `current`, but
      // continue its numbering: 10120 gets 300 and 400.
      subs.SetRange({platform::TVariant(Cp932String(code))}, {platform::TVariant(Cp932String(code))});
      for (subs.First(); !subs.Eof(); subs.Next()) {
        WriteInventoryItem(items, code, sort,
                  {subs.FieldByName(sub_name)->AsString(), std::nullopt, std::nullopt,
                   schedule_fields::Amount(subs.FieldByName(closing))});
        // After the last sub-account the number is already one step ahead, so a small item that
        // follows 300 and 400 would get 600.
        sort += 100;
      }
      subs.CancelRange();
    } else if (schedule_fields::Integer(lines.FieldByName("FlgA")) == 0) {
      // Only level-0 lines without sub-accounts get here; headings and totals make no item. The
      // item goes under `current`, so 構築物 (11120) becomes item 200 of 11100.
      WriteInventoryItem(items, current, sort,
                {lines.FieldByName(Cp932Name("品名"))->AsString(), schedule_fields::Amount(lines.FieldByName(Cp932Name("取得価格"))),
                 schedule_fields::Amount(lines.FieldByName(Cp932Name("減価償却額"))), schedule_fields::Amount(lines.FieldByName(closing))});
    }
  }
  // The preamble's item.
  if (!items.FindKey({platform::TVariant(Cp932String("1")), platform::TVariant(1)})) {
    // Only the key is filled in. Later rebuilds find the item and leave whatever has been entered
    // in it.
    items.Append();
    items.FieldByName("Code")->SetAsString(Cp932String("1"));
    items.FieldByName("SubNo")->SetAsInteger(1);
    items.Post();
  }
  subs.Close();
  items.Close();
  lines.Close();
}

}  // namespace

void CreatePropertyInventory2Tables() {
  CreateMissingTable("WWW", PropertyItemsLayout());
  CreateMissingTable("WWW", PropertyItemDetailsLayout());
}

// The order is fixed: the tables must exist before they are filled, and the items are derived from
// the account lines.
void RebuildPropertyInventory2() {
  CreatePropertyInventory2Tables();
  RebuildAccountLines();
  ImportItems();
}

// Each source is initialised with the address of its table, so the table has to be declared before
// it; destruction in reverse order then removes the source first.
struct PropertyInventory2Model::TDataSets {
  kura::TKuraTable accounts;
  platform::TDataSource account_source{&accounts};
  kura::TKuraTable items;
  platform::TDataSource item_source{&items};
};

PropertyInventory2Model::PropertyInventory2Model(TProgram& program)
    : program_(program), data_(std::make_unique<TDataSets>()) {
  data_->accounts.SetName("zaisan2A");
  PointTable(data_->accounts, "WWW", "zaisan2A");
  data_->accounts.SetFilterText(Cp932String(kInventoryAccountFilter));
  data_->accounts.SetFiltered(true);
  data_->items.SetName("zaisan2B");
  PointTable(data_->items, "WWW", "zaisan2B");
  // The index begins with Code, the field of the master link, and SubNo orders the items within
  // one account.
  data_->items.SetIndexFieldNames("Code;SubNo");
  data_->items.SetMasterSource(&data_->account_source);
  data_->items.SetMasterFields("Code");
  account_grid_.Rows().SetDataSource(&data_->account_source);
  account_grid_.Rows().SetColumns(AccountColumns());
  item_grid_.Rows().SetDataSource(&data_->item_source);
  item_grid_.Rows().SetColumns(ItemColumns());
}

// An edit still pending is posted by FormClose even here. If posting throws, the exception is
// swallowed and the remaining closing steps are skipped.
PropertyInventory2Model::~PropertyInventory2Model() {
  try {
    account_grid_.Rows().SetDataSource(nullptr);
    item_grid_.Rows().SetDataSource(nullptr);
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw.
  }
}

kura::TKuraTable& PropertyInventory2Model::Accounts() { return data_->accounts; }
kura::TKuraTable& PropertyInventory2Model::Items() { return data_->items; }
platform::TDataSource& PropertyInventory2Model::AccountSource() { return data_->account_source; }
platform::TDataSource& PropertyInventory2Model::ItemSource() { return data_->item_source; }

std::vector<TGridColumn> PropertyInventory2Model::AccountColumns() const {
  return schedule_fields::GridColumns(kAccountColumns);
}

std::vector<TGridColumn> PropertyInventory2Model::ItemColumns() const {
  return schedule_fields::GridColumns(kItemColumns);
}

void PropertyInventory2Model::FormShow() {
  // Lets the form be shown again while open: a pending edit is posted and both tables are closed
  // before the rebuild changes them.
  FormClose();
  try {
    RestorePropertyItems(Cp932String::FromUtf8(program_.Folders().DataPath),
                         Cp932String::FromUtf8(program_.Folders().WorkDir));
  } catch (const platform::ECp932ConversionError&) {
    // Folders whose names CP932 cannot hold carry no items.
  }
  read_only_ = !RebuildWhileHeld(program_, [this] {
    // The tables are created before the transaction starts, so the same call inside the rebuild
    // finds nothing missing.
    CreatePropertyInventory2Tables();
    RebuildInTransaction(*program_.DM().KuraDatabase2, [] { RebuildPropertyInventory2(); });
  });
  // A refused rebuild creates no tables, so in a new work folder they may not exist; the grids
  // then stay empty. Otherwise the tables of an earlier opening are shown.
  if (TableExists("WWW", "zaisan2A") && TableExists("WWW", "zaisan2B")) {
    data_->accounts.Open();
    data_->items.SetReadOnly(read_only_);
    data_->items.Open();
    for (kura::TKuraTable* table : {&data_->accounts, &data_->items})
      for (const char* amount : {"取得価格", "減価償却額", "残高合計"})
        if (auto* field = dynamic_cast<platform::TNumericField*>(table->FindField(Cp932Name(amount))))
          field->DisplayFormat = Cp932String("#,#");
    for (const schedule_fields::TColumn& c : kItemColumns)
      if (platform::TField* field = data_->items.FindField(Cp932Name(c.field))) field->SetDisplayLabel(Cp932Name(c.label));
    for (const schedule_fields::TColumn& c : kAccountColumns)
      if (platform::TField* field = data_->accounts.FindField(Cp932Name(c.field))) field->SetDisplayLabel(Cp932Name(c.label));
    data_->accounts.First();
  }
  account_grid_.Rows().Reload();
  item_grid_.Rows().Reload();
}

void PropertyInventory2Model::FormClose() {
  kura::TKuraTable& items = data_->items;
  // The check on Active allows a call on tables that are already closed, which happens at the
  // first FormShow and when the destructor runs after a normal close.
  if (items.Active() && (items.State() == platform::dsEdit || items.State() == platform::dsInsert)) items.Post();
  items.Close();
  data_->accounts.Close();
  account_grid_.Rows().Reload();
  item_grid_.Rows().Reload();
}

void PropertyInventory2Model::EditItem() {
  kura::TKuraTable& items = data_->items;
  // Starts an edit only from browsing, so one already under way is not disturbed, and an account
  // without items does not gain one.
  if (items.Active() && !read_only_ && items.State() == platform::dsBrowse && !items.IsEmpty()) items.Edit();
}

void PropertyInventory2Model::Button6Click() {
  // Tables that are closed or have nothing pending are passed over.
  for (kura::TKuraTable* table : {&data_->accounts, &data_->items})
    if (table->Active() && (table->State() == platform::dsEdit || table->State() == platform::dsInsert)) table->Post();
}

}  // namespace app
