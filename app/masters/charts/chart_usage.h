#pragma once
// What the books hold of an account, a fund line or a sub-account before the
// chart screen deletes it: the voucher lines that name it and the opening
// balances and budgets the departments keep for it. A row something uses is
// not deleted (the trial balance would lose it); the message names what uses
// it. Everything is read from the data folder ("AAA").

#include <string>
#include <vector>

#include "app/core/amount_text.h"
#include "platform/os/cp932.h"

namespace app {

// One department's share: voucher lines whose `FlgT` is the department
// (0: apportioned vouchers), and the department's chart row (`B_ID`).
struct TChartUse {
  int Dept = 0;
  long long VoucherLines = 0;
  Yen Opening = 0;      // 期首繰越
  bool Budget = false;  // a budget or a correction not 0
  friend bool operator==(const TChartUse&, const TChartUse&) = default;
};

// The departments that use it, in department order; empty when nothing does.
std::vector<TChartUse> AccountUses(const platform::Cp932String& code);
// A fund line: its own rows of the departments' fund charts, and the voucher
// lines of the account code it reports.
std::vector<TChartUse> FundLineUses(int sno, const platform::Cp932String& code);
std::vector<TChartUse> SubAccountUses(const platform::Cp932String& account, const platform::Cp932String& sub);

// The refusal: "「name」は次の部門で使われていますので、削除できません。" and a
// line per use with the department's name (`dept_names` by code, as
// ReadDepartmentNames gives them).
platform::Cp932String InUseMessage(const platform::Cp932String& name, const std::vector<TChartUse>& uses,
                                   const std::vector<platform::Cp932String>& dept_names);

// Shows the refusal for `uses` (a warning box, OK).
void ShowChartRowInUse(const platform::Cp932String& name, const std::vector<TChartUse>& uses);

// Deletes nothing that is used: with `uses`, shows the refusal and answers
// false; without, asks and answers the user's Yes. (A template chart has no
// books: its callers pass no uses.)
bool MayDeleteChartRow(const platform::Cp932String& name, const std::vector<TChartUse>& uses);

}  // namespace app
