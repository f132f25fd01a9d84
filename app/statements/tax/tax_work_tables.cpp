/*
 * Moves consumption-tax data between the work database "WWW" and plain structures. The two readers
 * load journal lines and the account chart into memory, where the builders turn them into totals;
 * the two writers then store those totals in scratch tables for the screens. Each scratch table is
 * dropped, created anew and filled in one pass, so nothing from an earlier run remains. Optional
 * values stay optional throughout: a null read from the database becomes nullopt, and nullopt
 * leaves the field unset on writing.
 */
#include "app/statements/tax/tax_work_tables.h"

#include <string>

#include "app/statements/tax/tax_sql.h"
#include "app/tables/layout_tables.h"
#include "app/tables/statement_layouts.h"
#include "app/tables/table_access.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

namespace {

// Keeps null apart from 0, because 0 is a tax class of its own while a side without a class is
// treated differently by the builders. Callers that want 0 for null add value_or(0).
std::optional<int> TaxIntegerOf(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsInteger();
}

// The order matters: the table must be named before the old one can be deleted, and its fields
// defined before it is created. It is left open for the caller to append rows. Only EDatabaseError
// from the delete is swallowed, so a first run without the table goes on; errors from creating or
// opening reach the caller.
void RecreateTaxTable(kura::TKuraTable& table, const TTableLayout& layout) {
  PointTable(table, "WWW", layout.Name);
  try {
    table.DeleteTable();
  } catch (const platform::EDatabaseError&) {
    // Not there yet.
  }
  DefineTable(table, layout);
  table.CreateTable();
  OpenPreferringExclusive(table);
}

// An empty text is not stored, so the field stays as Append left it.
void SetTaxText(platform::TField* field, const Cp932String& text) {
  if (!text.empty()) field->SetAsString(text);
}

}  // namespace

std::vector<TTaxJournalLine> ReadTaxJournal(platform::TDateTime from, platform::TDateTime to) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  // The SQL text must be set before ParamByName, since the parameters PM1 and PM2 come from it.
  query.SetSQL(Cp932String::FromUtf8(tax_sql::kJournalSides).bytes());
  query.ParamByName("PM1").SetAsDate(from);
  query.ParamByName("PM2").SetAsDate(to);
  query.Open();
  // The position in this list is the index into `f` used in the loop below, so a name added or
  // moved here means renumbering those reads and the array size of 17. Fields are looked up once,
  // after Open, rather than for each row.
  const char* names[] = {"SNo",   "Sub_No", "hizuke", "Lcode", "Rcode",   "Lkingaku", "Rkingaku", "LflgS",   "RflgS",
                         "LC",    "RC",     "LF",     "RF",    "tekiyou1", "tekiyou2", "Lkamoku", "Rkamoku"};
  const platform::TField* f[17];
  for (int i = 0; i < 17; ++i) f[i] = query.FieldByName(names[i]);
  std::vector<TTaxJournalLine> lines;
  for (query.First(); !query.Eof(); query.Next()) {
    TTaxJournalLine line;
    line.SNo = TaxIntegerOf(f[0]).value_or(0);
    line.Sub_No = TaxIntegerOf(f[1]).value_or(0);
    line.hizuke = f[2]->IsNull() ? 0 : f[2]->AsDateTime();
    line.Lcode = f[3]->AsString();
    line.Rcode = f[4]->AsString();
    line.Lkingaku = f[5]->IsNull() ? 0 : f[5]->AsCurrency();
    line.Rkingaku = f[6]->IsNull() ? 0 : f[6]->AsCurrency();
    // The classes and side flags keep their nulls, unlike the numbers and amounts above, which
    // fall back to 0. The standard totals count a side without a class under 6 but do not list it.
    line.LflgS = TaxIntegerOf(f[7]);
    line.RflgS = TaxIntegerOf(f[8]);
    line.LC = TaxIntegerOf(f[9]);
    line.RC = TaxIntegerOf(f[10]);
    line.LF = TaxIntegerOf(f[11]);
    line.RF = TaxIntegerOf(f[12]);
    line.tekiyou1 = f[13]->AsString();
    line.tekiyou2 = f[14]->AsString();
    line.Lkamoku = f[15]->AsString();
    line.Rkamoku = f[16]->AsString();
    lines.push_back(std::move(line));
  }
  query.Close();
  return lines;
}

TTaxChart ReadTaxChart() {
  kura::TKuraTable chart;
  PointTable(chart, "WWW", "kamoku");
  chart.Open();
  TTaxChart accounts;
  for (chart.First(); !chart.Eof(); chart.Next()) {
    // Keyed by the code's raw CP932 bytes; if a code occurred twice, the later row would win. A
    // null FlgB becomes 0, which keeps the account out of the standard account totals, though its
    // sides are still listed and taxed.
    accounts[chart.FieldByName("code")->AsString().bytes()] = {TaxIntegerOf(chart.FieldByName("FlgB")).value_or(0),
                                                                TaxIntegerOf(chart.FieldByName("FlgC")),
                                                                TaxIntegerOf(chart.FieldByName("FlgF"))};
  }
  chart.Close();
  return accounts;
}

// Each table lives in its own block, so it is closed and destroyed before the next one is
// recreated.
void WriteStandardTables(const TStandardTotals& totals) {
  {
    kura::TKuraTable table;
    RecreateTaxTable(table, StandardTaxAccountsLayout());
    for (const TTaxAccountRow& row : totals.Accounts) {
      table.Append();
      table.FieldByName("code")->SetAsString(row.code);
      if (row.flgC) table.FieldByName("flgC")->SetAsInteger(*row.flgC);
      SetTaxText(table.FieldByName("kamoku"), row.kamoku);
      if (row.flgF) table.FieldByName("flgF")->SetAsInteger(*row.flgF);
      table.FieldByName("kin")->SetAsCurrency(row.kin);
      for (int i = 0; i < 14; ++i) {
        if (i == 10 || i == 13) continue;  // never written
        table.FieldByName("kin" + std::to_string(i))->SetAsCurrency(row.kins[i]);
      }
      if (row.kubun) table.FieldByName("kubun")->SetAsInteger(*row.kubun);
      table.Post();
    }
    table.Close();
  }
  {
    kura::TKuraTable table;
    RecreateTaxTable(table, StandardTaxLinesLayout());
    for (const TTaxSideRow& row : totals.Sides) {
      table.Append();
      table.FieldByName("SNo")->SetAsInteger(row.SNo);
      table.FieldByName("denpyoNo")->SetAsString(row.denpyoNo);
      table.FieldByName("code")->SetAsString(row.code);
      SetTaxText(table.FieldByName("kamoku"), row.kamoku);
      if (row.flgC) table.FieldByName("flgC")->SetAsInteger(*row.flgC);
      SetTaxText(table.FieldByName("tekiyo"), row.tekiyo);
      table.FieldByName("kin")->SetAsCurrency(row.kin);
      const int k = row.kubun;
      // Only the column of the row's own class is filled. Class 11 writes kin11, while classes 10,
      // 13 and 14 write none and show in `kin` alone. The test also keeps other values from
      // indexing `kins` or naming a field.
      if ((k >= 0 && k < 10) || k == 11 || k == 12) table.FieldByName("kin" + std::to_string(k))->SetAsCurrency(row.kins[k]);
      table.FieldByName("hizuke")->SetAsDateTime(row.hizuke);
      table.FieldByName("kubun")->SetAsInteger(row.kubun);
      // Debit rows carry no factor, so their field stays unset; a class 11 credit after the change
      // to 10 % stores 1.08.
      if (row.zeikubun) table.FieldByName("zeikubun")->SetAsFloat(*row.zeikubun);
      table.Post();
    }
    table.Close();
  }
  {
    kura::TKuraTable table;
    RecreateTaxTable(table, StandardTaxSpecificLayout());
    for (const TTaxEntryRow& row : totals.Entries) {
      table.Append();
      table.FieldByName("SNo")->SetAsInteger(row.SNo);
      table.FieldByName("code")->SetAsString(row.code);
      SetTaxText(table.FieldByName("kamoku"), row.kamoku);
      SetTaxText(table.FieldByName("tekiyo"), row.tekiyo);
      table.FieldByName("kin2")->SetAsCurrency(row.kin2);
      table.FieldByName("kin3")->SetAsCurrency(row.kin3);
      table.FieldByName("kin4")->SetAsCurrency(row.kin4);
      table.FieldByName("kin5")->SetAsCurrency(row.kin5);
      table.FieldByName("hizuke")->SetAsDateTime(row.hizuke);
      table.Post();
    }
    table.Close();
  }
}

// Shares the table names WTBL9 and WTBL9b with the standard method, so writing one method's tables
// replaces the other's.
void WriteSimpleTables(const TSimpleTotals& totals) {
  {
    kura::TKuraTable table;
    RecreateTaxTable(table, SimplifiedTaxLayout());
    for (const TSimpleAccountRow& row : totals.Accounts) {
      table.Append();
      table.FieldByName("code")->SetAsString(row.code);
      SetTaxText(table.FieldByName("kamoku"), row.kamoku);
      for (int i = 0; i <= 6; ++i) table.FieldByName("kin" + std::to_string(i))->SetAsCurrency(row.kins[i]);
      table.Post();
    }
    table.Close();
  }
  {
    kura::TKuraTable table;
    RecreateTaxTable(table, SimplifiedTaxLinesLayout());
    for (const TSimpleSideRow& row : totals.Sides) {
      table.Append();
      table.FieldByName("SNo")->SetAsInteger(row.SNo);
      table.FieldByName("code")->SetAsString(row.code);
      SetTaxText(table.FieldByName("kamoku"), row.kamoku);
      // The class is text here, and a side without one has an empty string, so its field stays
      // unset and differs from class "0".
      SetTaxText(table.FieldByName("FlgS"), row.FlgS);
      SetTaxText(table.FieldByName("tekiyo"), row.tekiyo);
      table.FieldByName("kin")->SetAsCurrency(row.kin);
      table.FieldByName("hizuke")->SetAsDateTime(row.hizuke);
      table.Post();
    }
    table.Close();
  }
}

}  // namespace app
