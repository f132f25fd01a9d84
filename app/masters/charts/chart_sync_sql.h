#pragma once
// The statements of the per-department chart sync. The NOT IN delete is the
// one the chart screen's close has always run (the department rows without
// their master go by a keyed walk instead, which ends the same); one
// account's sub-accounts go by its code as a parameter.

namespace app::chart_sync_sql {

inline constexpr char kDeleteUnmarkedSubAccounts[] =
    "Delete From hojokamoku where kamoku_CD Not In (Select code from hojokamoku , kamoku where kamoku_CD=code and FlgD=1)";
inline constexpr char kDeleteAccountsSubAccounts[] = "Delete From hojokamoku Where kamoku_CD = :PM1";

}  // namespace app::chart_sync_sql
