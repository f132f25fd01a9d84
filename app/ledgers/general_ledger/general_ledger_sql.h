#pragma once
// The general ledger's statements over the work folder (UTF-8). The journal
// is read once per build: every line of the period, or those of one account
// or sub-account; the period and the codes travel as parameters.

namespace app::general_ledger_sql {

#define KURA_LEDGER_LINE_COLUMNS                                                                       \
  "Select SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, " \
  "LflgS, RflgS, FlgU, FlgV From denpyou1 "
#define KURA_LEDGER_LINE_ORDER " Order By hizuke, SNo, Sub_No"

inline constexpr const char* kPeriodLines =
    KURA_LEDGER_LINE_COLUMNS "Where hizuke >= :KS and hizuke <= :KE" KURA_LEDGER_LINE_ORDER;
inline constexpr const char* kAccountLines = KURA_LEDGER_LINE_COLUMNS
    "Where (Lcode = :Code1 or Rcode = :Code2) and hizuke >= :KS and hizuke <= :KE" KURA_LEDGER_LINE_ORDER;
inline constexpr const char* kSubAccountLines = KURA_LEDGER_LINE_COLUMNS
    "Where ((Lcode = :Code1 and LHcode = :Hojo1) or (Rcode = :Code2 and RHcode = :Hojo2)) "
    "and hizuke >= :KS and hizuke <= :KE" KURA_LEDGER_LINE_ORDER;

#undef KURA_LEDGER_LINE_COLUMNS
#undef KURA_LEDGER_LINE_ORDER

}  // namespace app::general_ledger_sql
