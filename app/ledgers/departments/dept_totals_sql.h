#pragma once
// The department totals' and the breakdown print's statements over the
// breakdown tables, as the screens give them.

namespace app::dept_totals_sql {

inline constexpr char kBalanceSheet[] = "Select * From bumonbetu  where FlgB=1  Order By FlgC,code";
inline constexpr char kActivity[] = "Select * From bumonbetu  where FlgB=2  Order By FlgC Desc ,code";
inline constexpr char kFund[] = "Select * From bumonbetu2  where FlgB=2  Order By FlgC Desc ,SNo";
inline constexpr char kPersonnel[] = "Select * From bumonbetu2  where FlgG>=500 and FlgG<=510  Order By FlgC,SNo";

// The print options' sources (the personnel lines in descending side order).
inline constexpr char kPrintActivity[] = "Select * From bumonbetu  where FlgB=2  Order By FlgC DESC,code";
inline constexpr char kPrintFund[] = "Select * From bumonbetu2  where FlgB=2  Order By FlgC DESC,SNo";
inline constexpr char kPrintPersonnel[] =
    "Select * From bumonbetu2  where FlgG>=500 and FlgG<=510  Order By FlgC DESC,SNo";

inline constexpr char kEmptyPrintRows[] = "DELETE FROM wkBmn";
// The report's rows, filtered by level before each opening.
inline constexpr char kPrintRows[] = "Select * From wkBmn  Order By SNo";

}  // namespace app::dept_totals_sql
