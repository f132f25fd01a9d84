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

// Book A with basic funds (the first fund's opening moved from 30100 to
// 31010, under the level-3 line 31000 基本金):
//   fixed assets (`FlgG` 800): 11100 建物 (+1,000,000, −200,000),
//     11200 機器備品 (no lines), 11300 図書 (+80,000);
//   31010 第１号基本金 (`FlgG` 801, opening 2,500,000; sub-accounts 100
//     組入済 3,000,000, 150, 200 未組入 −500,000, 999), 31020 第２号基本金
//     (802, 500,000), 31025 第２号基本金（特定） (802, 40,000), 31030
//     第３号基本金 (803, 1,000,000), 31040 第４号基本金 (804, 700,000;
//     sub-accounts 100 800,000 and 200 −100,000), 61040 (no lines);
//   79510 第１号基本金組入額 with the sub-accounts 001, 100, 999 and the
//     items 101 校舎増築, 102 図書購入, 103 未使用 (no lines);
//   the lines of the period:
//     04-20 11100 / 10120 1,000,000; 05-20 10120 / 11100 200,000;
//     06-01 11300 / 10120 80,000;
//     04-30 79510-101 / 31010-100 400,000 "校舎増築" (remark "第1期");
//     05-31 79510-101 / 31010-150 100,000; 06-10 79510-102 / 31010-100 80,000;
//     06-20 79510-101 / 31010-999 −30,000; 06-21 79510-101 / 31010-999 20,000;
//     06-25 79510-999 / 31010-100 60,000 (a carry-over incorporation);
//     05-01 79510 / 31020 300,000; 06-05 31020 / 10120 50,000;
//     05-02 10120 / 31030 200,000; 06-06 31030 / 10120 100,000;
//     05-03 79510 / 31040-100 70,000;
//   and 07-05 79510-101 / 31010-100 999 after the period.
TBook BasicFundBook();
// The remarks (`tekiyou2`) of the basic-fund book's lines, written into the
// data folder's journal (the fixture writes none).
void WriteBasicFundRemarks();

// A line of the journal of department 1; amounts on both sides.
TBookLine ScheduleLine(int sno, const char* date, const char* debit, const char* debit_sub, const char* credit,
                       const char* credit_sub, Yen amount, const char* description = "");

// Every row of `table` of `database` ("AAA", "WWW") in its key order: the
// fields' texts joined by "|" (an empty field empty, money in whole yen),
// UTF-8.
std::vector<std::string> TableRows(const std::string& database, const std::string& table,
                                   const std::vector<std::string>& fields);

}  // namespace app::testing
