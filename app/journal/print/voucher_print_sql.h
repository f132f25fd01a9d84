#pragma once
// The voucher print's SQL: the journal with the account and sub-account
// names of both sides, by period or by number range.

namespace app::voucher_print_sql {

inline constexpr char kLines[] =
    "Select denpyou1.*, Lk.科目名 Lkamoku, Rk.科目名 Rkamoku, LH.補助科目名 LHkamoku, RH.補助科目名 RHkamoku, "
    "Lk.flgD LflgD, Rk.flgD RflgD from denpyou1 Left Join kamoku As LK On denpyou1.Lcode=LK.code Left Join kamoku As "
    "RK On denpyou1.Rcode=RK.code Left Join hojokamoku As LH On denpyou1.Lcode=LH.kamoku_CD and "
    "denpyou1.LHcode=LH.hojo_CD Left Join hojokamoku As RH On denpyou1.Rcode=RH.kamoku_CD and "
    "denpyou1.RHcode=RH.hojo_CD";
inline constexpr char kByDate[] =
    " where denpyou1.hizuke>=:PM1 and denpyou1.hizuke<=:PM2 Order By hizuke,SNo,sub_No";
inline constexpr char kByNumber[] = " where denpyou1.SNo>=:PM1 and denpyou1.SNo<=:PM2 Order By SNo,sub_No";

inline constexpr char kFundFlags[] = "Select code, FlgG From kamoku";

}  // namespace app::voucher_print_sql
