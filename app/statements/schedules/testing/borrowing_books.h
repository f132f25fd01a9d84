#pragma once
// The books the schedule tests share: Book A's chart with borrowing
// accounts and lenders, and a reader of a table's rows as text.

#include <string>
#include <vector>

#include "app/testing/books.h"

namespace app::testing {

// Book A with borrowings: 長期借入金 21000 (`FlgH` 210) with the lenders
// 101 Ａ公庫 (opening 1,200,000) and 201 Ｂ銀行 (800,000); 短期借入金 22000
// (`FlgH` 220) with 301 Ｃ商事 (no amounts); 一年以内返済 22010 (`FlgH`
// 221, the transfer account, opening 300,000), and in the period:
//   04-15 普通預金 / 21000-201 500,000 (a new loan)
//   05-10 21000-101 / 普通預金 100,000 (a repayment)
//   05-31 21000-201 / 22010 200,000 (a transfer to short-term)
//   06-10 22010 / 普通預金 50,000 (a short-term repayment)
//   06-15 普通預金 / 21000 without lender 70,000
//   06-30 21000-101 / 普通預金 9,000, an adjusting voucher
//   07-05 21000-101 / 普通預金 30,000, after the period
TBook BorrowingBook();

// A line of the journal of department 1; amounts on both sides.
TBookLine ScheduleLine(int sno, const char* date, const char* debit, const char* debit_sub, const char* credit,
                       const char* credit_sub, Yen amount, const char* description = "");

// Every row of `table` of `database` ("AAA", "WWW") in its key order: the
// fields' texts joined by "|" (an empty field empty, money in whole yen),
// UTF-8.
std::vector<std::string> TableRows(const std::string& database, const std::string& table,
                                   const std::vector<std::string>& fields);

}  // namespace app::testing
