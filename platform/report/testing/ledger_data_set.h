#pragma once
// A ledger-like memory dataset for the report tests and benchmark: one row
// per voucher line, grouped by account, with the fields
//   code (string 5)    the account code, a new account every `rows_per_account` rows
//   科目名 (string 40)  the account name (the field's name is CP932, as in the books)
//   date (date)        2026-04-01 plus the row number of days, modulo a year
//   sno (integer)      the voucher number, 1, 2, ...
//   tekiyou (string 200) the description, Japanese text with the row number
//                      (or the one `descriptions` gives for the row)
//   debit, credit (currency): row i (from 1) has debit 1000 x i, except every
//                      third row, which has credit 500 x i and debit 0.

#include <map>
#include <memory>
#include <string>

#include "platform/data/testing/memory_data_set.h"

namespace platform::testing {

// `descriptions`: UTF-8 descriptions by row (from 1) in place of the usual one.
std::unique_ptr<TMemoryDataSet> MakeLedgerDataSet(int rows, int rows_per_account,
                                                  const std::map<int, std::string>& descriptions = {});

// The account code and name of the k-th account (from 0).
std::string LedgerAccountCode(int k);
std::string LedgerAccountName(int k);  // UTF-8
double LedgerDebit(int row);           // row from 1
double LedgerCredit(int row);

// The layout file reports/<name> of the source tree.
std::string ReportLayoutPath(const std::string& name);

}  // namespace platform::testing
