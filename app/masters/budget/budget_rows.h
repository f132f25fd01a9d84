#pragma once
// The budget of a department's rows worked out in memory: the row formulas
// (the year's budget and the two differences), the level totals up the
// account hierarchy, the footer sums and the zero fill. Amounts are whole yen;
// an empty amount is nullopt and reads as 0.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace app {

using TYen = std::int64_t;
using TBudgetAmount = std::optional<TYen>;
using TBudgetFlag = std::optional<int>;

// The sixteen amount columns a budget row carries, in this order. The first
// eleven are the ones the totals roll up.
enum TBudgetColumn {
  kInitialBudget,     // 当初予算
  kCorrection1,       // 補正額１ … 補正額５
  kCorrection2,
  kCorrection3,
  kCorrection4,
  kCorrection5,
  kBudget,            // 予算
  kPreviousBudget,    // 前年度予算
  kBudgetChange,      // 予算増減額
  kNextBudget,        // 次年度予算
  kNextBudgetChange,  // 予算増減額２
  kOpening,           // 期首繰越
  kBefore,            // 前残高
  kDebit,             // 借方
  kCredit,            // 貸方
  kMovement,          // 残高
  kBudgetColumnCount
};
inline constexpr int kRollUpColumnCount = kNextBudgetChange + 1;
// The columns' names as the tables hold them (UTF-8).
extern const std::array<const char*, kBudgetColumnCount> kBudgetColumnNames;

// Which of the corrections 1 to 4 count into the year's budget (`Head.chk1`
// to `chk4`); correction 5 never does.
using TCorrectionSwitches = std::array<bool, 4>;

struct TBudgetRow {
  TBudgetFlag FlgA, FlgC, FlgE, FlgG;
  std::array<TBudgetAmount, kBudgetColumnCount> amounts{};
};

// The footer boxes of one kind of budget: the expenditure (`FlgC` 0) and the
// income side (`FlgC` 1). Empty stays an empty box.
struct TSideSums {
  TBudgetAmount debit, credit;
  friend bool operator==(const TSideSums&, const TSideSums&) = default;
};

// What a recalculation shows in the footers: the level-5 totals of `予算`
// and of `次年度予算`, each empty when it is 0 or the side has none.
struct TLevelFiveTotals {
  TSideSums budget, next_year;
};

// `予算`, `予算増減額` and `予算増減額２` of one row from its own columns;
// a result of 0 is stored empty.
void ApplyRowFormulas(TBudgetRow& row, const TCorrectionSwitches& switches);
// `予算増減額２` alone, as the next-year tabs recompute it after an edit.
void ApplyNextYearFormula(TBudgetRow& row);

// The whole computation over a side-ordered list of rows (the expenditure
// side, then the income side, each ending with its level-5 row): the row
// formulas, the totals of levels 1 to 3 summed from below, those of levels 4
// and 5 from above, `FlgG` 119 rows counted negated.
TLevelFiveTotals RollUpBudget(std::vector<TBudgetRow>& rows, const TCorrectionSwitches& switches);

// `予算` and `次年度予算` summed over the posting rows (level 0) by side,
// 0 included.
struct TPostingSums {
  TSideSums budget, next_year;
};
TPostingSums SumPostingRows(const std::vector<TBudgetRow>& rows);

// Every empty amount becomes 0; rows without a level or of level 9 carry no
// amounts at all.
void ZeroFill(TBudgetRow& row);

// Department 0's row takes a department's row: every roll-up column the
// department gave (not empty) is added, an empty total counting as 0.
void AddRollUpColumns(TBudgetRow& total, const TBudgetRow& department);

}  // namespace app
