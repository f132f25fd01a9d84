#pragma once
// The borrowings schedule's SQL: the name of the lasting table of the data
// folder, the sub-accounts of one account and the lenders that left the
// sub-account master.

namespace app {

inline constexpr char kBorrowingTable[] = "kariiremeisai";

inline constexpr char kBorrowingAccountsFilter[] = "flgH=210 or flgH=220 or flgH=221";

inline constexpr char kBorrowingSubAccountsSql[] =
    "Select * From hojokamoku"
    " where kamoku_CD=:PM1";

// The rows of lenders no longer in the data folder's sub-account master;
// account rows ("999") never.
inline constexpr char kVanishedLendersSql[] =
    "Select * From kariiremeisai"
    " where hojo_CD<>'999' and (kamoku_CD+hojo_CD not In (Select kamoku_CD+hojo_CD from hojokamoku))";

}  // namespace app
