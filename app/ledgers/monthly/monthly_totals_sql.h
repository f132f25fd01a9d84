#pragma once
// The monthly totals' statements: the screen's three grids and the print's
// query, by statement, and the row filters. Fixed texts only: nothing typed
// reaches them.

namespace app::monthly_totals_sql {

// The grids of the three tabs (the activity and fund tabs list the credit
// or receipt side first).
inline constexpr char kQuery1[] = "Select * from tukibetu where FlgB=1 Order By FlgC, code";
inline constexpr char kQuery2[] = "Select * from tukibetu where FlgB=2 Order By FlgC Desc , code";
inline constexpr char kQuery3[] = "Select * from tukibetu2 Order By FlgC Desc , SNo";
// The sibling product that lists both in key order.
inline constexpr char kKeyOrderProduct[] = "vesW8K3";
inline constexpr char kQuery2KeyOrder[] = "Select * from tukibetu where FlgB=2 Order By code";
inline constexpr char kQuery3KeyOrder[] = "Select * from tukibetu2 Order By SNo";

// "０円科目の表示" しない: a row shows when its months add up to an amount,
// or when it is a computed line.
inline constexpr char kShownRows[] = "M15 is Not null or FlgA=9";

// The print's query by statement.
inline constexpr char kPrintBalanceSheet[] = "Select * From tukibetu  where FlgB=1 Order By FlgC, code";
inline constexpr char kPrintActivity[] = "Select * From tukibetu where FlgB=2 Order By FlgC Desc , code";
inline constexpr char kPrintFunds[] = "Select * From tukibetu2 Order By FlgC Desc , SNo";
// Under the sibling products below, statements 1 and 2 in key order.
inline constexpr const char* kPrintKeyOrderProducts[] = {"vesW8K3", "vesT8K4", "vesT8K5"};
inline constexpr char kPrintActivityKeyOrder[] = "Select * from tukibetu where FlgB=2 Order By code";
inline constexpr char kPrintFundsKeyOrder[] = "Select * from tukibetu2 Order By SNo";

}  // namespace app::monthly_totals_sql
