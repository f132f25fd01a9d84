#pragma once
// The rows of the second basic-fund schedule (基本金明細表2), rebuilt into
// the work table `kihonkin` from the work folder's totals and the period's
// journal lines: the first fund from the sub-accounts of 79510 and the lines
// behind them, the carry-over incorporations, the second and third funds
// from their lines, the fourth fund from its account and sub-accounts, and
// the totals of 31000. Each row's `ID` places it; `P1` marks the dashes of
// the print (1: 要組入高 and 未組入高, 2: 要組入高).

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/data/variant.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

inline constexpr char kFundJournalTable[] = "kihonkin";

struct TFundJournalRow {
  int ID = 0;
  platform::Cp932String meisyo;
  std::optional<platform::TCurrency> youkumi, kumi, mikumi;
  platform::Cp932String tekiyou;
  std::optional<int> P1;
};

// A block holds more rows than its `ID` range: the message names it.
class EFundJournalOverflow : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The rows in `ID` order; EFundJournalOverflow before anything is written
// when a block does not fit its range (7 sub-accounts of 79510, 79 lines of
// one, 97 carry-over lines, 19 lines of an increase or a decrease of the
// second or third fund).
std::vector<TFundJournalRow> ComputeFundJournalRows(TProgram& program);

// The totals rows of `built` with their figures followed to the rows the
// table holds now (`held`, by `ID`), so that the printed totals equal the
// printed rows: a sub-account or journal-line row the user deleted or
// changed since the build moves each total that counted it by what it
// lost or gained: its block's 小計 or 計, the fund's 計 and 当期末残高, and
// by its 組入高 the totals block's 当期組入高 (or 当期取崩高) and
// 当期末残高. Each figure starts from the build's, so a second print shows
// the same; a totals row the user deleted is not returned.
std::vector<TFundJournalRow> FollowedFundJournalTotals(const std::vector<TFundJournalRow>& built,
                                                       const std::map<int, TFundJournalRow>& held);

// Creates `kihonkin` in the work folder when it is missing.
void PrepareFundJournalTable();
// Empties `kihonkin` and writes `rows`.
void WriteFundJournalRows(const std::vector<TFundJournalRow>& rows);

}  // namespace app
