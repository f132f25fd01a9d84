/*
 * Builds the list that sets each activity account's debit and credit beside those of the fund line
 * with the same side and code, with the differences. FormShow recreates the scratch table WK05,
 * reads the fund lines into a map, matches the accounts against it, writes the rows through a
 * separate cursor and then opens the table for the grid. It also runs the fund routing to obtain
 * the message about amounts that could not be routed. FormClose closes the table, and the
 * destructor calls it as well.
 */
#include "app/ledgers/fund_check/fund_check_model.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "app/ledgers/fund_ledger/fund_ledger_rows.h"
#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "app/totals/unrouted_message.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"
#include "platform/data/variant.h"

namespace app {

namespace {

using platform::TCurrency;

std::string CheckName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }


// One table drives both the grid's columns and the field labels set in FormShow, so a column is
// added or renamed in one place.
struct TCheckColumn {
  const char* field;
  const char* label;
  int width;
  bool amount = false;
};
constexpr TCheckColumn kCheckColumns[] = {{"kamoku_ID", "科目コード", 80}, {"kamokumei", "科目名", 200},
                                          {"kin1", "PL借方", 110, true}, {"kin2", "CF借方", 110, true},
                                          {"kin3", "差", 100, true},     {"kin4", "PL貸方", 110, true},
                                          {"kin5", "CF貸方", 110, true}, {"kin6", "差", 100, true}};

// Null stays distinct from zero. In comparisons such as `!= 2` or `== 0` an empty value counts as
// different from the number, so rows without a flag fall out by themselves.
std::optional<int> CheckInteger(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return static_cast<int>(field->AsInteger());
}

std::optional<TCurrency> CheckAmount(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsCurrency();
}

// Holds one account between reading and writing. The differences kin3 and kin6 are missing here
// because they are worked out when the row is written.
struct TCheckRow {
  int kamoku_ID = 0;
  Cp932String kamokumei;
  std::optional<int> FlgA, FlgB, FlgC, FlgH;
  std::optional<TCurrency> kin1, kin2, kin4, kin5;
};

}  // namespace

struct FundCheckModel::TDataSets {
  // Declared before `source`, which points at it, so the table is built first and destroyed last.
  kura::TKuraTable wk05;
  platform::TDataSource source{&wk05};
};

// Names and links the table but does not open it; the rows appear with FormShow.
FundCheckModel::FundCheckModel(TProgram& program) : program_(program), data_(std::make_unique<TDataSets>()) {
  data_->wk05.SetName("WK05");
  PointTable(data_->wk05, "WWW", "WK05");
  grid_.Rows().SetDataSource(&data_->source);
  grid_.Rows().SetColumns(GridColumns());
  grid_.SheetName = Cp932String::FromUtf8("損益科目と資金科目のチェック一覧");
}

FundCheckModel::~FundCheckModel() {
  try {
    // The grid lets go of the source first, since both the source and the table go away with
    // `data_`.
    grid_.Rows().SetDataSource(nullptr);
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw; `WK05` is scratch data.
  }
}

kura::TKuraTable& FundCheckModel::WK05() { return data_->wk05; }
platform::TDataSource& FundCheckModel::Source() { return data_->source; }

std::vector<TGridColumn> FundCheckModel::GridColumns() const {
  std::vector<TGridColumn> columns;
  for (const TCheckColumn& c : kCheckColumns)
    columns.push_back(TGridColumn{c.field, Cp932String::FromUtf8(c.label), c.width, c.amount});
  return columns;
}

// Rebuilds the list from nothing on each call, so it can be called again to pick up changed
// totals.
void FundCheckModel::FormShow() {
  kura::TKuraTable& wk05 = data_->wk05;
  // The grid's own cursor has to let go of the table before it is deleted and created again.
  wk05.Close();
  try {
    kura::TKuraTable old;
    PointTable(old, "WWW", "WK05");
    old.DeleteTable();
  } catch (const platform::EDatabaseError&) {
    // Not there yet.
  }
  RunScript("WWW", CreateTableScript(FundCheckLayout()));

  // The fund lines' period totals by (side, code), the first line of each.
  std::map<std::pair<int, std::string>, std::pair<TCurrency, TCurrency>> lines;
  {
    kura::TKuraTable kamoku2;
    PointTable(kamoku2, "WWW", "kamoku2");
    kamoku2.Open();
    std::vector<std::tuple<int, std::string, int, TCurrency, TCurrency>> rows;
    const std::string debit = CheckName("借方"), credit = CheckName("貸方");
    for (kamoku2.First(); !kamoku2.Eof(); kamoku2.Next()) {
      const std::optional<int> side = CheckInteger(kamoku2.FindField("FlgC"));
      // A fund line without a side cannot be matched to an account, so it is left out.
      if (!side) continue;
      rows.emplace_back(*side, kamoku2.FieldByName("code")->AsString().bytes(),
                        CheckInteger(kamoku2.FieldByName("SNo")).value_or(0),
                        CheckAmount(kamoku2.FindField(debit)).value_or(0),
                        CheckAmount(kamoku2.FindField(credit)).value_or(0));
    }
    kamoku2.Close();
    // Sorts by side, code and then `SNo`; emplace keeps the entry already there. Of two lines with
    // side 1 and code 40100 at `SNo` 3 and 7, the one at 3 supplies the amounts.
    std::sort(rows.begin(), rows.end());
    for (const auto& [side, code, sno, d, c] : rows) lines.emplace(std::make_pair(side, code), std::make_pair(d, c));
  }

  // The activity accounts in code order.
  std::vector<TCheckRow> rows;
  {
    kura::TKuraTable kamoku;
    PointTable(kamoku, "WWW", "kamoku");
    kamoku.SetIndexFieldNames("code");
    kamoku.Open();
    const std::string name = CheckName("科目名"), debit = CheckName("借方"), credit = CheckName("貸方");
    for (kamoku.First(); !kamoku.Eof(); kamoku.Next()) {
      // An account whose `FlgB` is null is skipped here too, because an empty value differs from
      // 2.
      if (CheckInteger(kamoku.FindField("FlgB")) != 2) continue;
      const std::string code = kamoku.FieldByName("code")->AsString().bytes();
      char* end = nullptr;
      // The whole text must be digits: for "401A" `end` stops at the A and the account is skipped.
      // An empty code leaves `end` on the terminator, which is why emptiness is tested separately.
      const long id = std::strtol(code.c_str(), &end, 10);
      // The list keys its rows by the code as a number; a code that is no
      // number has no row.
      if (code.empty() || *end != '\0') continue;
      TCheckRow row;
      row.kamoku_ID = static_cast<int>(id);
      row.kamokumei = kamoku.FieldByName(name)->AsString();
      row.FlgA = CheckInteger(kamoku.FindField("FlgA"));
      row.FlgB = CheckInteger(kamoku.FindField("FlgB"));
      row.FlgC = CheckInteger(kamoku.FindField("FlgC"));
      row.FlgH = CheckInteger(kamoku.FindField("FlgH"));
      // Just these accounts receive amounts. For others the four amounts stay null, while both
      // differences are still written as 0.
      if (row.FlgA == 0) {
        row.kin1 = CheckAmount(kamoku.FindField(debit));
        row.kin4 = CheckAmount(kamoku.FindField(credit));
        if (row.FlgC) {
          // The key is the side together with the code written back from its number, so 40100
          // looks for "40100".
          const auto found = lines.find({*row.FlgC, std::to_string(row.kamoku_ID)});
          // Without a matching fund line kin2 and kin5 stay null, and the differences then show
          // the account's full amounts.
          if (found != lines.end()) {
            row.kin2 = found->second.first;
            row.kin5 = found->second.second;
          }
        }
      }
      rows.push_back(std::move(row));
    }
    kamoku.Close();
  }

  // Written through a cursor of its own: the grid's stays shared.
  kura::TKuraTable writer;
  PointTable(writer, "WWW", "WK05");
  OpenPreferringExclusive(writer);
  for (const TCheckRow& row : rows) {
    writer.Append();
    writer.FieldByName("kamoku_ID")->SetAsInteger(row.kamoku_ID);
    writer.FieldByName("kamokumei")->SetAsString(row.kamokumei);
    // A missing value is not assigned, so the field of the new record is left as Append made it.
    auto integer = [&writer](const char* field, const std::optional<int>& value) {
      if (value) writer.FieldByName(field)->SetAsInteger(*value);
    };
    auto amount = [&writer](const char* field, const std::optional<TCurrency>& value) {
      if (value) writer.FieldByName(field)->SetAsCurrency(*value);
    };
    integer("FlgA", row.FlgA);
    integer("FlgB", row.FlgB);
    integer("FlgC", row.FlgC);
    integer("FlgH", row.FlgH);
    amount("kin1", row.kin1);
    amount("kin2", row.kin2);
    amount("kin4", row.kin4);
    amount("kin5", row.kin5);
    // A null counts as 0 here: 500 against 450 gives 50, 500 against no fund line gives 500, and
    // two nulls give 0.
    writer.FieldByName("kin3")->SetAsCurrency(row.kin1.value_or(0) - row.kin2.value_or(0));
    writer.FieldByName("kin6")->SetAsCurrency(row.kin4.value_or(0) - row.kin5.value_or(0));
    writer.Post();
  }
  // Closed before the grid's cursor opens the same table below.
  writer.Close();

  // The fund routing of the same period and voucher modes, for the
  // amounts the fund figures above could not include.
  FundLedgerBuilder routing(program_);
  routing.RouteFundMoves();
  // An empty string means there is nothing to report.
  unrouted_ = UnroutedMessage(routing.Unrouted()).value_or(Cp932String());

  wk05.Open();
  for (const TCheckColumn& c : kCheckColumns)
    if (platform::TField* field = wk05.FindField(c.field)) field->SetDisplayLabel(CheckName(c.label));
  for (const char* kin : {"kin1", "kin2", "kin3", "kin4", "kin5", "kin6"})
    if (auto* field = dynamic_cast<platform::TNumericField*>(wk05.FindField(kin)))
      field->DisplayFormat = Cp932String("#,#");
  wk05.First();
  // The grid's rows are read again last, once labels and formats are in place.
  grid_.Rows().Reload();
}

void FundCheckModel::FormClose() {
  data_->wk05.Close();
  // Reloading after the close lets the grid drop the rows of a table that is no longer open. The
  // table itself stays in the work folder until the next FormShow deletes it.
  grid_.Rows().Reload();
}

}  // namespace app
