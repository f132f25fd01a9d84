/*
 * Makes ledger rows whose codes, names and amounts follow from the row number, so that a test can
 * work out its totals by hand. MakeLedgerDataSet declares the fields, opens the set and adds the
 * rows in one go; the values of a row must stand in the order in which the fields were declared.
 */
#include "platform/report/testing/ledger_data_set.h"

#include <cstdio>

namespace platform::testing {

std::string LedgerAccountCode(int k) {
  char buffer[16];
  // Codes are ten apart: k = 3 gives "01030".
  std::snprintf(buffer, sizeof buffer, "%05d", 1000 + 10 * k);
  return buffer;
}

std::string LedgerAccountName(int k) {
  static const char* const names[] = {"現金", "普通預金", "学生生徒等納付金", "人件費支出",
                                      "教育研究経費", "管理経費", "借入金等返済支出", "施設関係支出"};
  std::string name = names[k % 8];
  // After eight accounts the names start again with a number added: k = 8 gives "現金1".
  if (k >= 8) name += std::to_string(k / 8);
  return name;
}

// Row 2 has debit 2000 and credit 0, row 3 debit 0 and credit 1500.
double LedgerDebit(int row) { return row % 3 == 0 ? 0 : 1000.0 * row; }
double LedgerCredit(int row) { return row % 3 == 0 ? 500.0 * row : 0; }

std::unique_ptr<TMemoryDataSet> MakeLedgerDataSet(int rows, int rows_per_account,
                                                  const std::map<int, std::string>& descriptions) {
  auto data_set = std::make_unique<TMemoryDataSet>();
  data_set->FieldDefs().Add("code", ftString, 5);
  data_set->FieldDefs().Add(Utf8ToCp932("科目名"), ftString, 40);
  data_set->FieldDefs().Add("date", ftDate);
  data_set->FieldDefs().Add("sno", ftInteger);
  data_set->FieldDefs().Add("tekiyou", ftString, 200);
  data_set->FieldDefs().Add("debit", ftCurrency);
  data_set->FieldDefs().Add("credit", ftCurrency);
  data_set->Open();
  TDateTime first_day = 0;
  TryEncodeDate(2026, 4, 1, first_day);
  std::vector<std::vector<TVariant>> values;
  for (int row = 1; row <= rows; ++row) {
    // Whole division: with 30 rows to an account, row 30 is still account 0 and row 31 starts
    // account 1. `rows_per_account` must not be zero.
    int account = (row - 1) / rows_per_account;
    std::string description = "教材費の支払 第" + std::to_string(row) + "号";
    if (auto given = descriptions.find(row); given != descriptions.end()) description = given->second;
    // The date comes back to 1 April at row 366. Amounts are whole, so the cast drops nothing
    // before they are scaled to currency units.
    values.push_back({TVariant(Cp932String(LedgerAccountCode(account))),
                      TVariant(Cp932String::FromUtf8(LedgerAccountName(account))),
                      TVariant(TVarDateTime{first_day + (row - 1) % 365}), TVariant(row),
                      TVariant(Cp932String::FromUtf8(description)),
                      TVariant(TVarCurrency{static_cast<std::int64_t>(LedgerDebit(row)) * kCurrencyScale}),
                      TVariant(TVarCurrency{static_cast<std::int64_t>(LedgerCredit(row)) * kCurrencyScale})});
  }
  data_set->AddRows(values);
  return data_set;
}

std::string ReportLayoutPath(const std::string& name) {
  return std::string(KURA_REPORTS_DIR) + "/" + name;
}

}  // namespace platform::testing
