/*
 * Keeps running debit and credit sums in a map keyed by bucket, both account codes and whether the
 * line's amounts differ. Begin empties it and names the range, lines are then added, and Counted
 * answers true only after Complete.
 */
#include "app/totals/account_pair_sums.h"

#include <functional>

#include "app/core/amount_sum.h"

namespace app {

std::size_t TAccountPairSums::THash::operator()(const TAccountPair& pair) const {
  const std::hash<std::string> text;
  std::size_t hash = text(pair.debit);
  hash = hash * 31 + text(pair.credit);
  // Bucket and flag share one term without clashing: bucket 1 gives 2 or 3, bucket 0 gives 0 or 1.
  return hash * 31 + static_cast<std::size_t>(pair.bucket) * 2 + (pair.unequal ? 1 : 0);
}

void TAccountPairSums::Begin(const TCountedRange& range) {
  // Cleared first, so a count broken off midway never passes as Counted.
  complete_ = false;
  range_ = range;
  sums_.clear();
}

void TAccountPairSums::Add(int bucket, const std::string& debit, const std::string& credit, platform::TCurrency left,
                           platform::TCurrency right) {
  AddTo(SumsOf(bucket, debit, credit, left != right), left, right);
}

TPairAmounts& TAccountPairSums::SumsOf(int bucket, std::string_view debit, std::string_view credit, bool unequal) {
  // A rehash of an unordered_map moves no elements, so references handed out earlier survive new
  // pairs.
  return sums_[TAccountPair{bucket, std::string(debit), std::string(credit), unequal}];
}

void TAccountPairSums::AddTo(TPairAmounts& sums, platform::TCurrency left, platform::TCurrency right) {
  sums.debit = CurrencySum(sums.debit, left);
  sums.credit = CurrencySum(sums.credit, right);
}

}  // namespace app
