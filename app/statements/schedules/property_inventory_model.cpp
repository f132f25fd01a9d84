/*
 * Keeps the lasting inventory table in line with the current accounts while preserving the notes
 * users typed into it. FormShow rebuilds the table inside a transaction, opens it for the grid and
 * falls back to read-only when the rebuild could not run. RefreshPropertyInventory does the
 * rebuilding in passes whose order matters: drop foreign lines, copy accounts, drop departed
 * accounts, then write the net-assets line from the totals met on the way. The radio button and
 * print methods carry the user's choices into the program's shared print settings.
 */
#include "app/statements/schedules/property_inventory_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>

#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/statements/schedules/property_inventory_fields.h"
#include "app/statements/schedules/schedule_head_lock.h"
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


constexpr schedule_fields::TColumn kInventoryColumns[] = {
    {"code", "コード", 60}, {"科目名", "科目名", 200}, {"注記", "注記", 330}, {"残高", "年度末", 110}};

// A code as a number, as the screen compares codes: 0 when it is none.
long InventoryCodeNumber(const std::string& code) {
  // Reads leading digits only: "11100" gives 11100 and "12A" gives 12.
  char* end = nullptr;
  const long value = std::strtol(code.c_str(), &end, 10);
  return end == code.c_str() ? 0 : value;
}

// Trimmed like the codes they are looked up against, as padding would make equal codes differ.
std::set<std::string> DataFolderChartCodes() {
  std::set<std::string> codes;
  kura::TKuraTable chart;
  PointTable(chart, "AAA", "kamoku");
  chart.Open();
  for (chart.First(); !chart.Eof(); chart.Next()) codes.insert(schedule_fields::Trimmed(chart.FieldByName("code")));
  chart.Close();
  return codes;
}

// The line named "正味財産" with the lowest code, if any: the zaisan cursor
// stands on it.
bool FindNetAssetsLine(kura::TKuraTable& zaisan) {
  const std::string name = Cp932String::FromUtf8(kNetAssetsName).bytes();
  // Stops on the match without moving on, because the caller edits the row the cursor is left on.
  for (zaisan.First(); !zaisan.Eof(); zaisan.Next())
    if (schedule_fields::Trimmed(zaisan.FieldByName(Cp932Name("科目名"))) == name) return true;
  return false;
}

}  // namespace

void CreatePropertyInventoryTable() {
  CreateMissingTable("AAA", PropertyInventoryLayout());
}

// Returns the net assets it stored. It starts no transaction of its own; FormShow supplies one, so
// a failure between the passes does not leave the table half rebuilt.
TCurrency RefreshPropertyInventory() {
  CreatePropertyInventoryTable();
  kura::TKuraTable zaisan;
  PointTable(zaisan, "AAA", "zaisan");
  zaisan.Open();
  struct CloseAfter {
    kura::TKuraTable& table;
    ~CloseAfter() { table.Close(); }
  } close_zaisan{zaisan};
  const std::string name_field = Cp932Name("科目名"), note_field = Cp932Name("注記"), balance_field = Cp932Name("残高");
  const std::string net_assets_name = Cp932String::FromUtf8(kNetAssetsName).bytes();

  // Lines from 30000 on belong to no account of the inventory; the
  // net-assets line keeps its place and its note whatever its code.
  for (zaisan.First(); !zaisan.Eof();) {
    // Deleting brings the next row under the cursor, so Next is called only for a row that stays;
    // calling it in both cases would skip rows. Code 29999 stays, 30000 goes unless it bears the
    // net-assets name.
    if (InventoryCodeNumber(schedule_fields::Trimmed(zaisan.FieldByName("code"))) >= 30000 &&
        schedule_fields::Trimmed(zaisan.FieldByName(name_field)) != net_assets_name)
      zaisan.Delete();
    else
      zaisan.Next();
  }

  // The accounts, each by its code, notes kept; the totals A and B.
  TCurrency assets = 0, liabilities = 0;
  {
    kura::TKuraTable source;
    PointTable(source, "WWW", "kamoku");
    source.SetIndexFieldNames("code");
    source.Open();
    const std::string closing = Cp932Name("残高合計");
    for (source.First(); !source.Eof(); source.Next()) {
      const std::string code = schedule_fields::Trimmed(source.FieldByName("code"));
      // A blank FlgB is skipped as well. The code is compared as text here and as a number in the
      // pass above; for five-digit codes both give the same answer.
      if (schedule_fields::Integer(source.FieldByName("FlgB")) != 1 || !(code < "30000")) continue;
      const platform::TField* balance = source.FieldByName(closing);
      const std::optional<int> level = schedule_fields::Integer(source.FieldByName("FlgA"));
      const std::optional<int> side = schedule_fields::Integer(source.FieldByName("FlgC"));
      // The totals are taken from the level 4 lines as they stand, not summed from the accounts; a
      // side without such a line stays 0.
      if (level == 4 && side == 0) assets = balance->IsNull() ? 0 : balance->AsCurrency();
      if (level == 4 && side == 1) liabilities = balance->IsNull() ? 0 : balance->AsCurrency();
      // An existing line is edited in place and its note field is never written, which is how
      // notes last from one rebuild to the next.
      if (zaisan.FindKey({platform::TVariant(Cp932String(code))})) {
        zaisan.Edit();
      } else {
        zaisan.Append();
        zaisan.FieldByName("code")->SetAsString(Cp932String(code));
      }
      schedule_fields::Copy(source.FieldByName(name_field), zaisan.FieldByName(name_field));
      // Copying FlgB also marks the line as built from an account, which the clean-up pass below
      // tests.
      for (const char* flag : {"FlgA", "FlgB", "FlgC"}) schedule_fields::Copy(source.FieldByName(flag), zaisan.FieldByName(flag));
      schedule_fields::Copy(balance, zaisan.FieldByName(balance_field));
      zaisan.Post();
    }
    source.Close();
  }

  // The builder's lines without a note whose account left the chart; a line
  // the user inserted has no statement flag and stays.
  const std::set<std::string> chart = DataFolderChartCodes();
  // A line goes only if all three hold: it has a FlgB, no note, and a code missing from the data
  // folder's chart. A note alone is enough to keep the line of a departed account.
  for (zaisan.First(); !zaisan.Eof();) {
    const bool builders = !zaisan.FieldByName("FlgB")->IsNull();
    const bool noted = !schedule_fields::Trimmed(zaisan.FieldByName(note_field)).empty();
    if (builders && !noted && chart.count(schedule_fields::Trimmed(zaisan.FieldByName("code"))) == 0)
      zaisan.Delete();
    else
      zaisan.Next();
  }

  // The net-assets line: the one already there is updated in place.
  const TCurrency net_assets = assets - liabilities;
  // Found by name, so a line whose code was changed is still reused and keeps its note.
  if (FindNetAssetsLine(zaisan)) {
    zaisan.Edit();
  } else {
    // A new line goes behind all others: with 22000 as the highest code it gets 22001, and in an
    // empty table 1.
    long highest = 0;
    for (zaisan.First(); !zaisan.Eof(); zaisan.Next())
      highest = std::max(highest, InventoryCodeNumber(schedule_fields::Trimmed(zaisan.FieldByName("code"))));
    zaisan.Append();
    zaisan.FieldByName("code")->SetAsString(Cp932String(std::to_string(highest + 1)));
    zaisan.FieldByName(name_field)->SetAsString(Cp932String(net_assets_name));
  }
  // Finishes either the edit or the append begun above, so the balance is renewed on every
  // rebuild.
  zaisan.FieldByName(balance_field)->SetAsCurrency(net_assets);
  zaisan.Post();
  return net_assets;
}

// Centres text 13 high in its row. Under the default rounding mode halves go to the even number: a
// row of 16 gives 1.5 and so 2, a row of 18 gives 2.5 and also 2.
int PropertyInventoryTextOffset(int row_height) {
  return static_cast<int>(std::nearbyint((row_height - 13) / 2.0));
}

// The source points at the table, so the table is declared first and destroyed last.
struct PropertyInventoryModel::TDataSets {
  kura::TKuraTable zaisan;
  platform::TDataSource source{&zaisan};
};

// Names the table and its order without opening it; the rows come with FormShow.
PropertyInventoryModel::PropertyInventoryModel(TProgram& program)
    : program_(program), data_(std::make_unique<TDataSets>()) {
  data_->zaisan.SetName("zaisan");
  PointTable(data_->zaisan, "AAA", "zaisan");
  data_->zaisan.SetIndexFieldNames("code");
  grid_.Rows().SetDataSource(&data_->source);
  grid_.Rows().SetColumns(GridColumns());
  grid_.SheetName = Cp932String::FromUtf8("財産目録");
}

// The grid is detached first, so the reload in FormClose no longer reads from a table being
// closed.
PropertyInventoryModel::~PropertyInventoryModel() {
  try {
    grid_.Rows().SetDataSource(nullptr);
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw; every edit was posted or
    // cancelled by the dataset.
  }
}

kura::TKuraTable& PropertyInventoryModel::Zaisan() { return data_->zaisan; }
platform::TDataSource& PropertyInventoryModel::Source() { return data_->source; }

std::vector<TGridColumn> PropertyInventoryModel::GridColumns() const {
  return schedule_fields::GridColumns(kInventoryColumns);
}

// Copies the current settings, changes one option and stores them back, leaving the other print
// options as they were.
void PropertyInventoryModel::RadioGroup1Click(int index) {
  RadioGroup1 = index;
  TPrintSettings print = program_.Print();
  print.PrintOptions[PrintOption::ZeroAccounts] = index == 1 ? 1 : 0;
  program_.SetPrintOptions(print);
}

// Overwrites the choice made in RadioGroup1 each time: index 1 sets it to 1, anything else puts it
// back to 0.
void PropertyInventoryModel::RadioGroup2Click(int index) {
  RadioGroup2 = index;
  // Without the note column the zero lines that only carry a note go too.
  RadioGroup1Click(index == 1 ? 1 : 0);
}

void PropertyInventoryModel::FormShow() {
  caption_ = "データパス名【" + program_.Folders().DataPath + "】";
  kura::TKuraTable& zaisan = data_->zaisan;
  // The screen's own table is closed before the rebuild, which opens the same table through an
  // object of its own.
  zaisan.Close();
  // When the rebuild is not carried out, the stored lines are shown but cannot be edited.
  read_only_ = !RebuildWhileHeld(program_, [this] {
    CreatePropertyInventoryTable();
    RebuildInTransaction(*program_.DM().KuraDatabase1, [] { RefreshPropertyInventory(); });
  });
  // If the rebuild did not run, the table may never have been created; the grid then stays empty.
  if (TableExists("AAA", "zaisan")) {
    // Set while the table is closed, so that it opens in the right mode.
    zaisan.SetReadOnly(read_only_);
    zaisan.Open();
    for (const schedule_fields::TColumn& c : kInventoryColumns)
      if (platform::TField* field = zaisan.FindField(Cp932Name(c.field))) field->SetDisplayLabel(Cp932Name(c.label));
    if (platform::TField* balance = zaisan.FindField(Cp932Name("残高"))) {
      // The balance comes from the accounts and would be overwritten at the next rebuild, so the
      // user may not type into it.
      balance->SetReadOnly(true);
      if (auto* amount = dynamic_cast<platform::TNumericField*>(balance)) amount->DisplayFormat = Cp932String("#,#");
    }
    zaisan.First();
  }
  grid_.Rows().Reload();
  // Each opening starts again from choice 0, in the shared print settings too.
  RadioGroup1Click(0);
}

// An edit still in progress is posted, as closing alone could lose it. On a second call the table
// is inactive and nothing is posted.
void PropertyInventoryModel::FormClose() {
  kura::TKuraTable& zaisan = data_->zaisan;
  if (zaisan.Active() && (zaisan.State() == platform::dsEdit || zaisan.State() == platform::dsInsert)) zaisan.Post();
  zaisan.Close();
  grid_.Rows().Reload();
}

// Turns the screen's choices into a print request and stores row height and page numbering in the
// program's print settings.
TPropertyInventoryPrintRequest PropertyInventoryModel::Button2Click() {
  kura::TKuraTable& zaisan = data_->zaisan;
  // Posted first, so the print sees the line being typed.
  if (zaisan.Active() && (zaisan.State() == platform::dsEdit || zaisan.State() == platform::dsInsert)) zaisan.Post();
  auto number = [](const std::string& text) -> std::optional<int> {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "16" is taken, while "16a" and an empty text fall back to
    // the caller's default.
    if (text.empty() || *end != '\0') return std::nullopt;
    return static_cast<int>(value);
  };
  TPropertyInventoryPrintRequest request;
  request.RowHeight = number(Edit1).value_or(16);
  request.PageNumbers = RadioGroup5 == 0;
  request.FirstPage = number(Edit3).value_or(1);
  request.Notes = RadioGroup2 == 0;
  // Taken from the shared settings, where both radio groups leave their result, not from
  // RadioGroup1 itself.
  request.ZeroAccounts = program_.Print().PrintOptions[PrintOption::ZeroAccounts] == 1;
  TPrintSettings print = program_.Print();
  print.PrintRowHeight = request.RowHeight;
  // Stores the button's index as it is, so 0 means numbered pages here, whereas
  // request.PageNumbers is true for them.
  print.PrintOptions[PrintOption::PageNumbers] = RadioGroup5;
  program_.SetPrintOptions(print);
  return request;
}

bool PropertyInventoryModel::Button3Click() { return grid_.CopyExcel(); }

}  // namespace app
