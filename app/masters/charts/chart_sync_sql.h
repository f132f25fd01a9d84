#pragma once
// The statements of the per-department chart sync. The NOT IN delete is the
// one the chart screen's close has always run (the department rows without
// their master go by a keyed walk instead, which ends the same); the usage
// count takes the sub-account as parameters.

namespace app::chart_sync_sql {

inline constexpr char kDeleteUnmarkedSubAccounts[] =
    "Delete From hojokamoku where kamoku_CD Not In (Select code from hojokamoku , kamoku where kamoku_CD=code and FlgD=1)";
inline constexpr char kCountVoucherUses[] =
    "Select Count(*) As N From denpyou1 Where (Lcode=:PM1 and LHcode=:PM2) or (Rcode=:PM3 and RHcode=:PM4)";

}  // namespace app::chart_sync_sql
