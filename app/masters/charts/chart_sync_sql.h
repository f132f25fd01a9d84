#pragma once
// The statements of the per-department chart sync. The NOT IN deletes are
// the ones the chart screen's close has always run; the usage count takes
// the sub-account as parameters.

namespace app::chart_sync_sql {

inline constexpr char kDeleteGoneAccounts[] = "Delete From Mkamoku where code Not In (Select code from kamoku) ";
inline constexpr char kDeleteGoneFundLines[] = "Delete From Mkamoku2 where SNo Not In (Select SNo from kamoku2) ";
inline constexpr char kDeleteUnmarkedSubAccounts[] =
    "Delete From hojokamoku where kamoku_CD Not In (Select code from hojokamoku , kamoku where kamoku_CD=code and FlgD=1)";
inline constexpr char kCountVoucherUses[] =
    "Select Count(*) As N From denpyou1 Where (Lcode=:PM1 and LHcode=:PM2) or (Rcode=:PM3 and RHcode=:PM4)";

}  // namespace app::chart_sync_sql
