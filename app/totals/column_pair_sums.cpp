#include "app/totals/column_pair_sums.h"

#include <algorithm>
#include <stdexcept>

#include "app/core/amount_sum.h"

namespace app {

namespace {

// The key's fields, from the highest bits: the debit code's number, the
// credit code's, whether the amounts differ, the column.
constexpr int kColumnBits = 5;
constexpr int kCodeBits = 29;
constexpr std::uint64_t kColumnMask = (1u << kColumnBits) - 1;
constexpr std::uint64_t kCodeMask = (std::uint64_t{1} << kCodeBits) - 1;

std::uint64_t KeyOf(std::uint32_t debit, std::uint32_t credit, bool unequal, int column) {
  return (std::uint64_t{debit} << (kCodeBits + 1 + kColumnBits)) | (std::uint64_t{credit} << (1 + kColumnBits)) |
         (std::uint64_t{unequal} << kColumnBits) | static_cast<std::uint64_t>(column);
}
// The key without its column: the same for all lines of a pair.
std::uint64_t PairOf(std::uint64_t key) { return key >> kColumnBits; }

}  // namespace

void TColumnPairSums::Begin(const TCountedRange& range) {
  complete_ = false;
  range_ = range;
  code_numbers_.clear();
  codes_.clear();
  lines_.clear();
  pairs_.clear();
}

std::uint32_t TColumnPairSums::CodeNumber(const std::string& code) {
  const auto [at, added] = code_numbers_.try_emplace(code, static_cast<std::uint32_t>(codes_.size()));
  if (added) {
    if (codes_.size() > kCodeMask) throw std::length_error("TColumnPairSums: too many account codes");
    codes_.push_back(code);
  }
  return at->second;
}

void TColumnPairSums::Add(int column, const std::string& debit, const std::string& credit, platform::TCurrency left,
                          platform::TCurrency right) {
  if (column < 1 || column > kColumns) throw std::out_of_range("TColumnPairSums::Add: column");
  const std::uint32_t debit_number = CodeNumber(debit);
  const std::uint32_t credit_number = CodeNumber(credit);
  lines_.push_back({KeyOf(debit_number, credit_number, left != right, column), left, right});
}

void TColumnPairSums::Sum() {
  // Stable: the lines of one key stay in the journal's order.
  std::stable_sort(lines_.begin(), lines_.end(), [](const TLine& a, const TLine& b) { return a.key < b.key; });
  pairs_.clear();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::uint64_t key = lines_[i].key;
    if (i == 0 || PairOf(key) != PairOf(lines_[i - 1].key)) {
      const auto credit = static_cast<std::uint32_t>((key >> (1 + kColumnBits)) & kCodeMask);
      const auto debit = static_cast<std::uint32_t>(key >> (kCodeBits + 1 + kColumnBits));
      pairs_.push_back({codes_[debit], codes_[credit], ((key >> kColumnBits) & 1) != 0, {}, {}});
    }
    TPair& pair = pairs_.back();
    const auto column = static_cast<std::size_t>(key & kColumnMask);
    TPairAmounts& sums = pair.sums[column];
    sums.debit = CurrencySum(sums.debit, lines_[i].left);
    sums.credit = CurrencySum(sums.credit, lines_[i].right);
    pair.counted.set(column);
  }
  lines_.clear();
  lines_.shrink_to_fit();
}

}  // namespace app
