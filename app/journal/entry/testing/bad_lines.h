#pragma once
// The one table of lines that every writer of the journal refuses, each with
// the cause the books' rules name. Each writer's test runs the whole table
// through its own way in (typed, a file, another folder, a product link)
// and expects the refusal with its cause; a writer that has no field for a
// case says so in its test, so that a new case is met by every writer.
//
// Each bad line is a change of one good line of the shared chart:
// 50210 消耗品費 / 10110 現金, 1,000 yen, on 2024-05-01 of a year that starts
// on 2024-04-01 (sub-accounts 001 and 002 under 10120 普通預金).

#include <vector>

#include "app/journal/entry/voucher_line.h"

namespace app::testing {

enum class TBadLineKind {
  TotalAccount,       // the debit on a middle total (50200 教育研究経費, FlgA 1)
  BeforeFiscalStart,  // dated 2024-03-31
  UnknownAccount,     // the debit on 99999
  UnknownSubAccount,  // the debit on 10120 with sub-account 999
  NoTaxClass,         // the debit's tax class 15
  Unbalanced,         // the credit 999 against the debit 1,000
};

struct TBadLine {
  TBadLineKind Kind;
  const char* Name;
  int Column;         // the field at fault as the journal numbers it (kJournalFieldNames)
  const char* Value;  // the value at fault as the rules quote it
  const char* Cause;  // the rules' cause
};

const std::vector<TBadLine>& BadLines();

// The good line's parts, for the writers that take them one by one.
inline constexpr char kGoodDebit[] = "50210";
inline constexpr char kGoodCredit[] = "10110";
inline constexpr Yen kGoodAmount = 1000;

// The good line of voucher `sno` and department `dept`, changed as `bad`
// says.
VoucherLine BadVoucherLine(const TBadLine& bad, int sno, int dept);

}  // namespace app::testing
