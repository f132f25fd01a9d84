/*
 * Recalculates opening balances in place on rows whose order carries meaning. The variant chosen
 * by product code tells RollUpOpening which special-row steps to run: those that change posting
 * rows come before the two level passes, so the totals include them, and the copy step comes
 * after, so the totals leave it out. Running sums are local to each step, so nothing carries over
 * between calls.
 */
#include "app/masters/carry_forward/opening_rows.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "app/core/flag_is.h"

namespace app {

namespace {

using TYen = std::int64_t;

TYen OpeningValue(const TOpeningAmount& amount) { return amount.value_or(0); }
// A computed sum of 0 is stored empty, never 0.
void StoreOpeningSum(TOpeningRow& row, TYen sum) { row.Opening = sum == 0 ? TOpeningAmount() : TOpeningAmount(sum); }

constexpr TOpeningVariant kDefaultOpeningVariant{"", false, false, false, false, false, 4, false};

//                                   paired side   dbtL4  crdL5  g11→12 L  closing
constexpr TOpeningVariant kOpeningVariants[] = {
    {"vesQ7K3", false, false, false, false, false, 4, true},
    {"vesM7K3", true, false, false, false, false, 4, true},
    {"vesM7K2", false, false, false, false, false, 4, true},
    {"vesN8K3", false, false, false, false, false, 4, true},
    {"vesT7K3", false, false, false, false, true, 4, true},
    {"VEST7K3", false, false, false, false, true, 4, false},
    {"vesT8K3", false, true, false, true, false, 4, false},
    {"vesT8K4", false, false, true, false, false, 5, false},
    {"vesT8K5", false, false, true, false, false, 5, false},
    {"vesW8K3", false, false, false, true, false, 5, false},
};

// The two sums run down both sides without a reset, and credit rows subtract. With FlgG 2 rows of
// 10 on debit and 4 on credit, a FlgG 12 row between them gets 10 and one after both gets 6.
void RunPairedSpecialSums(std::vector<TOpeningRow>& rows) {
  TYen a = 0, b = 0;
  for (TOpeningRow& row : rows) {
    const TYen value = OpeningValue(row.Opening);
    const TYen signed_value = (!row.FlgC.has_value() || *row.FlgC == 0) ? value : -value;
    if (FlagIs(row.FlgG, 2)) a += signed_value;
    if (FlagIs(row.FlgG, 3)) b += signed_value;
    if (FlagIs(row.FlgG, 12)) StoreOpeningSum(row, a);
    if (FlagIs(row.FlgG, 13)) StoreOpeningSum(row, b);
  }
}

// Needs the debit rows first: a credit row takes what its own FlgG has gathered so far, so a debit
// 7 under FlgG 11 turns a credit 8 into 7. With nothing gathered the credit row is emptied.
void RunSideSpecialSums(std::vector<TOpeningRow>& rows) {
  std::map<int, TYen> sums{{11, 0}, {12, 0}, {13, 0}, {14, 0}};
  for (TOpeningRow& row : rows) {
    if (!row.FlgG.has_value() || !sums.count(*row.FlgG)) continue;
    if (FlagIs(row.FlgC, 0)) sums[*row.FlgG] += OpeningValue(row.Opening);
    if (FlagIs(row.FlgC, 1)) StoreOpeningSum(row, sums[*row.FlgG]);
  }
}

// Levels 1 to 3 stand above their members: summed from the last row up.
void OpeningPassUpward(std::vector<TOpeningRow>& rows) {
  TYen s3 = 0, s2 = 0, s1 = 0;
  for (auto at = rows.rbegin(); at != rows.rend(); ++at) {
    TOpeningRow& row = *at;
    // The sums are cleared before the branch shared with level 3, so that branch stores 0 as empty
    // and the rows above start afresh.
    if (FlagIs(row.FlgA, 9)) {
      row.Opening.reset();
      s3 = s2 = s1 = 0;
    }
    if (FlagIs(row.FlgA, 3) || FlagIs(row.FlgA, 9)) {
      StoreOpeningSum(row, s3);
      s3 = s2 = s1 = 0;
    }
    if (FlagIs(row.FlgA, 2)) {
      StoreOpeningSum(row, s2);
      s2 = s1 = 0;
    }
    if (FlagIs(row.FlgA, 1)) {
      StoreOpeningSum(row, s1);
      s1 = 0;
    }
    // Read after the stores above, so a total row with FlgE 1 adds its new amount to s1, not its
    // old one.
    const TYen value = OpeningValue(row.Opening);
    if (FlagIs(row.FlgA, 0)) {
      s3 += value;
      s2 += value;
    }
    if (FlagIs(row.FlgE, 1)) s1 += value;
  }
}

// Levels 4 and 5 stand below their members: summed from the first row down.
void OpeningPassDownward(std::vector<TOpeningRow>& rows, const TOpeningVariant& variant) {
  TYen t4 = 0, t5 = 0;
  for (TOpeningRow& row : rows) {
    if (FlagIs(row.FlgA, 4)) {
      StoreOpeningSum(row, t4);
      t4 = 0;
      // With 22 posted before the debit level-4 row and 1 and 99 after it, level 5 becomes 100
      // instead of 122.
      if (variant.DebitLevel4ResetsT5 && FlagIs(row.FlgC, 0)) t5 = 0;
    }
    if (FlagIs(row.FlgA, 5)) {
      StoreOpeningSum(row, t5);
      t5 = t4 = 0;
    }
    if (FlagIs(row.FlgA, 0)) {
      const TYen value = OpeningValue(row.Opening);
      t4 += value;
      if (!variant.CreditOnlyLevel5 || FlagIs(row.FlgC, 1)) t5 += value;
    }
  }
}

// The latest amount crosses from debit to credit until another FlgG 11 row replaces it. Only the
// first FlgG 130 row is emptied.
void RunCopyLatestG11ToG12(std::vector<TOpeningRow>& rows) {
  TYen latest = 0;
  for (TOpeningRow& row : rows) {
    if (FlagIs(row.FlgG, 11)) latest = OpeningValue(row.Opening);
    if (FlagIs(row.FlgG, 12)) StoreOpeningSum(row, latest);
  }
  const auto first130 =
      std::find_if(rows.begin(), rows.end(), [](const TOpeningRow& row) { return FlagIs(row.FlgG, 130); });
  if (first130 != rows.end()) first130->Opening.reset();
}

}  // namespace

// The exact match goes first because vesT7K3 and VEST7K3 differ in the closing line; "Vest7k3"
// reaches the latter through its upper-case form.
const TOpeningVariant& OpeningVariantOf(const std::string& product_code) {
  for (const TOpeningVariant& variant : kOpeningVariants)
    if (product_code == variant.ProductCode) return variant;
  std::string upper = product_code;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const TOpeningVariant& variant : kOpeningVariants)
    if (variant.CopyLatestG11ToG12 && upper == variant.ProductCode) return variant;
  return kDefaultOpeningVariant;
}

void RollUpOpening(std::vector<TOpeningRow>& rows, const TOpeningVariant& variant) {
  if (variant.PairedSpecialSums) RunPairedSpecialSums(rows);
  if (variant.SideSpecialSums) RunSideSpecialSums(rows);
  OpeningPassUpward(rows);
  OpeningPassDownward(rows, variant);
  if (variant.CopyLatestG11ToG12) RunCopyLatestG11ToG12(rows);
}

TOpeningSideSums SumOpeningSides(const std::vector<TOpeningRow>& rows) {
  TOpeningSideSums sums;
  for (const TOpeningRow& row : rows) {
    if (!FlagIs(row.FlgA, 0)) continue;
    if (FlagIs(row.FlgC, 0)) sums.debit += OpeningValue(row.Opening);
    if (FlagIs(row.FlgC, 1)) sums.credit += OpeningValue(row.Opening);
  }
  return sums;
}

}  // namespace app
