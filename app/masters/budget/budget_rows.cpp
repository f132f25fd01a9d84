/*
 * Works out budget rows in memory. The row formulas run on a posting row before it is summed,
 * because the totals add its computed columns as well as its typed ones. Two passes over the same
 * ordered list then fill the total rows, one from the bottom and one from the top. Results go back
 * into the rows, with 0 kept as empty, while the footer sums are returned. The zero fill is a
 * separate step that turns empties into numbers.
 */
#include "app/masters/budget/budget_rows.h"

#include "app/core/flag_is.h"

namespace app {

// Indexed by TBudgetColumn, so the order must match the enum's.
const std::array<const char*, kBudgetColumnCount> kBudgetColumnNames = {
    "当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "予算",   "前年度予算",
    "予算増減額", "次年度予算", "予算増減額２", "期首繰越", "前残高", "借方", "貸方", "残高"};

namespace {

TYen BudgetValue(const TBudgetAmount& amount) { return amount.value_or(0); }
TBudgetAmount BudgetStored(TYen value) { return value == 0 ? TBudgetAmount() : TBudgetAmount(value); }

// What a posting row adds to its totals.
TYen BudgetSigned(const TBudgetRow& row, int column) {
  // The sign applies only while summing: 50 on a 119 row stays 50 there and takes 50 off its
  // totals.
  const TYen value = BudgetValue(row.amounts[column]);
  return FlagIs(row.FlgG, 119) ? -value : value;
}

// Levels 4 to 8 close every total of levels 1 to 3 above them.
bool ClosesUpperTotals(const TBudgetFlag& level) { return level.has_value() && *level >= 4 && *level != 9; }

void FooterBox(TSideSums& sums, const TBudgetFlag& side, TYen value) {
  if (value == 0) return;
  if (FlagIs(side, 0)) sums.debit = value;
  if (FlagIs(side, 1)) sums.credit = value;
}

}  // namespace

void ApplyRowFormulas(TBudgetRow& row, const TCorrectionSwitches& switches) {
  TYen budget = BudgetValue(row.amounts[kInitialBudget]);
  for (int k = 0; k < 4; ++k)
    if (switches[k]) budget += BudgetValue(row.amounts[kCorrection1 + k]);
  row.amounts[kBudget] = BudgetStored(budget);
  row.amounts[kBudgetChange] = BudgetStored(budget - BudgetValue(row.amounts[kPreviousBudget]));
  ApplyNextYearFormula(row);
}

// Reads the stored budget, so after a change to the initial budget or a correction
// ApplyRowFormulas must set that first.
void ApplyNextYearFormula(TBudgetRow& row) {
  row.amounts[kNextBudgetChange] = BudgetStored(BudgetValue(row.amounts[kNextBudget]) - BudgetValue(row.amounts[kBudget]));
}

TLevelFiveTotals RollUpBudget(std::vector<TBudgetRow>& rows, const TCorrectionSwitches& switches) {
  // Pass 1, upward: totals of levels 1 to 3 stand above their members.
  std::array<TYen, kRollUpColumnCount> s1{}, s2{}, s3{};
  // Read from the bottom, members come before their total. Under a level-3 and a level-1 row,
  // small items 100 and 50 (119) and then a plain 30 give s1 = 50 and s3 = 80.
  for (auto at = rows.rbegin(); at != rows.rend(); ++at) {
    TBudgetRow& row = *at;
    ApplyRowFormulas(row, switches);
    for (int c = 0; c < kRollUpColumnCount; ++c) {
      if (ClosesUpperTotals(row.FlgA)) {
        s1[c] = s2[c] = s3[c] = 0;
      } else if (FlagIs(row.FlgA, 3)) {
        // Replaces whatever the total row held, typed amounts and formula results alike.
        row.amounts[c] = BudgetStored(s3[c]);
        s1[c] = s2[c] = s3[c] = 0;
      } else if (FlagIs(row.FlgA, 2)) {
        row.amounts[c] = BudgetStored(s2[c]);
        s1[c] = s2[c] = 0;
      } else if (FlagIs(row.FlgA, 1)) {
        row.amounts[c] = BudgetStored(s1[c]);
        s1[c] = 0;
      }
      if (FlagIs(row.FlgA, 0)) {
        const TYen value = BudgetSigned(row, c);
        s3[c] += value;
        s2[c] += value;
        if (FlagIs(row.FlgE, 1)) s1[c] += value;
      }
    }
  }
  // Pass 2, downward: totals of levels 4 and 5 stand below their members.
  TLevelFiveTotals footer;
  std::array<TYen, kRollUpColumnCount> s4{}, s5{};
  for (TBudgetRow& row : rows) {
    for (int c = 0; c < kRollUpColumnCount; ++c) {
      if (FlagIs(row.FlgA, 5)) {
        row.amounts[c] = BudgetStored(s5[c]);
        if (c == kBudget) FooterBox(footer.budget, row.FlgC, s5[c]);
        if (c == kNextBudget) FooterBox(footer.next_year, row.FlgC, s5[c]);
        s5[c] = 0;
      } else if (FlagIs(row.FlgA, 4)) {
        row.amounts[c] = BudgetStored(s4[c]);
        // s5 runs on, so the level-5 row also covers blocks already closed here.
        s4[c] = 0;
      } else if (FlagIs(row.FlgA, 0)) {
        const TYen value = BudgetSigned(row, c);
        s4[c] += value;
        s5[c] += value;
      }
    }
  }
  return footer;
}

// Needs the row formulas applied beforehand, as it reads the stored budget column.
TPostingSums SumPostingRows(const std::vector<TBudgetRow>& rows) {
  TYen budget[2] = {0, 0}, next_year[2] = {0, 0};
  for (const TBudgetRow& row : rows) {
    if (!FlagIs(row.FlgA, 0)) continue;
    for (int side = 0; side < 2; ++side) {
      if (!FlagIs(row.FlgC, side)) continue;
      budget[side] += BudgetSigned(row, kBudget);
      next_year[side] += BudgetSigned(row, kNextBudget);
    }
  }
  return {{budget[0], budget[1]}, {next_year[0], next_year[1]}};
}

void ZeroFill(TBudgetRow& row) {
  const bool carries_amounts = row.FlgA.has_value() && *row.FlgA != 9;
  for (TBudgetAmount& amount : row.amounts) amount = carries_amounts ? TBudgetAmount(BudgetValue(amount)) : TBudgetAmount();
}

void AddRollUpColumns(TBudgetRow& total, const TBudgetRow& department) {
  // The difference columns are added up like the others, not recomputed; a column no department
  // gave stays empty.
  for (int c = 0; c < kRollUpColumnCount; ++c)
    if (department.amounts[c]) total.amounts[c] = BudgetValue(total.amounts[c]) + *department.amounts[c];
}

}  // namespace app
