#pragma once
// The voucher screen's statements. The voucher list takes the department as
// a parameter; the reader joins the names of both sides, the department and
// the accounts' flags to the lines of one voucher.

namespace app::entry_sql {

// The lines of voucher :SNo with the names and flags the screen shows (UTF-8;
// the engine takes CP932).
inline constexpr char kVoucherReader[] =
    "Select D.SNo, D.Sub_No, D.hizuke, D.Lcode, D.Rcode, D.LHcode, D.RHcode, D.Lkingaku, D.Rkingaku, "
    "D.tekiyou1, D.tekiyou2, D.LflgS, D.RflgS, D.FlgT, D.FlgU, D.FlgV, D.FlgW, "
    "K1.科目名 As Lkamokumei, K2.科目名 As Rkamokumei, "
    "H1.補助科目名 As LHkamokumei, H2.補助科目名 As RHkamokumei, "
    "B.code As BumonCD, B.Bumonmei, "
    "K1.FlgD As LflgD, K2.FlgD As RflgD, K1.FlgF As LflgF, K2.FlgF As RflgF "
    "From denpyou1 D "
    "Left Join kamoku K1 On K1.code = D.Lcode "
    "Left Join kamoku K2 On K2.code = D.Rcode "
    "Left Join hojokamoku H1 On H1.kamoku_CD = D.Lcode And H1.hojo_CD = D.LHcode "
    "Left Join hojokamoku H2 On H2.kamoku_CD = D.Rcode And H2.hojo_CD = D.RHcode "
    "Left Join BUMON B On B.code = D.FlgT "
    "Where D.SNo = :SNo Order By D.Sub_No";

// The department's own sub-account name, from the work folder.
inline constexpr char kWorkSubAccountName[] =
    "Select 補助科目名 From hojokamoku Where kamoku_CD = :code And hojo_CD = :sub";

// The accounts' display marks for one department: the column is chosen from
// the fixed names B00 to B20, never from typed text.
inline constexpr char kDisplayMarksHead[] = "Select code, ";
inline constexpr char kDisplayMarksTail[] = " As Mark From kamoku";

// The write: the voucher's old lines go before its new lines are inserted.
inline constexpr char kDeleteVoucher[] = "Delete From denpyou1 where SNo= :PM1";
// The highest voucher number, over the journal or one department's
// vouchers, read inside the write's transaction for a new voucher's number.
inline constexpr char kLastVoucher[] = "Select Max(SNo) As LastNo From denpyou1";
inline constexpr char kDeptLastVoucher[] = "Select Max(SNo) As LastNo From denpyou1 Where FlgT=:FlgT";
// Whether any line holds voucher number :SNo already.
inline constexpr char kVoucherTaken[] = "Select SNo From denpyou1 Where SNo=:SNo";
// The vouchers numbered above the list's last, over the journal or one
// department's vouchers: what a write adds to the list it holds.
inline constexpr char kVouchersAbove[] = "Select SNo From denpyou1 Where SNo>:SNo Order By SNo";
inline constexpr char kDeptVouchersAbove[] = "Select SNo From denpyou1 Where SNo>:SNo and FlgT=:FlgT Order By SNo";

}  // namespace app::entry_sql
