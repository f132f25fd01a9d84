/*
 * Turns a department's accounts into the printed two-column sheet in three steps: ReadSheetSources
 * loads the rows, PairOpeningSheet places them on numbered lines in memory, and
 * WriteOpeningSheetTable rebuilds the work table from those lines. Pairing touches no table and
 * keeps the order of its input, so the reader's index decides the order on paper. Empty flags and
 * amounts stay empty from reading to writing.
 */
#include "app/masters/carry_forward/opening_sheet_lines.h"

#include <cmath>

#include "app/core/flag_is.h"
#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

namespace {


// A row without a level counts as level 0, and level 10 passes whatever the limit. With a limit of
// 4 a level-5 row is refused here.
bool SheetTakes(const TSheetSource& row, int side, const TSheetOptions& options, int highest_level) {
  if (!FlagIs(row.FlgB, 1) || !FlagIs(row.FlgC, side)) return false;
  if (options.ZeroAccounts == 1 && row.Opening.value_or(0) == 0) return false;
  const int level = row.FlgA.value_or(0);
  return level <= highest_level || level == 10;
}

TOpeningFlag SheetFlag(platform::TField* field) {
  return field->IsNull() ? TOpeningFlag() : TOpeningFlag(field->AsInteger());
}

// Rounds to whole yen, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
TOpeningAmount SheetAmount(platform::TField* field) {
  return field->IsNull() ? TOpeningAmount() : TOpeningAmount(std::llround(field->AsFloat()));
}

void PutSheetFlag(kura::TKuraTable& table, const std::string& name, const TOpeningFlag& flag) {
  if (flag) table.FieldByName(name)->SetAsInteger(*flag);
}

void PutSheetAmount(kura::TKuraTable& table, const std::string& name, const TOpeningAmount& amount) {
  if (amount) table.FieldByName(name)->SetAsFloat(static_cast<double>(*amount));
}

// The prefix picks the half: "L" fills Lcode and Lkin1, "R" fills Rcode and Rkin1. `flags` and
// `names` must keep the same order.
void PutSheetHalf(kura::TKuraTable& table, const char* prefix, const TSheetSource& row) {
  const std::string p(prefix);
  table.FieldByName(p + "code")->SetAsString(platform::Cp932String(row.code));
  table.FieldByName(p + "kamoku")->SetAsString(platform::Cp932String(row.name));
  PutSheetAmount(table, p + "kin1", row.Opening);
  PutSheetAmount(table, p + "kin2", row.Before);
  PutSheetAmount(table, p + "kin3", row.Difference);
  const TOpeningFlag flags[] = {row.FlgA, row.FlgB, row.FlgC, row.FlgD, row.FlgE};
  const char* names[] = {"flgA", "flgB", "flgC", "flgD", "flgE"};
  for (int i = 0; i < 5; ++i) PutSheetFlag(table, p + names[i], flags[i]);
}

}  // namespace

TSheetLines PairOpeningSheet(const std::vector<TSheetSource>& rows, const TSheetOptions& options,
                             const TOpeningVariant& variant) {
  TSheetLines lines;
  // Made up front, so the closing line exists even when no total goes on it.
  lines[kSheetClosingLine] = {};
  for (int side = 0; side <= 1; ++side) {
    int k = 0;
    for (const TSheetSource& row : rows) {
      if (options.SmallItems == 1 && (FlagIs(row.FlgE, 1) || FlagIs(row.FlgG, 510))) continue;
      if (!SheetTakes(row, side, options, variant.PairedLevel)) continue;
      // Each side stays below the closing line's number.
      if (++k >= kSheetClosingLine) break;
      (side == 0 ? lines[k].left : lines[k].right) = row;
    }
  }
  // Level-5 rows skip SheetTakes, so a zero total still prints when zero accounts are left out.
  // The variants with this switch on have a PairedLevel of 4, which keeps a total from printing
  // twice. If a side has several level-5 rows, the last one stays.
  if (variant.ClosingLineTotals) {
    for (const TSheetSource& row : rows) {
      if (options.SmallItems == 1 && (FlagIs(row.FlgE, 1) || FlagIs(row.FlgG, 510))) continue;
      if (!FlagIs(row.FlgB, 1) || !FlagIs(row.FlgA, 5)) continue;
      if (FlagIs(row.FlgC, 0)) lines[kSheetClosingLine].left = row;
      if (FlagIs(row.FlgC, 1)) lines[kSheetClosingLine].right = row;
    }
  }
  return lines;
}

std::vector<TSheetSource> ReadSheetSources(kura::TKuraTable& table, int dept) {
  table.Close();
  PointTable(table, "AAA", "Mkamoku");
  // Within the department FlgC sorts first and code last, which gives the debit side, then the
  // credit side, each by code.
  table.SetIndexFieldNames("B_ID;FlgC;FlgB;code");
  table.SetFilterText(platform::Cp932String("B_ID=" + std::to_string(dept)));
  table.SetFiltered(true);
  table.Open();
  std::vector<TSheetSource> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    TSheetSource row;
    row.code = table.FieldByName("code")->AsString().bytes();
    row.name = table.FieldByName(Cp932Name("科目名"))->AsString().bytes();
    row.FlgA = SheetFlag(table.FieldByName("FlgA"));
    row.FlgB = SheetFlag(table.FieldByName("FlgB"));
    row.FlgC = SheetFlag(table.FieldByName("FlgC"));
    row.FlgD = SheetFlag(table.FieldByName("FlgD"));
    row.FlgE = SheetFlag(table.FieldByName("FlgE"));
    row.FlgG = SheetFlag(table.FieldByName("FlgG"));
    row.Opening = SheetAmount(table.FieldByName(Cp932Name("期首繰越")));
    row.Before = SheetAmount(table.FieldByName(Cp932Name("前残高")));
    row.Difference = SheetAmount(table.FieldByName(Cp932Name("差異")));
    if (FlagIs(row.FlgB, 1)) rows.push_back(std::move(row));
  }
  table.Close();
  return rows;
}

void WriteOpeningSheetTable(const TSheetLines& lines) {
  kura::TKuraTable work;
  PointTable(work, "WWW", kOpeningSheetTable);
  // The old table goes first, so no line of an earlier sheet remains; the check covers a folder
  // that has none yet.
  if (TableExists("WWW", kOpeningSheetTable)) work.DeleteTable();
  RunScript("WWW", CreateTableScript(OpeningSheetLayout()));
  work.Open();
  // The map runs in ascending number, so the closing line is written last.
  for (const auto& [number, line] : lines) {
    work.Append();
    work.FieldByName("SNo")->SetAsInteger(number);
    if (line.left) PutSheetHalf(work, "L", *line.left);
    if (line.right) PutSheetHalf(work, "R", *line.right);
    work.Post();
  }
  work.Close();
}

}  // namespace app
