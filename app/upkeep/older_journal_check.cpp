/*
 * Reads the whole converted journal in voucher order, checks it with TJournalRules and turns the
 * breaches into a count, a short list and a full list. Both lists name places through the same
 * lambda, which looks the line up by the breach's index.
 */
#include "app/upkeep/older_journal_check.h"

#include <vector>

#include "app/journal/entry/journal_rules.h"
#include "app/journal/transfer/journal_rows.h"

namespace app {

TOlderJournalBreaches ConvertedJournalBreaches() {
  const std::vector<VoucherLine> lines = ReadJournalLines(
      "AAA",
      "Select SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, "
      "LflgS, RflgS, FlgT, FlgU, FlgV, FlgW From denpyou1 Order By SNo, Sub_No");
  const std::vector<TJournalBreach> breaches = TJournalRules::Of("AAA").Check(lines);
  // A fault of a whole voucher (its balance) is told by the voucher's number.
  auto where = [&lines](std::size_t index, int column) {
    return column == 1 ? "伝票番号 " + std::to_string(lines[index].SNo) : JournalBreachPlace(lines[index], column);
  };
  TOlderJournalBreaches result;
  result.Count = breaches.size();
  result.Listed = JournalBreachText(breaches, where);
  // The line break goes before each breach but the first, so none is added after the last.
  for (const TJournalBreach& breach : breaches)
    result.All += (result.All.empty() ? "" : "\n") + where(breach.Index, breach.Column) + "：" + breach.Why;
  return result;
}

}  // namespace app
