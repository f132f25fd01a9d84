#pragma once
// The cash book's statements. Every code, date and department is a
// parameter, so that a quote in a code read from a chart file or a link
// import cannot change what a statement does. The sums quote the totals'
// statements with their parameters :PM1 to :PM5.

namespace app::cash_book_sql {

// The journal lines of one department that touch the cash account in the
// period, in key order.
inline constexpr char kLoadLines[] =
    "Select SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, FlgT "
    "From denpyou1 Where FlgT=:FlgT and (Lcode=:Code1 or Rcode=:Code2) and hizuke>=:Start and hizuke<=:End "
    "Order By SNo, Sub_No";

// A correction: the tax classes and the marks of the stored line stay.
inline constexpr char kUpdateLine[] =
    "Update denpyou1 Set hizuke=:hizuke, Lcode=:Lcode, LHcode=:LHcode, Rcode=:Rcode, RHcode=:RHcode, "
    "Lkingaku=:Lkingaku, Rkingaku=:Rkingaku, tekiyou1=:tekiyou1, tekiyou2=:tekiyou2 "
    "Where SNo=:SNo and Sub_No=:Sub_No and FlgT=:FlgT";
inline constexpr char kInsertLine[] =
    "Insert Into denpyou1 (SNo, Sub_No, hizuke, Lcode, LHcode, Rcode, RHcode, Lkingaku, Rkingaku, tekiyou1, "
    "tekiyou2, FlgT) Values (:SNo, :Sub_No, :hizuke, :Lcode, :LHcode, :Rcode, :RHcode, :Lkingaku, :Rkingaku, "
    ":tekiyou1, :tekiyou2, :FlgT)";
inline constexpr char kDeleteLine[] = "Delete From denpyou1 Where SNo=:SNo and Sub_No=:Sub_No and FlgT=:FlgT";

// The work table the print reads (work folder).
inline constexpr char kEmptyWorkTable[] = "Delete From InputMoto";
inline constexpr char kStoreWorkRow[] =
    "Insert Into InputMoto (SNo, Sub_No, hizuke, ACode, AHCode, BCode, BHcode, Okingaku, Ikingaku, tekiyou1, "
    "tekiyou2, FlgT) Values (:SNo, :Sub_No, :hizuke, :ACode, :AHCode, :BCode, :BHcode, :Okingaku, :Ikingaku, "
    ":tekiyou1, :tekiyou2, :FlgT)";

// The lines of one voucher, every department.
inline constexpr char kVoucherLines[] = "Select Sub_No, hizuke From denpyou1 Where SNo=:PM1 Order By Sub_No";

// The lists of the header and the names of the grid.
inline constexpr char kDepartments[] = "Select code, Bumonmei, F1 From BUMON Order By code";
inline constexpr char kAccounts[] = "Select code, 科目名, FlgC, FlgD, FlgG, A00 From kamoku Order By code";
inline constexpr char kSubAccounts[] = "Select kamoku_CD, hojo_CD, 補助科目名 From hojokamoku Order By kamoku_CD, hojo_CD";

// The totals.
inline constexpr char kOpening[] = "Select \"期首繰越\" From Mkamoku  Where code=:PM1 and B_ID=:PM2 ";
inline constexpr char kSubOpening[] =
    "Select \"期首繰越\" From Mhojokamoku  Where kamoku_CD=:PM1 and hojo_CD=:PM3 and B_ID=:PM2 ";
inline constexpr char kDebits[] =
    "Select Sum(Lkingaku) As KLkei From denpyou1  Where Lcode=:PM1 and hizuke>=:PM2 and hizuke<=:PM3 and "
    "FlgT=:PM4 ";
inline constexpr char kSubDebits[] =
    "Select Sum(Lkingaku) As KLkei From denpyou1  Where Lcode=:PM1 and hizuke>=:PM2 and hizuke<=:PM3 and "
    "FlgT=:PM4 and LHcode=:PM5";
inline constexpr char kCredits[] =
    "Select Sum(Rkingaku) As KRkei From denpyou1  Where Rcode=:PM1 and hizuke>=:PM2 and hizuke<=:PM3 and "
    "FlgT=:PM4 ";
inline constexpr char kSubCredits[] =
    "Select Sum(Rkingaku) As KRkei From denpyou1  Where Rcode=:PM1 and hizuke>=:PM2 and hizuke<=:PM3 and "
    "FlgT=:PM4 and RHcode=:PM5";

}  // namespace app::cash_book_sql
