/*
 * Opens the slip work table, sorted by slip and line number, and adds fields the table does not
 * store: department, account and sub-account names, the date as text, and two budget amounts. The
 * names are read from their master tables into maps at each opening, and a handler on the query
 * looks them up for each row. The handler shares ownership of the maps, so they live as long as it
 * does.
 */
#include "app/statements/slips/slip_table_fields.h"

#include <map>
#include <memory>
#include <utility>

#include "app/statements/slips/slip_builder_budget.h"
#include "app/statements/slips/slip_table.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/variant.h"

namespace app {

using platform::Cp932String;

namespace {

// The names the computed fields look up, read once per opening.
struct TSlipLookups {
  // Departments are keyed by number, accounts by trimmed code, and sub-accounts by account code
  // and sub-account code together, so one sub-account code may recur under different accounts.
  std::map<int, Cp932String> departments;
  std::map<std::string, Cp932String> accounts;
  std::map<std::pair<std::string, std::string>, Cp932String> sub_accounts;
};

// Trailing spaces are cut from master codes and slip codes alike, so "101 " and "101" meet as the
// same key. A missing or null field gives an empty text.
std::string SlipLookupText(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return {};
  std::string text = field->AsString().bytes();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// One query serves all three tables in turn, closed between them. If a code occurs twice, the row
// read last wins.
std::shared_ptr<TSlipLookups> ReadSlipLookups() {
  auto lookups = std::make_shared<TSlipLookups>();
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL("SELECT code, Bumonmei FROM BUMON");
  query.Open();
  for (query.First(); !query.Eof(); query.Next())
    lookups->departments[query.FieldByName("code")->AsInteger()] = query.FieldByName("Bumonmei")->AsString();
  query.Close();
  // The column name is needed in CP932 bytes, both inside the SQL and for FieldByName.
  const std::string account_name = Cp932String::FromUtf8("科目名").bytes();
  query.SetSQL("SELECT code, " + account_name + " FROM kamoku");
  query.Open();
  for (query.First(); !query.Eof(); query.Next())
    lookups->accounts[SlipLookupText(query.FieldByName("code"))] = query.FieldByName(account_name)->AsString();
  query.Close();
  const std::string sub_name = Cp932String::FromUtf8("補助科目名").bytes();
  query.SetSQL("SELECT kamoku_CD, hojo_CD, " + sub_name + " FROM hojokamoku");
  query.Open();
  for (query.First(); !query.Eof(); query.Next())
    lookups->sub_accounts[{SlipLookupText(query.FieldByName("kamoku_CD")), SlipLookupText(query.FieldByName("hojo_CD"))}] =
        query.FieldByName(sub_name)->AsString();
  query.Close();
  return lookups;
}

// fkCalculated marks the field as filled by OnCalcFields rather than read from the table.
void AddSlipComputedField(kura::TKuraQuery& query, platform::TFieldType type, int size, const std::string& name) {
  auto field = platform::CreateFieldOfType(type, size);
  field->SetFieldName(name);
  field->SetFieldKind(platform::fkCalculated);
  query.AddField(std::move(field));
}

// An unknown code and an empty name both leave the field null.
void SetSlipText(platform::TField& field, const Cp932String* text) {
  if (text != nullptr && !text->empty())
    field.SetAsString(*text);
  else
    field.Clear();
}

}  // namespace

// `filter` is an SQL condition without the word WHERE, put in as it stands: "SNo = 3" becomes "
// WHERE SNo = 3", and an empty one selects all rows. The same query can be opened again with
// another filter.
void OpenSlipTableData(kura::TKuraQuery& query, const std::string& filter) {
  query.Close();
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  query.SetSQL(std::string("SELECT * FROM ") + kSlipTable + (filter.empty() ? "" : " WHERE " + filter) +
               " ORDER BY SNo, SubNo");
  const std::string budget = Cp932String::FromUtf8("予算").bytes();
  const std::string left = Cp932String::FromUtf8("執行後予算").bytes();
  // The stored fields are the same under every filter: made once.
  if (query.FieldCount() == 0) {
    // Needs the SQL set above. Once fields are added by hand the query no longer makes its own, so
    // the stored ones are added along with the computed ones, before Open.
    query.InitFieldDefs();
    for (int i = 0; i < query.FieldDefs().Count(); ++i) query.AddField(query.FieldDefs()[i].CreateField());
    for (const char* name : {"Pbumonmei", "Lkamoku", "Rkamoku", "LHkamoku", "RHkamoku", "Phiduke"})
      AddSlipComputedField(query, platform::ftString, 60, name);
    AddSlipComputedField(query, platform::ftCurrency, 0, budget);
    AddSlipComputedField(query, platform::ftCurrency, 0, left);
  }

  // Read again at each call, so a reopened query gets the current names.
  std::shared_ptr<TSlipLookups> lookups = ReadSlipLookups();
  query.OnCalcFields = [lookups, budget, left](platform::TDataSet& row) {
    auto find = [](const auto& map, const auto& key) -> const Cp932String* {
      const auto found = map.find(key);
      return found == map.end() ? nullptr : &found->second;
    };
    const platform::TField* dept = row.FieldByName("bumon");
    // A null department counts as 0, for the name as well as for the budget below.
    const int department = dept->IsNull() ? 0 : dept->AsInteger();
    SetSlipText(*row.FieldByName("Pbumonmei"), find(lookups->departments, department));
    const std::string lcode = SlipLookupText(row.FieldByName("Lcode"));
    const std::string rcode = SlipLookupText(row.FieldByName("Rcode"));
    SetSlipText(*row.FieldByName("Lkamoku"), find(lookups->accounts, lcode));
    SetSlipText(*row.FieldByName("Rkamoku"), find(lookups->accounts, rcode));
    SetSlipText(*row.FieldByName("LHkamoku"),
                find(lookups->sub_accounts, std::make_pair(lcode, SlipLookupText(row.FieldByName("LHcode")))));
    SetSlipText(*row.FieldByName("RHkamoku"),
                find(lookups->sub_accounts, std::make_pair(rcode, SlipLookupText(row.FieldByName("RHcode")))));
    const platform::TField* date = row.FieldByName("hiduke");
    if (date->IsNull())
      row.FieldByName("Phiduke")->Clear();
    else
      row.FieldByName("Phiduke")->SetAsString(SlipDateText(date->AsDateTime()));
    const TSlipBudget slip = SlipBudgetOf(department, SlipLookupText(row.FieldByName("yobi1")));
    // Currency fields take amounts multiplied by kCurrencyScale, so the budget is scaled first.
    row.FieldByName(budget)->SetAsCurrency(slip.Budget * platform::kCurrencyScale);
    // Without a remaining amount the field is left null, which keeps it distinct from a remainder
    // of 0.
    if (slip.Left)
      row.FieldByName(left)->SetAsCurrency(*slip.Left * platform::kCurrencyScale);
    else
      row.FieldByName(left)->Clear();
  };
  query.Open();
}

}  // namespace app
