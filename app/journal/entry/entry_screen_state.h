#pragma once
// What the voucher screen keeps for the whole run of the program, beyond one
// showing: the voucher's department and date as last chosen, whether the
// next showing runs the full set-up, and the 20 lines between the journal
// and the grid (which the template dialog reads and writes as well).

#include <array>
#include <string>

#include "app/journal/entry/voucher_line.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

// One line of the voucher buffer: the amounts, classes and department as
// text (empty when absent), the names as shown.
struct TDenpyou3 {
  int SNo = 0;
  int Sub_No = 0;
  platform::TDateTime hizuke = 0;
  Cp932String Lcode, Rcode, LHcode, RHcode;
  Cp932String Lkingaku, Rkingaku;
  Cp932String Lkamoku, Rkamoku, LHkamoku, RHkamoku;
  Cp932String tekiyou1, tekiyou2;
  Cp932String Bumonmei;
  Cp932String LflgS, RflgS;
  Cp932String flgT;
  int flgU = 0, flgV = 0, flgW = 0;
  int LflgD = 0, RflgD = 0;
  Cp932String LflgF, RflgF;
  Cp932String LkubunS, RkubunS;  // the tax classes' names
};

// What the budget popup is asked to show (an account of a department), and
// the captions of its values as last shown, which the popup keeps while the
// program runs.
struct TBudgetPopupTarget {
  Cp932String TargetCode;
  int TargetDept = 0;
  std::array<std::string, 3> Captions{"予　　　算", "累　計　額", "予 算 差 異"};
};

struct TEntryScreenState {
  int EntrySetupFlag = 1;
  int VoucherDept = -1;
  Cp932String VoucherDeptText;
  Cp932String VoucherDeptName;
  // Year 0: no date yet, so a new voucher proposes today.
  unsigned short VoucherYear = 0, VoucherMonth = 0, VoucherDay = 0;
  std::array<TDenpyou3, kVoucherLineCount> VoucherBuffer{};
  // 予算差異等のポップアップ, and the account the popup shows next.
  bool BudgetPopupChecked = false;
  TBudgetPopupTarget BudgetPopup;
  // What 単票印刷 hands the voucher print dialog: one voucher, by number.
  bool SingleVoucherMode = false;
  int SingleVoucherNo = 0;
};

}  // namespace app
