#include "app/shell/menu_stand_ins.h"

namespace app {

const std::vector<const char*> kMenuStandInNames = {
    // The journal entry.
    "TInput3", "Tinput4", "TLink", "TLinkD",
    // The ledgers and summaries.
    "Tmotocyou", "Tmotocyou2", "Tshisanhyou1",
    // The trial balance's side screens.
    "Tshisanhyou2", "Tshisanhyou3", "Tshisanhyou_CHK",
    // The statements and the tax.
    "Tsyohizei", "Tsyohizei2",
    // The master data.
    "Thead", "Tkurikoshi", "Tyosan", "TyosanPForm", "TyosanPForm2", "Tkamoku", "Tanbunsette", "TBumonM",
    // The department breakdown's dialog, the new fiscal year and the backup.
    "Tkikan3C", "TShinnendo", "TdataBackUpB",
    // The voucher tools window's CSV, replacement, load and department change.
    "TCSV_Out", "TCSV_denpyo", "TdenpyoReNo", "Tdenpyo_Load", "Tdenpyo_Bhenkou"};

}  // namespace app
