#include "app/journal/tools/bulk_tax.h"

namespace app {

TTaxLine BulkTaxLine(const TTaxLine& line, const TTaxChart& chart, TBulkTaxChoice choice, int lowest,
                     int highest) {
  TTaxLine out = line;
  if (choice == TBulkTaxChoice::ClearAll) {
    out.LflgS.reset();
    out.RflgS.reset();
    return out;
  }
  auto find = [&](const std::string& code) -> const TTaxAccount* {
    auto it = chart.find(code);
    return it == chart.end() ? nullptr : &it->second;
  };
  auto fund = [&](const std::string& code) {
    const TTaxAccount* a = find(code);
    return a && a->Fund;
  };
  // A single-line entry's side is taxed only against a fund account: a
  // transfer between two non-fund accounts carries no tax on either side.
  const bool single = line.Lkingaku == line.Rkingaku;
  auto side = [&](const std::string& code, const std::string& counter, std::optional<int>& flg) {
    if (single && !fund(counter)) {
      flg.reset();
      return;
    }
    const TTaxAccount* a = find(code);
    if (!a || !a->FlgF || *a->FlgF < lowest || *a->FlgF > highest) return;
    if (choice == TBulkTaxChoice::Set)
      flg = *a->FlgF;
    else
      flg.reset();
  };
  side(line.Lcode, line.Rcode, out.LflgS);
  side(line.Rcode, line.Lcode, out.RflgS);
  return out;
}

}  // namespace app
