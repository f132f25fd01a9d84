#pragma once
// What the slip settings screen (調書作成) hands to the slip prints: the
// values of its controls under their own names, the voucher range, and the
// account text its second builder remembered. The settings screen owns one
// of these and fills it before it runs a print; the prints only read it.

#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;

struct TSlipRequest {
  // The chosen format: RadioGroup1's item index, 0 書式１ … 10 書式１１.
  int RadioGroup1 = 5;
  Cp932String Edit1;         // fiscal-year text ("2024年度")
  Cp932String Edit2, Edit3;  // first and last voucher number (SNo)
  Cp932String Edit4;         // receipt or payment method
  Cp932String Edit5;         // fund name (kept only)
  Cp932String Edit6;         // addressee
  // Titles over the seal boxes 1 to 8.
  Cp932String Edit7, Edit8, Edit9, Edit10, Edit11, Edit12, Edit13, Edit14;
  Cp932String Edit15, Edit16;  // first and last account code of the code range
  Cp932String Edit17;          // receipt wording of formats 1 and 11
  // Organisation and person names: department 1 (Edit18, Edit19),
  // departments 2 and 3 (Edit20, Edit21), department 4 (Edit22, Edit23).
  Cp932String Edit18, Edit19, Edit20, Edit21, Edit22, Edit23;
  Cp932String Memo1;                        // remarks of format 6
  bool CheckBox1 = false;                   // a diagonal in every seal box without a title
  bool CheckBox2 = false;                   // no name-and-seal line on the payment slips of formats 1 and 11
  bool CheckBox3 = false;                   // no receipt and invoice part (formats 2 and 5)
  int RadioGroup2 = 0;                      // 0 一行印刷, 1 複数行印刷 (formats 6 and 7)
  int RadioGroup3 = 0;                      // 0 摘要１＝相手先, 1 摘要１＝内容
  platform::TDateTime DateTimePicker1 = 0;  // issue date
  // The `kamokumei` of the last journal line whose slip account the chart
  // holds, remembered by the second builder (format 6's header).
  Cp932String LastSlipAccount;

  // Seal title n (1 to 8): Edit7 … Edit14.
  const Cp932String& SealTitle(int n) const;
};

}  // namespace app
