/*
 * Supplies the sub-account totals, either for one account or for every account that has
 * sub-accounts. FormShow reads the list of accounts from SelQry and then selects the preset one;
 * selecting an account closes Query1 and Query2, sets their parameters and opens them again.
 * Query1 holds the rows and Query2 their sums, and both are given the same parameters so that they
 * stay in step. FormClose shuts all three queries.
 */
#include "app/ledgers/trial_balance/subaccount_totals_model.h"

#include <string>

#include "app/core/text_helpers.h"
#include "app/ledgers/trial_balance/subaccount_totals_sql.h"
#include "engine/components/kura_query.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"

namespace app {

using platform::Cp932String;

// source1 takes the address of query1, so it is declared after it and destroyed before it.
struct SubAccountTotalsModel::TDataSets {
  kura::TKuraQuery sel_qry, query1, query2;
  platform::TDataSource source1{&query1};
};

SubAccountTotalsModel::SubAccountTotalsModel(TProgram& program)
    : program_(program), data_(std::make_unique<TDataSets>()), chosen_(kAllAccountsCode) {
  struct {
    kura::TKuraQuery& query;
    const char* name;
    const char* sql;
  } queries[] = {{data_->sel_qry, "SelQry", subaccount_totals_sql::kSelQry},
                 {data_->query1, "Query1", subaccount_totals_sql::kQuery1},
                 {data_->query2, "Query2", subaccount_totals_sql::kQuery2}};
  for (auto& q : queries) {
    q.query.SetName(q.name);
    q.query.SetSessionName("BBB");
    q.query.SetDatabaseName("WWW");
    q.query.SetSQL(Cp932String::FromUtf8(q.sql).bytes());
  }
}

SubAccountTotalsModel::~SubAccountTotalsModel() {
  try {
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw; nothing was written.
  }
}

kura::TKuraQuery& SubAccountTotalsModel::SelQry() { return data_->sel_qry; }
kura::TKuraQuery& SubAccountTotalsModel::Query1() { return data_->query1; }
kura::TKuraQuery& SubAccountTotalsModel::Query2() { return data_->query2; }
platform::TDataSource& SubAccountTotalsModel::Source1() { return data_->source1; }

Cp932String SubAccountTotalsModel::PrintedAccountName(const Cp932String& name) { return RemoveSpaces(name); }

void SubAccountTotalsModel::FormShow() {
  kura::TKuraQuery& sel = data_->sel_qry;
  if (!sel.Active()) sel.Open();
  choices_.clear();
  const std::string name = Cp932String::FromUtf8("科目名").bytes();
  // The order of the list matters: the dialog uses the chooser's index to pick from it.
  for (sel.First(); !sel.Eof(); sel.Next())
    choices_.push_back({sel.FieldByName("kamoku_CD")->AsString(), sel.FieldByName(name)->AsString()});
  DBLookupComboBox1Click(preset_);
}

// Also serves the first showing, with the preset as `code`. `code` must not refer to chosen_
// itself, which is reset before the comparison.
void SubAccountTotalsModel::DBLookupComboBox1Click(const Cp932String& code) {
  data_->query1.Close();
  data_->query2.Close();
  // An account without sub-accounts is not among the choices: the first
  // choice, every account, stays current.
  chosen_ = Cp932String(kAllAccountsCode);
  for (const TSubAccountChoice& choice : choices_)
    if (choice.Code == code) chosen_ = code;
  const bool all = chosen_.bytes() == kAllAccountsCode;
  // One account goes into both parameters, for example 10120 and 10120; the choice of every
  // account sends kAllAccountsCode and 99999.
  for (kura::TKuraQuery* query : {&data_->query1, &data_->query2}) {
    query->ParamByName("PM1").SetAsString(all ? Cp932String(kAllAccountsCode) : chosen_);
    query->ParamByName("PM2").SetAsString(all ? Cp932String("99999") : chosen_);
  }
  // Done while query1 is closed, so that it opens with the calculated column among its fields.
  AddPrintedNameField();
  data_->query1.Open();
  data_->query2.Open();
}

void SubAccountTotalsModel::AddPrintedNameField() {
  kura::TKuraQuery& rows = data_->query1;
  // Fields are added at the first selection only; later ones find them in place and would
  // otherwise add each field twice.
  if (rows.FieldCount() != 0) return;
  // Persistent fields: the statement's own, then the printed account name.
  rows.FieldDefs().Update();
  for (int i = 0; i < rows.FieldDefs().Count(); ++i) rows.AddField(rows.FieldDefs()[i].CreateField());
  auto printed = platform::CreateFieldOfType(platform::ftString, 40);
  printed->SetFieldName(Cp932String::FromUtf8("P科目名").bytes());
  printed->SetFieldKind(platform::fkCalculated);
  rows.AddField(std::move(printed));
  const std::string name = Cp932String::FromUtf8("科目名").bytes();
  const std::string printed_name = Cp932String::FromUtf8("P科目名").bytes();
  // The names are captured by value because the handler runs for rows read long after this
  // function has returned.
  rows.OnCalcFields = [name, printed_name](platform::TDataSet& data_set) {
    data_set.FieldByName(printed_name)->SetAsString(PrintedAccountName(data_set.FieldByName(name)->AsString()));
  };
}

Cp932String SubAccountTotalsModel::SumText(const char* utf8_column) {
  kura::TKuraQuery& sums = data_->query2;
  // Closed query, no rows, missing column and null sum all give an empty text, so the caller can
  // show the result without checks.
  if (!sums.Active() || sums.IsEmpty()) return {};
  // The engine names a sum after its column, so 借方 is looked up as "Sum Of 借方", converted to CP932
  // as a whole.
  const platform::TField* field = sums.FindField(Cp932String::FromUtf8(std::string("Sum Of ") + utf8_column).bytes());
  if (field == nullptr || field->IsNull()) return {};
  return field->AsString();
}

// Usually runs twice, from the dialog's done() and again from the destructor, so it has to work on
// queries that are already closed.
void SubAccountTotalsModel::FormClose() {
  data_->query1.Close();
  data_->query2.Close();
  data_->sel_qry.Close();
}

}  // namespace app
