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

// The sub-accounts of account `code` together: the voucher lines that carry
// a sub-account code with the account, and the sub-accounts' opening
// balances. Turning the account's 補助 off would leave them naming
// sub-accounts the account no longer has.
std::vector<TChartUse> SubAccountsUses(const platform::Cp932String& code);

// What names an account besides the books, left pointing at nothing when it
// is deleted: the fund lines of its code (their names, in `SNo` order), the
// rows of the link tables that map a product's account onto it and the
// lines of the voucher templates (work folder).
struct TAccountTies {
  std::vector<platform::Cp932String> FundLines;
  long long LinkRows = 0;
  long long TemplateLines = 0;
  bool Empty() const { return FundLines.empty() && LinkRows == 0 && TemplateLines == 0; }
};
TAccountTies AccountTies(const platform::Cp932String& code);
// A fund line's: the rows of the fund link tables that map onto its `SNo`.
TAccountTies FundLineTies(int sno);
// "次のものはこの科目を指したまま残ります。" and a line for each; empty when
// nothing does.
platform::Cp932String TiesText(const TAccountTies& ties);

// The refusal: "「name」は次の部門で使われていますので、削除できません。" and a
// line per use with the department's name (`dept_names` by code, as
// ReadDepartmentNames gives them).
platform::Cp932String InUseMessage(const platform::Cp932String& name, const std::vector<TChartUse>& uses,
                                   const std::vector<platform::Cp932String>& dept_names);

// The same lines after another lead ("「普通預金」の補助科目は…").
platform::Cp932String InUseMessageLed(const platform::Cp932String& lead, const std::vector<TChartUse>& uses,
                                      const std::vector<platform::Cp932String>& dept_names);

// Shows the refusal for `uses` (a warning box, OK).
void ShowChartRowInUse(const platform::Cp932String& name, const std::vector<TChartUse>& uses);
// Shows `lead` and the uses (a warning box, OK).
void ShowInUse(const platform::Cp932String& lead, const std::vector<TChartUse>& uses);

// Deletes nothing that is used: with `uses`, shows the refusal and answers
// false; without, asks and answers the user's Yes; `left_behind` (TiesText)
// follows the question. (A template chart has no books: its callers pass no
// uses.)
bool MayDeleteChartRow(const platform::Cp932String& name, const std::vector<TChartUse>& uses,
                       const platform::Cp932String& left_behind = {});

}  // namespace app
