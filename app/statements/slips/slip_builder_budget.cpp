/*
 * Works out a department's budget for an account and what is left of it, reading Mkamoku, denpyou1
 * and kamoku through short-lived queries. FlgC from the budget row picks the debit or credit side
 * of the journal, so that row is read before any journal line. The percentages in kamoku are
 * fetched when the first common line needs them, and then reused. Sums stay in scaled currency
 * units until the end.
 */
#include "app/statements/slips/slip_builder_budget.h"

#include "app/totals/dept_shares.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/data/variant.h"

namespace app {

using platform::Cp932String;

namespace {

kura::TKuraQuery& SlipBudgetQuery(kura::TKuraQuery& query, const std::string& sql) {
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL(Cp932String::FromUtf8(sql).bytes());
  return query;
}

TDeptPercentages SlipPercentagesOf(const std::string& code) {
  kura::TKuraQuery query;
  SlipBudgetQuery(query, "SELECT * FROM kamoku WHERE code = :PM1").ParamByName("PM1").SetAsString(Cp932String(code));
  query.Open();
  TDeptPercentages percentages{};
  if (!query.IsEmpty()) {
    for (int d = 1; d <= 20; ++d) {
      // Column names are padded to two digits while the array counts from 0: d = 7 reads A07 into
      // element 6, d = 12 reads A12 into element 11. A missing or null column counts as 0.
      const platform::TField* field = query.FindField((d < 10 ? "A0" : "A") + std::to_string(d));
      percentages[static_cast<std::size_t>(d - 1)] = field == nullptr || field->IsNull() ? 0 : field->AsInteger();
    }
  }
  query.Close();
  return percentages;
}

}  // namespace

TSlipBudget SlipBudgetOf(int dept, const std::string& code) {
  TSlipBudget result;
  kura::TKuraQuery query;
  SlipBudgetQuery(query, "SELECT [予算], [FlgC] FROM Mkamoku WHERE B_ID = :PM1 AND Code = :PM2");
  query.ParamByName("PM1").SetAsInteger(dept);
  query.ParamByName("PM2").SetAsString(Cp932String(code));
  query.Open();
  int flg_c = 0;
  if (!query.IsEmpty()) {
    const platform::TField* budget = query.FieldByName(Cp932String::FromUtf8("予算").bytes());
    result.Budget = budget->IsNull() ? 0 : budget->AsCurrency() / platform::kCurrencyScale;
    const platform::TField* kind = query.FieldByName("FlgC");
    flg_c = kind->IsNull() ? 0 : kind->AsInteger();
  }
  query.Close();
  // Budget is already set here; Left stays empty because no journal side is chosen.
  if (flg_c != 0 && flg_c != 1) return result;

  // Only this department's execution: its own lines and its shares of the
  // apportioned ones (FlgT 0); department 0 is the whole corporation.
  const bool debit = flg_c == 0;
  kura::TKuraQuery lines;
  SlipBudgetQuery(lines, debit ? "SELECT FlgT, Lkingaku AS kin FROM denpyou1 WHERE Lcode = :PM1"
                               : "SELECT FlgT, Rkingaku AS kin FROM denpyou1 WHERE Rcode = :PM1");
  lines.ParamByName("PM1").SetAsString(Cp932String(code));
  lines.Open();
  std::optional<TDeptPercentages> percentages;
  platform::TCurrency spent = 0;
  for (lines.First(); !lines.Eof(); lines.Next()) {
    const platform::TField* amount = lines.FieldByName("kin");
    if (amount->IsNull()) continue;
    const platform::TField* flg_t = lines.FieldByName("FlgT");
    // A null FlgT is treated as 0, a common line to be shared out.
    const int line_dept = flg_t->IsNull() ? 0 : flg_t->AsInteger();
    if (dept == 0 || line_dept == dept) {
      spent += amount->AsCurrency();
    } else if (line_dept == 0) {
      if (!percentages) percentages = SlipPercentagesOf(code);
      spent += SplitByPercentages(amount->AsCurrency(), *percentages).Share[static_cast<std::size_t>(dept)];
    }
  }
  lines.Close();
  // Dividing once, after the loop, lets fractions of separate lines add up: two amounts of 0.5
  // take 1 off, not 0.
  result.Left = result.Budget - spent / platform::kCurrencyScale;
  return result;
}

Cp932String SlipDateText(platform::TDateTime date) {
  int year = 0, month = 0, day = 0;
  platform::TryDecodeDate(date, year, month, day);
  return Cp932String::FromUtf8(std::to_string(year) + "年" + std::to_string(month) + "月" + std::to_string(day) + "日");
}

}  // namespace app
