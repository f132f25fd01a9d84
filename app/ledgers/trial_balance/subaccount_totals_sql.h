#pragma once
// The sub-account totals' statements (UTF-8; the model converts them to
// CP932). The codes travel as the parameters PM1 and PM2.

namespace app::subaccount_totals_sql {

// The chooser: "00000" (every account) first, then each account that has
// sub-accounts.
inline constexpr const char* kSelQry =
    "Select \"00000\" as kamoku_CD ,\"　　　（　す　べ　て　表　示　）　　　　\" as kamoku.\"科目名\" from hojokamoku"
    "  Left Join kamoku On hojokamoku.kamoku_CD=kamoku.code"
    "  union Select kamoku_CD , kamoku.\"科目名\" From hojokamoku"
    "  Left join kamoku On hojokamoku.kamoku_CD=kamoku.code"
    "  Order By kamoku_CD";
inline constexpr const char* kQuery1 =
    "Select * From hojokamoku"
    "  Left Join kamoku On hojokamoku.kamoku_CD=kamoku.code"
    "  Where kamoku_CD between :PM1 and :PM2"
    " Order By kamoku_CD , hojo_CD";
inline constexpr const char* kQuery2 =
    "Select Sum(前残高),Sum(借方),Sum(貸方),sum(残高),Sum(残高合計) From hojokamoku"
    "  Where kamoku_CD between :PM1 and :PM2";

}  // namespace app::subaccount_totals_sql
