#pragma once
// The fixture books the program's tests share: small books with figures
// worked out by hand, written through the engine into real data folders,
// and a generated year for the benchmarks. The chart is shared: levels 1 to
// 5 and 9, the balance-sheet difference line (chart `FlgE` 10), the lines
// carried from and to another year (19, 20), fund accounts (`FlgH` 10) and
// an account with sub-accounts; as in the template charts a level-4 total
// closes every section that another follows.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/totals/dept_shares.h"

namespace app {
class TDM;
}

namespace app::testing {

using Yen = std::int64_t;

// One account of the chart; texts UTF-8.
struct TBookAccount {
  std::string code;
  std::string name;
  int FlgA = 0;
  int FlgB = 0;
  int FlgC = 0;
  std::optional<int> FlgD{}, FlgE{}, FlgG{}, FlgH{};
  // The account's default consumption-tax class; the tax screens list only
  // accounts that have one.
  std::optional<int> FlgF{};
  // `A00` 100 marks an apportionable activity account; `A01` to `A20`.
  std::optional<int> A00{};
  TDeptPercentages percentages{};
};

struct TBookSubAccount {
  std::string account;
  std::string sub;
  std::string name;
};

struct TBookFundLine {
  int SNo = 0;
  std::string code;
  std::string name;
  int FlgA = 0;
  int FlgB = 0;
  int FlgC = 0;
  std::optional<int> FlgH{};
};

// One journal line; the date as "yyyy-mm-dd".
struct TBookLine {
  int SNo = 0;
  int Sub_No = 1;
  std::string date;
  std::string Lcode, Rcode;
  std::string LHcode, RHcode;
  Yen Lkingaku = 0;
  Yen Rkingaku = 0;
  std::string tekiyou1;
  int FlgT = 1;  // the department; 0 a common line
  int FlgU = 0;  // 1 a closing-adjustment voucher
  int FlgV = 0;  // 1 an unsettled voucher
  // The consumption-tax classes of the debit and credit sides (`LflgS`,
  // `RflgS`); empty: none.
  std::optional<int> LflgS{}, RflgS{};
};

struct TBook {
  std::string fiscal_start;  // "yyyy-mm-dd"
  // The departments besides 0, with their names; each gets the whole chart.
  std::map<int, std::string> departments;
  std::vector<TBookAccount> accounts;
  std::vector<TBookSubAccount> sub_accounts;
  std::vector<TBookFundLine> fund_lines;
  // Opening balances (`期首繰越`) and budgets (`予算`, also `当初予算`) by
  // account code, the same for every department's rows; sub-account
  // openings by (account, sub).
  std::map<std::string, Yen> openings;
  std::map<std::string, Yen> budgets;
  std::map<std::pair<std::string, std::string>, Yen> sub_openings;
  std::vector<TBookLine> lines;
  // `Head.PM3`, the tax method (0 standard, 1 simplified, 2 none); empty
  // leaves it unset.
  std::optional<int> tax_method;
};

// A line of department 1 with the same amount on both sides.
TBookLine BalancedLine(int sno, const char* date, const std::string& debit, const std::string& credit, Yen amount,
                       const char* description);

// The shared chart.
std::vector<TBookAccount> SharedChart();
// The account of `book` with `code`, for a test that changes its flags;
// throws when the chart has none.
TBookAccount& AccountOf(TBook& book, const std::string& code);

// Book A: one department, fiscal year 2024-04-01 to 2025-03-31, vouchers
// from April to July (one adjusting, one unsettled outside the period).
TBook BookA();
// Book A's fund statement: tuition receipts, staff and supplies payments,
// the carried funds "#1020" and "#0020", a total on each side.
std::vector<TBookFundLine> BookAFundLines();
// Book D: three departments with their own tuition and one common
// utilities line of 100,001 split 60/40 over departments 1 and 2.
TBook BookD();

// A book whose sums go beyond what an amount holds while each voucher fits:
// the income account 42200 and the bank accounts 12120 and 12130 (fund
// accounts), no total rows (so that no total line checks a sum on their
// behalf), the income's receipts line and the carried funds. `count`
// vouchers of `amount` yen, 42200 / 12120 and 42200 / 12130 in turn, one a
// day from 2024-04-10, voucher i of department i % `departments` + 1.
TBook BeyondTheLimitBook(int count, Yen amount, int departments = 1);

// The consumption-tax books: the shared chart with taxable income
// accounts, their default classes, and one department's vouchers whose
// sides carry classes. Under the standard method the base items are the
// signed class totals of the income side ((0) to (4): classes 0 to 4) and
// of the expenditure side ((5), (6): classes 1 and 2).
// T1: fiscal 2018 (8 %): (0) 400,000,000; (1) 21,600,000 (a sale and a
// refund); (2) 0; (3) 10,800,000; (4) 50,000,000; (5) 54,000,000;
// (6) 3,240,000; with a salary line of class 0 and sides without a class.
TBook BookT1();
// T2: T1 with (4) 10,000,000.
TBook BookT2();
// T3: fiscal 2021 (10 %): (0) 500,000; (1) 22,000,000; (5) 11,000,000.
TBook BookT3();
// S1: the simplified method, fiscal 2018 (8 %): income of business class 1
// 1,080,000 (a sale and a return) and of class 5 5,400,000, with
// non-taxable tuition (class 0).
TBook BookS1();

struct TBookSizes {
  int accounts = 300;
  int fund_lines = 80;
  int sub_accounts = 500;
  int departments = 20;
  int lines = 100000;
  int common_percent = 30;
};
// A small year over several departments with common lines: large enough that
// every department gets shares and every mode has vouchers, small for a test.
inline TBookSizes SeveralDepartmentsYear() {
  TBookSizes sizes;
  sizes.accounts = 60;
  sizes.fund_lines = 12;
  sizes.sub_accounts = 40;
  sizes.departments = 4;
  sizes.lines = 500;
  return sizes;
}
// A year of generated vouchers on a generated chart, the same for the same
// seed and sizes.
TBook GenerateBook(std::uint32_t seed, const TBookSizes& sizes);

// Writes `book` into the data folder of `dm` (tables made already): `Head`'s
// fiscal start, `BUMON`, the master charts, every department's chart rows
// (department 0 too) and the journal.
void WriteBook(TDM& dm, const TBook& book);
// Appends `lines` to the data folder's journal.
void WriteJournal(const std::vector<TBookLine>& lines);

}  // namespace app::testing
