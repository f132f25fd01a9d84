#pragma once
// The statements screen's and print's statements and filters, as fixed
// texts (UTF-8; converted to CP932 where they are set).

namespace app::statements_sql {

// The screen's grids.
inline constexpr const char* kBalanceSheet = "Select * from kamoku where FlgB=1 Order By FlgC, code";
inline constexpr const char* kActivity = "Select * from kamoku where FlgB=2 Order By FlgC Desc, code";
inline constexpr const char* kFund = "Select * from kamoku2 where FlgB=2 Order By FlgC Desc, SNo";
inline constexpr const char* kPersonnelTable = "kamoku2";
inline constexpr const char* kPersonnelFilter = "FlgG>=500 and FlgG<=510";

// "しない" of 「０円科目の表示」.
inline constexpr const char* kBalanceSheetNonZero = "[残高合計]<>0 or [期首繰越]<>0";
inline constexpr const char* kStatementNonZero = "[残高合計]<>0 or [予算]<>0";

// Print A's datasets: the balance sheet (the work chart or the direct
// method's WTBL, in the order of WTBL's FlgCBcode index), the activity and
// fund statements and the personnel breakdown.
inline constexpr const char* kPrintBalanceSheetView = "Select * From kamoku Order By FlgC, FlgB, code";
inline constexpr const char* kPrintBalanceSheetDirect = "Select * From WTBL Order By FlgC, FlgB, code";
inline constexpr const char* kPrintActivity = "Select * From kamoku where FlgB=2 Order By FlgC Desc, code";
inline constexpr const char* kPrintFund = "Select * From kamoku2 where FlgB=2 Order By FlgC Desc, SNo";
inline constexpr const char* kPrintPersonnel =
    "Select * From kamoku2 where (FlgG>=500) and (FlgG<=510) Order By FlgC Desc, SNo";
inline constexpr const char* kBalanceSheetPrefix = "(FlgB=1) and ";

// Prints B and C.
inline constexpr const char* kPrintBSheet = "Select * From kamoku where (kamoku.FlgB=1) Order By FlgC , code ";
inline constexpr const char* kPrintBActivity = "Select * From kamoku where (kamoku.FlgB=2) Order By FlgC Desc , code ";
inline constexpr const char* kPrintCSheet = "Select * From kamoku where (kamoku.FlgB=1) Order By FlgC , Code ";
inline constexpr const char* kPrintCActivity = "Select * From kamoku where (kamoku.FlgB=2) Order By FlgC DESC , Code ";
inline constexpr const char* kSubAccounts = "Select * From hojokamoku where kamoku_CD = :code Order By hojo_CD";
inline constexpr const char* kDescriptions = "Select * From WTBL7 where Code = :Code Order By Code";

}  // namespace app::statements_sql
