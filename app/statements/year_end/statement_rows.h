#pragma once
// What the four printed statements show per row: the printed name, the
// amounts, the section, and the marks (parentheses, strike-through, double
// height), decided from one row of the work charts as it stands; and the
// row filter the print options make, from fixed fragments only. No tables
// are touched here (statement_tables.h rewrites and reads them).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/cp932.h"

namespace app {

using StatementYen = std::int64_t;

// The statements of the print options, in their order.
enum TStatementKind { kStatementBalanceSheet = 0, kStatementActivity = 1, kStatementFund = 2, kStatementPersonnel = 3 };

// One row of the work `kamoku` or `kamoku2` as the rules read it; an empty
// field is nullopt.
struct TStatementSource {
  platform::Cp932String code;
  platform::Cp932String name;  // 科目名
  std::optional<int> FlgA, FlgC, FlgG, FlgH;
  std::optional<StatementYen> budget;          // 予算
  std::optional<StatementYen> initial_budget;  // 当初予算
  std::optional<StatementYen> settled;         // 残高合計
  std::optional<StatementYen> previous;        // 前残高
  std::optional<StatementYen> difference;      // 差異
};

// The reserve-transfer amounts (予備費振替) of the activity (PL) and fund
// (CF) statements; nullopt when no account carries the mark.
struct TReserveTransfers {
  std::optional<double> PL, CF;
};

// What a row prints. Amounts: kinA to kinC of the balance sheet, kin1 to
// kin4 of the others (kin[0] … kin[3]); the personnel breakdown prints
// kin[0]. Section: FlgX of the balance sheet (0 when the code lies in no
// section), FlgC of the others.
struct TStatementLine {
  bool printed = true;
  platform::Cp932String name;
  std::array<std::optional<StatementYen>, 4> kin{};
  std::array<bool, 3> parentheses{};
  bool strike_settled = false;     // Shape3, over the settled cell
  bool strike_difference = false;  // Shape4, over the difference cell
  bool double_height = false;      // the reserve row
  int section = 0;
};

// The sign word of an excess line for (s, x) and the amounts it prints.
struct TSignWord {
  std::string word;  // UTF-8: "収入", "支出" or "収入（支出）"
  StatementYen s = 0, x = 0;
};
TSignWord StatementSignWord(StatementYen s, StatementYen x);

// Section of a balance-sheet row by its code (and FlgA 5 with FlgC 1: 5).
int BalanceSheetSection(const TStatementSource& row);
// The heading over a section (UTF-8); empty for 5 and rows outside.
std::string StatementSectionHeading(int statement, int section);

// The row's decisions for the statement; `parentheses_option` is 集計科目の（　）
// (0 付ける, 1 付けない).
TStatementLine StatementLineFor(int statement, const TStatementSource& row, int parentheses_option,
                                const TReserveTransfers& reserve);

// The personnel breakdown's total line "計" ("%15.0n "), from the FlgG 500
// row's 残高合計.
platform::Cp932String PersonnelTotalText(StatementYen amount);

// The row filter of the print options: zero accounts (0 printed, 1 not),
// zero large accounts (0 printed, 1 not), the statement and the range (0
// すべて … 3 大科目のみ). The balance sheet's dataset puts "(FlgB=1) and " in
// front.
std::string BuildRowFilter(int zero_accounts, int zero_large_accounts, int statement, int range);

}  // namespace app
