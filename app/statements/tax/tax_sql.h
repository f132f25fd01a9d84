#pragma once
// The consumption-tax screens' SQL over the work folder ("WWW").

namespace app::tax_sql {

// The work journal's lines of a department in the period, both bounds
// included, with their accounts through two joins on the work chart.
inline constexpr char kJournalSides[] =
    "Select denpyou1.SNo, denpyou1.Sub_No, denpyou1.hizuke, denpyou1.Lcode, denpyou1.Rcode,"
    " denpyou1.Lkingaku, denpyou1.Rkingaku, denpyou1.LflgS, denpyou1.RflgS,"
    " K1.FlgC as LC, K2.FlgC as RC, K1.科目名 as Lkamoku, K2.科目名 as Rkamoku,"
    " K1.FlgF as LF, K2.FlgF as RF, denpyou1.tekiyou1, denpyou1.tekiyou2 From denpyou1"
    " Left join kamoku As K1 On denpyou1.Lcode=k1.code"
    " Left join kamoku As K2 On denpyou1.Rcode=k2.code"
    " where FlgT>0 and denpyou1.hizuke>= :PM1 and denpyou1.hizuke<= :PM2";

// The result screen's datasets.
inline constexpr char kIncomeAccounts[] = "Select * From WTBL9a where FlgC=1 and FlgF is not null Order By code";
inline constexpr char kSpendingAccounts[] = "Select * From WTBL9a where FlgC=0 and FlgF is not null Order By code";
inline constexpr char kSidesByClass[] = "Select * From WTBL9b Order By code,DenpyoNo";
inline constexpr char kTaxableEntries[] = "Select * From WTBL9 Order By code,hizuke";
// The simplified method's lists.
inline constexpr char kSimpleAccounts[] = "Select * From WTBL9 Order By code";
inline constexpr char kSimpleSides[] = "Select * From WTBL9B Order By code, hizuke";

}  // namespace app::tax_sql
