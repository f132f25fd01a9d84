#pragma once
// The borrowings schedule's SQL: the lasting table of the data folder, the
// sub-accounts of one account and the lenders that left the sub-account
// master.

namespace app {

inline constexpr char kBorrowingTable[] = "kariiremeisai";

// `%s` is the table's name: the current table or a new one to move an older
// layout into.
inline constexpr char kCreateBorrowingTableFormat[] =
    "Create Table \"%s\""
    " (kamoku_CD Char(5),"
    "  hojo_CD Char(5),"
    "  kubun Integer,"
    "  kubunmei Char(40),"
    "  FlgA Integer,"
    "  FlgB Integer,"
    "  FlgC Integer,"
    "  FlgD Integer,"
    "  FlgE Integer,"
    "  FlgF Integer,"
    "  FlgG Integer,"
    "  FlgH Integer,"
    "  kamoku Char(40),"
    "  kisyukin Money,"
    "  Lkin Money,"
    "  Lkin2 Money,"
    "  Rkin Money,"
    "  Rkin2 Money,"
    "  zankin Money,"
    "  ruikei Money,"
    "  saikin Money,"
    "  tekiyou1 Char(20),"
    "  tekiyou2 Char(30),"
    "  tekiyou3 Char(100),"
    "  ruikeikubun Integer,"
    "  Primary key(kamoku_CD, hojo_CD)"
    "  )";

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
