#pragma once
// The opening balances of a department's balance-sheet rows worked out in
// memory: the totals up and down the hierarchy, the special rows some sibling
// products keep, and the two side sums. Amounts are whole yen; an empty
// amount is nullopt and reads as 0; a computed sum of 0 is stored empty.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

using TOpeningAmount = std::optional<std::int64_t>;
using TOpeningFlag = std::optional<int>;

struct TOpeningRow {
  TOpeningFlag FlgA, FlgC, FlgE, FlgG;
  TOpeningAmount Opening;  // 期首繰越
};

// What a product code changes in the carry-forward computation and in the
// opening balance sheet. One row per product code; an unknown code computes
// as this product and prints no closing line.
struct TOpeningVariant {
  const char* ProductCode;
  bool PairedSpecialSums;     // FlgG 2 and 3 summed into the FlgG 12 and 13 rows
  bool SideSpecialSums;       // FlgG 11 to 14: debit rows summed into the credit rows
  bool DebitLevel4ResetsT5;   // a debit-side level-4 row also restarts the level-5 sum
  bool CreditOnlyLevel5;      // only credit-side posting rows count into level 5
  bool CopyLatestG11ToG12;    // FlgG 12 rows repeat the latest FlgG 11 row; FlgG 130 emptied
  int PairedLevel;            // the highest level printed among the sheet's paired lines
  bool ClosingLineTotals;     // the level-5 rows print on the sheet's closing line
};

// The row of `product_code`: the exact code, else (for the one variant
// compared in upper case) its upper-case form, else the default.
const TOpeningVariant& OpeningVariantOf(const std::string& product_code);

// The whole recalculation over the rows in side order (debit side, then
// credit side, each by code).
void RollUpOpening(std::vector<TOpeningRow>& rows, const TOpeningVariant& variant);

// The posting rows' (level 0) balances summed by side, 0 included; rows of
// any other level, level 10 among them, count in neither.
struct TOpeningSideSums {
  std::int64_t debit = 0, credit = 0;
  friend bool operator==(const TOpeningSideSums&, const TOpeningSideSums&) = default;
};
TOpeningSideSums SumOpeningSides(const std::vector<TOpeningRow>& rows);

}  // namespace app
