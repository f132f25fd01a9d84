#pragma once
// The trial balance's statements and filters, as fixed texts (UTF-8; the
// model converts them to CP932).

namespace app::trial_balance_sql {

// The grids of the three tabs: balance sheet, activity statement, fund
// statement.
inline constexpr const char* kQuery1 = "Select * from kamoku where FlgB=1 Order By FlgC, code";
inline constexpr const char* kQuery2 = "Select * from kamoku where FlgB=2 Order By FlgC Desc , code";
inline constexpr const char* kQuery3 = "Select * from kamoku2 where FlgB=2 Order By FlgC Desc , SNo";

// The totals' tables and their filters.
inline constexpr const char* kTable1 = "kamoku";
inline constexpr const char* kTable2 = "kamoku";
inline constexpr const char* kTable3 = "kamoku2";
inline constexpr const char* kBalanceSheetFilter = "FlgB=1";
inline constexpr const char* kStatementFilter = "FlgB=2";

// "しない" of the zero-account choice: a balance-sheet account is hidden only
// without a balance now and before the period, an activity or fund line only
// without a balance and a budget.
inline constexpr const char* kBalanceSheetNonZero = "[残高合計]<>0 or [前残高]<>0";
inline constexpr const char* kStatementNonZero = "[残高合計]<>0 or [予算]<>0";

}  // namespace app::trial_balance_sql
