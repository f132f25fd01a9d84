/*
 * Prepares the work tables in WWW for the statements. SplitExcessLines rewrites the excess lines
 * of kamoku in place, ReadReserveTransfers collects the transfer amounts from kamoku and kamoku2,
 * and BuildDirectBalanceSheet makes WTBL anew from kamoku and has TCalc1 work on it. They share no
 * table objects, only the stored rows: each opens its own and closes it at the end, so a later
 * call reads what an earlier one has posted to kamoku.
 */
#include "app/statements/year_end/statement_tables.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/text_helpers.h"
#include "app/program/data_module.h"
#include "app/tables/layout_tables.h"
#include "app/tables/statement_layouts.h"
#include "app/tables/table_access.h"
#include "app/totals/calc1.h"
#include "engine/components/kura_table.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/index_defs.h"

namespace app {

using platform::Cp932String;
using platform::TField;

namespace {

// A field that does not exist and one that is null both give nullopt. The stored floating value is
// rounded to whole yen, halves away from zero.
std::optional<StatementYen> AmountOf(const kura::TKuraTable& table, const char* utf8) {
  const TField* field = table.FindField(Cp932Name(utf8));
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return std::llround(field->AsFloat());
}

std::optional<int> FlagOf(const kura::TKuraTable& table, const char* name) {
  const TField* field = table.FindField(name);
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsInteger();
}

// The table must be in edit or append state, as each caller here sees to. A double holds whole yen
// exactly up to 2^53, about 9.0 × 10^15.
void SetAmount(kura::TKuraTable& table, const char* utf8, StatementYen value) {
  table.FieldByName(Cp932Name(utf8))->SetAsFloat(static_cast<double>(value));
}

struct ExcessRow {
  std::string code;
  int flg_g = 0;
  StatementYen budget = 0, settled = 0;
};

// The code taken as a number plus one, in decimal; empty when the code is
// not a number.
std::string NextCode(const std::string& code) {
  // Without this test strtol would accept an empty text as 0 and the next code would be 1. 58400
  // gives 58401.
  if (code.empty()) return "";
  char* end = nullptr;
  const long number = std::strtol(code.c_str(), &end, 10);
  if (*end != '\0') return "";
  return std::to_string(number + 1);
}

bool Locate(kura::TKuraTable& table, const std::string& code) {
  return table.Locate("code", platform::TVariant(Cp932String(code)), 0);
}

}  // namespace

void SplitExcessLines(TDM& dm) {
  (void)dm;
  kura::TKuraTable kamoku;
  PointTable(kamoku, "WWW", "kamoku");
  kamoku.Open();
  // The candidates are copied first, because the second pass moves the cursor with Locate and
  // appends rows, which would disturb a walk over the same table.
  std::vector<ExcessRow> rows;
  for (kamoku.First(); !kamoku.Eof(); kamoku.Next()) {
    const std::optional<int> flg_g = FlagOf(kamoku, "FlgG");
    if (!flg_g || (*flg_g != 118 && *flg_g != 120)) continue;
    rows.push_back({kamoku.FieldByName("code")->AsString().bytes(), *flg_g, AmountOf(kamoku, "予算").value_or(0),
                    AmountOf(kamoku, "残高合計").value_or(0)});
  }
  for (const ExcessRow& row : rows) {
    const bool current = row.flg_g == 118;
    const StatementYen b = row.budget, s = row.settled;
    const std::string next = NextCode(row.code);
    // Where the negative side goes: a new line, an expenditure-excess line
    // already there, or nowhere (another account holds the code).
    enum { kAppend, kExisting, kKeep } target = kKeep;
    if (!next.empty()) {
      if (!Locate(kamoku, next)) {
        target = kAppend;
      } else {
        const std::optional<int> held = FlagOf(kamoku, "FlgG");
        if (held && (*held == kCurrentExcessExpenditure || *held == kCarriedExcessExpenditure)) target = kExisting;
      }
    }
    // The lookup of the next code may have moved the cursor, so the row is found again before it
    // is edited.
    if (!Locate(kamoku, row.code)) continue;
    kamoku.Edit();
    kamoku.FieldByName(Cp932Name("科目名"))
        ->SetAsString(Cp932String::FromUtf8(current ? "当年度消費収入超過額" : "翌年度繰越消費収入超過額"));
    if (target != kKeep) {
      // With budget 500 and settled -300 the row keeps 500 and shows 0 as settled; a new line gets
      // 0 and 300. If neither side is positive both go to 0, and a 120 line also loses its
      // previous balance.
      if (b > 0 || s > 0) {
        if (b < 0) SetAmount(kamoku, "予算", 0);
        if (s < 0) SetAmount(kamoku, "残高合計", 0);
      } else {
        SetAmount(kamoku, "予算", 0);
        SetAmount(kamoku, "残高合計", 0);
        if (!current) SetAmount(kamoku, "前残高", 0);
      }
    }
    kamoku.Post();
    if (target == kAppend && (b < 0 || s < 0)) {
      kamoku.Append();
      kamoku.FieldByName("code")->SetAsString(Cp932String(next));
      kamoku.FieldByName(Cp932Name("科目名"))
          ->SetAsString(Cp932String::FromUtf8(current ? "当年度消費支出超過額" : "翌年度繰越消費支出超過額"));
      kamoku.FieldByName("FlgA")->SetAsInteger(0);
      kamoku.FieldByName("FlgB")->SetAsInteger(2);
      kamoku.FieldByName("FlgC")->SetAsInteger(0);
      kamoku.FieldByName("FlgG")->SetAsInteger(current ? kCurrentExcessExpenditure : kCarriedExcessExpenditure);
      SetAmount(kamoku, "予算", b > 0 ? 0 : -b);
      SetAmount(kamoku, "残高合計", s > 0 ? 0 : -s);
      kamoku.Post();
    } else if (target == kExisting && Locate(kamoku, next)) {
      // Only a side that is negative now moves; a side already moved (0
      // here) leaves the line as it is, so that a second run changes nothing.
      kamoku.Edit();
      // A negative side hands over its absolute value; a positive one clears the expenditure
      // line's amount to 0.
      if (b != 0) SetAmount(kamoku, "予算", b < 0 ? -b : 0);
      if (s != 0) SetAmount(kamoku, "残高合計", s < 0 ? -s : 0);
      kamoku.Post();
    }
  }
  kamoku.Close();
}

TReserveTransfers ReadReserveTransfers(TDM& dm) {
  (void)dm;
  TReserveTransfers reserve;
  for (const char* name : {"kamoku", "kamoku2"}) {
    kura::TKuraTable table;
    PointTable(table, "WWW", name);
    table.Open();
    for (table.First(); !table.Eof(); table.Next()) {
      if (FlagOf(table, "FlgH").value_or(0) != 990) continue;
      // An account marked 990 sets the value even when its budget is empty, as 0 instead of
      // nullopt, and ActivityLine then does not use its fallback. The sign is turned: -250,000 is
      // handed on as 250,000. A later marked row replaces an earlier one.
      const double amount = -static_cast<double>(AmountOf(table, "予算").value_or(0));
      (std::string(name) == "kamoku" ? reserve.PL : reserve.CF) = amount;
    }
    table.Close();
  }
  return reserve;
}

void BuildDirectBalanceSheet(TDM& dm) {
  kura::TKuraTable wtbl;
  PointTable(wtbl, "WWW", "WTBL");
  try {
    wtbl.DeleteTable();
  } catch (const platform::EDatabaseError&) {
    // Not there yet: creating it follows.
  }
  DefineTable(wtbl, StatementLinesLayout());
  wtbl.CreateTable();
  wtbl.Open();

  kura::TKuraTable kamoku;
  PointTable(kamoku, "WWW", "kamoku");
  kamoku.Open();
  const Cp932String accumulated = Cp932String::FromUtf8("累計額");
  std::string previous;  // the code of the last row written
  for (kamoku.First(); !kamoku.Eof(); kamoku.Next()) {
    if (FlagOf(kamoku, "FlgB").value_or(0) != 1) continue;
    const Cp932String name = kamoku.FieldByName(Cp932Name("科目名"))->AsString();
    // A 累計額 row is merged only when a written row precedes it; otherwise it is copied like the
    // rest. The merge leaves previous alone, so several such rows in a run all go to the same
    // asset.
    if (DbcsPos(accumulated, name) > 0 && !previous.empty() && Locate(wtbl, previous)) {
      // Accumulated depreciation: the asset before it prints net.
      wtbl.Edit();
      for (const char* amount : {"前残高", "残高合計", "差異"}) {
        const StatementYen add = AmountOf(kamoku, amount).value_or(0);
        // The amount is added, so it reduces the asset when it is held as a negative: 1,000,000
        // and -300,000 leave 700,000. Empty counts as 0.
        SetAmount(wtbl, amount, AmountOf(wtbl, amount).value_or(0) + add);
      }
      wtbl.Post();
      continue;
    }
    wtbl.Append();
    const std::string code = kamoku.FieldByName("code")->AsString().bytes();
    wtbl.FieldByName("code")->SetAsString(Cp932String(code));
    wtbl.FieldByName(Cp932Name("科目名"))->SetAsString(name);
    // An empty flag is left out instead of written as 0, which keeps a missing level apart from
    // level 0.
    for (const char* flag : {"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG", "FlgH"})
      if (const std::optional<int> value = FlagOf(kamoku, flag)) wtbl.FieldByName(flag)->SetAsInteger(*value);
    for (const char* zero : {"期首繰越", "借方", "貸方", "残高"}) SetAmount(wtbl, zero, 0);
    wtbl.FieldByName(Cp932Name("比"))->SetAsFloat(0);
    for (const char* amount : {"前残高", "残高合計", "差異"})
      if (const std::optional<StatementYen> value = AmountOf(kamoku, amount)) SetAmount(wtbl, amount, *value);
    wtbl.Post();
    previous = code;
  }
  kamoku.Close();
  wtbl.Close();
  TCalc1 calc(dm);
  calc.CalcC2();
  calc.WTBLTB->Close();
}

}  // namespace app
