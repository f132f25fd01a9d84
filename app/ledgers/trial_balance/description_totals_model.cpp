/*
 * Gathers the journal lines that touch one account into the work table WTBL, each with a
 * description key, and runs two queries for the screen with that account's code. SetAccount has to
 * come before FormShow, which calls RebuildLines and then opens the queries. RebuildLines fills
 * WTBL through `lines`; `detail` reads the same table, and FilterDetail narrows it to one key.
 * FormClose leaves `lines` open, and the next rebuild or the destructor closes it.
 */
#include "app/ledgers/trial_balance/description_totals_model.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "app/core/text_helpers.h"
#include "app/ledgers/trial_balance/description_totals_sql.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "app/totals/totals_description.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "engine/foundation/filter_literal.h"
#include "platform/data/data_source.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/index_defs.h"

namespace app {

using platform::Cp932String;

namespace {

std::string LineFieldName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// Dates are compared as whole days, so the time of day is cut off: 45000.75 becomes 45000. A
// missing or empty field gives no day instead of day 0.
std::optional<platform::TDateTime> LineDay(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return std::floor(field->AsDateTime());
}

}  // namespace

struct DescriptionTotalsModel::TDataSets {
  kura::TKuraQuery query1, query2;
  // Points at `query1`, so it has to be declared after it.
  platform::TDataSource source1{&query1};
  kura::TKuraTable journal, accounts, lines, detail;
};

DescriptionTotalsModel::DescriptionTotalsModel(TProgram& program)
    : program_(program), data_(std::make_unique<TDataSets>()) {
  struct {
    kura::TKuraQuery& query;
    const char* name;
    const char* sql;
  } queries[] = {{data_->query1, "Query1", description_totals_sql::kQuery1},
                 {data_->query2, "Query2", description_totals_sql::kQuery2}};
  for (auto& q : queries) {
    q.query.SetName(q.name);
    q.query.SetSessionName("BBB");
    q.query.SetDatabaseName("WWW");
    q.query.SetSQL(q.sql);
  }
  data_->journal.SetName("Table1");
  PointTable(data_->journal, "WWW", "denpyou1");
  data_->accounts.SetName("kamokuTB");
  PointTable(data_->accounts, "WWW", "kamoku");
  data_->lines.SetName("WTB");
  PointTable(data_->lines, "WWW", "WTBL");
  data_->detail.SetName("Table2");
  PointTable(data_->detail, "WWW", "WTBL");
}

DescriptionTotalsModel::~DescriptionTotalsModel() {
  try {
    FormClose();
    data_->lines.Close();
  } catch (...) {
    // Closing on the way out must not throw; the data folder was not touched.
  }
}

void DescriptionTotalsModel::SetAccount(const Cp932String& code, const Cp932String& name) {
  code_ = code;
  label_ = name;
}

kura::TKuraQuery& DescriptionTotalsModel::Query1() { return data_->query1; }
kura::TKuraQuery& DescriptionTotalsModel::Query2() { return data_->query2; }
platform::TDataSource& DescriptionTotalsModel::Source1() { return data_->source1; }
kura::TKuraTable& DescriptionTotalsModel::WTB() { return data_->lines; }
kura::TKuraTable& DescriptionTotalsModel::Table2() { return data_->detail; }

void DescriptionTotalsModel::FilterDetail(const Cp932String& key) {
  kura::TKuraTable& detail = data_->detail;
  // Closed first so that the new filter applies from a fresh Open; FilterLiteral turns the key
  // into a literal for the filter expression.
  detail.Close();
  detail.SetFilterText(Cp932String("tekimeiID = " + kura::FilterLiteral(key.bytes())));
  detail.SetFiltered(true);
  detail.Open();
}

Cp932String DescriptionTotalsModel::CurrentKey() {
  kura::TKuraQuery& totals = data_->query1;
  if (!totals.Active() || totals.IsEmpty()) return {};
  return totals.FieldByName("tekiyoumei")->AsString();
}

Cp932String DescriptionTotalsModel::SumText(const char* column) {
  kura::TKuraQuery& sums = data_->query2;
  if (!sums.Active() || sums.IsEmpty()) return {};
  // An unaliased sum is found by the name "Sum Of " and its column, so Lkin is read as Sum Of
  // Lkin. A null sum gives an empty text, not 0.
  const platform::TField* field = sums.FindField(std::string("Sum Of ") + column);
  if (field == nullptr || field->IsNull()) return {};
  return field->AsString();
}

void DescriptionTotalsModel::FormShow() {
  label_ = RemoveSpaces(label_);
  RebuildLines();
  for (kura::TKuraQuery* query : {&data_->query1, &data_->query2}) {
    // Closed before the new code is given, so showing the form again runs both queries for the
    // account set last.
    query->Close();
    query->ParamByName("Code").SetAsString(code_);
    query->Open();
  }
}

void DescriptionTotalsModel::RebuildLines() {
  kura::TKuraTable& lines = data_->lines;
  // Both components on WTBL are let go before the table is deleted and made anew.
  data_->detail.Close();
  lines.Close();
  try {
    lines.DeleteTable();
  } catch (const platform::EDatabaseError&) {
    // Not there yet: creating it says more if the folder is unusable.
  }
  DefineTable(lines, DescriptionLinesLayout());
  lines.CreateTable();
  // The last run ended with the tekimeiID index chosen; the rows are added without it.
  lines.SetIndexName("");
  lines.Open();

  // The accounts' names (the counter account) and sides.
  struct TAccount {
    Cp932String name;
    int side = 0;
  };
  std::map<std::string, TAccount> accounts;
  kura::TKuraTable& chart = data_->accounts;
  chart.Open();
  for (chart.First(); !chart.Eof(); chart.Next()) {
    const platform::TField* side = chart.FieldByName("FlgC");
    accounts[chart.FieldByName("code")->AsString().bytes()] = {chart.FieldByName(LineFieldName("科目名"))->AsString(),
                                                               side->IsNull() ? 0 : side->AsInteger()};
  }
  chart.Close();
  // Counted first, as operator[] would add an empty account for an unknown code. Such a code
  // counts as side 0, debit.
  const int side = accounts.count(code_.bytes()) ? accounts[code_.bytes()].side : 0;

  kura::TKuraTable& head = *program_.DM().head;
  // The header belongs to the data module, so it is left open or closed as it was found.
  const bool head_open = head.Active();
  if (!head_open) head.Open();
  head.First();
  auto fiscal_start = head.IsEmpty() ? std::nullopt : LineDay(head.FindField(LineFieldName("会計期首")));
  const auto from = head.IsEmpty() ? std::nullopt : LineDay(head.FindField(LineFieldName("自期日")));
  const auto to = head.IsEmpty() ? std::nullopt : LineDay(head.FindField(LineFieldName("至期日")));
  if (!head_open) head.Close();
  if (!fiscal_start) {
    // A work header that never got the fiscal start: the data folder's
    // header holds it.
    kura::TKuraTable& data_head = *program_.DM().MHead;
    const bool data_head_open = data_head.Active();
    if (!data_head_open) data_head.Open();
    data_head.First();
    if (!data_head.IsEmpty()) fiscal_start = LineDay(data_head.FindField(LineFieldName("会計期首")));
    if (!data_head_open) data_head.Close();
  }

  kura::TKuraTable& journal = data_->journal;
  journal.Open();
  int sno = 0;
  struct TShown {
    // -1 stands for nothing shown yet, so the first line under a key gets both its date and its
    // number.
    platform::TDateTime date = -1;
    int id = -1;
  };
  std::map<std::string, TShown> shown;  // by description key
  for (journal.First(); !journal.Eof(); journal.Next()) {
    const auto date = LineDay(journal.FindField("hizuke"));
    // Without all three header dates no line can be placed, and the table stays empty.
    if (!date || !fiscal_start || !from || !to) continue;
    // With a fiscal start of 1 April and a period of 1 to 31 July, 10 May is brought in, 10 July
    // belongs to the period and 2 August is skipped.
    const bool before = *date >= *fiscal_start && *date < *from;
    const bool within = *date >= *from && *date <= *to;
    if (!before && !within) continue;
    const Cp932String description = journal.FieldByName("tekiyou1")->AsString();
    // One row per side on which the line names the account.
    for (const bool debit : {true, false}) {
      // A line with the account on both sides gives two rows, debit first.
      if (journal.FieldByName(debit ? "Lcode" : "Rcode")->AsString() != code_) continue;
      const platform::TCurrency amount = journal.FieldByName(debit ? "Lkingaku" : "Rkingaku")->AsCurrency();
      const std::string counter = journal.FieldByName(debit ? "Rcode" : "Lcode")->AsString().bytes();
      lines.Append();
      lines.FieldByName("SNo")->SetAsInteger(sno++);
      lines.FieldByName("ID")->SetAsInteger(journal.FieldByName("SNo")->AsInteger());
      lines.FieldByName("SubID")->SetAsInteger(journal.FieldByName("Sub_No")->AsInteger());
      lines.FieldByName("hizuke")->SetAsDateTime(*date);
      const Cp932String key = TotalsDescription(description);
      lines.FieldByName("tekimeiID")->SetAsString(key);
      TShown& before_row = shown[key.bytes()];
      const int id = journal.FieldByName("SNo")->AsInteger();
      // Date and number are written only where they differ from the last row under the same key:
      // two rows with ID 5 on one day show them once.
      if (before_row.date != *date) {
        int y = 0, m = 0, d = 0;
        platform::TryDecodeDate(*date, y, m, d);
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
        lines.FieldByName("Phizuke")->SetAsString(Cp932String(text));
      }
      if (before_row.id != id) lines.FieldByName("PID")->SetAsString(Cp932String(std::to_string(id)));
      before_row = {*date, id};
      lines.FieldByName("tekimei")->SetAsString(description);
      const auto found = accounts.find(counter);
      if (found != accounts.end()) lines.FieldByName("aitekamoku")->SetAsString(found->second.name);
      if (before) {
        // Brought in signed to the account's side: a debit lowers a
        // credit-side account, a credit lowers a debit-side one.
        const bool against = debit ? side == 1 : side == 0;
        // For a credit-side account a debit of 500 enters as -500 and a credit of 800 as 800, 300
        // in sum.
        lines.FieldByName("kurikoshi")->SetAsCurrency(against ? -amount : amount);
      } else {
        lines.FieldByName(debit ? "Lkin" : "Rkin")->SetAsCurrency(amount);
      }
      lines.Post();
    }
  }
  journal.Close();
  // Chosen once the rows are in, so that whoever reads `lines` next goes by this index; the next
  // rebuild clears the choice.
  lines.SetIndexName("tekimeiID");
}

void DescriptionTotalsModel::FormClose() {
  data_->accounts.Close();
  data_->detail.Close();
  data_->query1.Close();
  data_->query2.Close();
}

}  // namespace app
