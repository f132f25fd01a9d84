#pragma once
// What the chart screen's prints select. The sub-account list keeps the
// sub-account's own account code, so a sub-account whose account is gone
// still prints under its code (with an empty name).

namespace app::chart_print_sql {

inline constexpr char kAccounts[] = "Select * From kamoku Order By code";
inline constexpr char kFundLines[] = "Select * From kamoku2 Order By SNo";
inline constexpr char kSubAccounts[] =
    "Select hojokamoku.kamoku_CD as code, kamoku.科目名, hojokamoku.hojo_CD, hojokamoku.補助科目名"
    " From hojokamoku Left Join kamoku On kamoku.code = hojokamoku.kamoku_CD"
    " Order By hojokamoku.kamoku_CD, hojokamoku.hojo_CD";
inline constexpr char kCheckList[] = "Select * from WTBL Order By Code";

}  // namespace app::chart_print_sql
