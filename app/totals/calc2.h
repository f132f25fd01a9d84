#pragma once
// The fund totals: the total columns of the selected department's work
// `kamoku2` (the lines of the fund receipts-and-payments statement) for a
// report period. A journal line counts only when it touches funds; each of
// its sides goes to the fund line of its account, to an adjustment pseudo
// line ("-1011", "-1020", "-0011", "-0012", "-0020") or, for the credit side
// of an account with `FlgH` 21 to 29, to the line with that `FlgH`; the fund
// accounts' own movements reach the carried-funds lines "#0020" and "#1020".
//
// It reads the account columns that TCalc1::CalcA left in the work `kamoku`,
// so it runs right after TCalc1::CalcA for the same department, period and
// voucher modes, and can take the lines that run counted instead of reading
// the work journal again. Sums are made in memory and each fund line is
// written once.

#include <string>
#include <vector>

#include "app/program/program.h"
#include "app/totals/account_pair_sums.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/variant.h"

namespace app {

// A side of a journal line whose fund line the chart lacks: booked nowhere,
// so that no unrelated line is touched, and listed for the caller to show.
struct TUnroutedAmount {
  int SNo = 0;
  int Sub_No = 0;
  bool credit = false;          // false the debit side
  std::string account;          // CP932, the side's account code
  std::string target;           // CP932, the line code sought (empty: sought by `FlgH`)
  int FlgH = 0;                 // the `FlgH` sought when `target` is empty
  platform::TCurrency amount = 0;
  friend bool operator==(const TUnroutedAmount&, const TUnroutedAmount&) = default;
};

class TCalc2 : public platform::TComponent {
 public:
  // The tables are made on the data module's session and work folder
  // ("WWW"), closed.
  explicit TCalc2(TDM& dm, platform::TComponent* owner = nullptr);
  ~TCalc2() override;

  // Fund totals from `counting_start` (the fiscal start) to `period_end`,
  // the period itself from `period_start`, under the same voucher modes as
  // the account totals. Engine errors end the run with the tables closed.
  void CalcA(platform::TDateTime counting_start, platform::TDateTime period_start, platform::TDateTime period_end,
             const TVoucherModes& modes);
  // The same from the lines the account totals counted (TCalc1::FundPairs)
  // rather than from the work journal, when they were counted for this
  // range and modes; the journal is read when they were not, or when a
  // pair has a side without its fund line (to list those lines).
  void CalcA(platform::TDateTime counting_start, platform::TDateTime period_start, platform::TDateTime period_end,
             const TVoucherModes& modes, const TAccountPairSums& counted);
  // Tidies the work `kamoku2` for display: the sixteen amount columns empty
  // become 0, and all become empty on lines whose `FlgA` is empty or 9.
  void CalcC();

  // The sides of the last CalcA that found no fund line.
  const std::vector<TUnroutedAmount>& Unrouted() const { return unrouted_; }

  kura::TKuraTable* KamokuTB;    // kamoku, the account columns read
  kura::TKuraTable* Kamoku2TB;   // kamoku2, the fund lines written
  kura::TKuraTable* Denpyou1TB;  // denpyou1, the work journal

 private:
  kura::TKuraTable* MakeWorkTable(const char* name, const char* table);
  void Run(platform::TDateTime counting_start, platform::TDateTime period_start, platform::TDateTime period_end,
           const TVoucherModes& modes, const TAccountPairSums* counted);

  std::vector<TUnroutedAmount> unrouted_;
};

}  // namespace app
