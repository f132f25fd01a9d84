#pragma once
// The totals by description's statements (UTF-8); the account travels as
// the parameter Code.

namespace app::description_totals_sql {

inline constexpr const char* kQuery1 = "Select * From WTBL7 where Code = :Code Order By Code , tekiyoumei";
inline constexpr const char* kQuery2 =
    "Select Sum(kin0),  Sum(kinL),  Sum(kinR),  Sum(kin1) From WTBL7 where Code = :Code";

}  // namespace app::description_totals_sql
