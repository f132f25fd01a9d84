#include "app/totals/column_pair_sums.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "app/core/amount_sum.h"

namespace app {

namespace {

// The key's fields, from the highest bits: the debit code's number, the
// credit code's, whether the amounts differ, the column.
constexpr int kColumnBits = 5;
constexpr int kCodeBits = 29;
constexpr std::uint64_t kColumnMask = (1u << kColumnBits) - 1;
constexpr std::uint64_t kCodeMask = (std::uint64_t{1} << kCodeBits) - 1;

std::uint64_t KeyOf(std::uint32_t debit, std::uint32_t credit, bool unequal, int column, int code_bits) {
  return (std::uint64_t{debit} << (code_bits + 1 + kColumnBits)) | (std::uint64_t{credit} << (1 + kColumnBits)) |
         (std::uint64_t{unequal} << kColumnBits) | static_cast<std::uint64_t>(column);
}
// A code of up to 7 bytes as one number: its bytes, its length in the
// highest byte, so that no two codes share a number.
constexpr std::size_t kLongestPacked = 7;
std::uint64_t PackedCode(std::string_view code) {
  std::uint64_t packed = 0;
  std::memcpy(&packed, code.data(), code.size());
  return packed | static_cast<std::uint64_t>(code.size()) << 56;
}

// The key without its column: the same for all lines of a pair.
std::uint64_t PairOf(std::uint64_t key) { return key >> kColumnBits; }

// Sorts `lines` by the lowest `key_bits` bits of their keys (the rest are
// 0), keeping the lines of one key in the order they came: a radix sort
// from the lowest digit up is stable by its making, and takes a few passes
// over the lines where a comparison sort takes many.
template <class TLine>
void SortStably(std::vector<TLine>& lines, int key_bits) {
  constexpr int kDigitBits = 11;
  constexpr std::uint64_t kDigitMask = (1u << kDigitBits) - 1;
  std::vector<TLine> sorted(lines.size());
  std::vector<std::size_t> starts(kDigitMask + 1);
  for (int shift = 0; shift < key_bits; shift += kDigitBits) {
    std::fill(starts.begin(), starts.end(), 0);
    for (const TLine& line : lines) ++starts[(line.key >> shift) & kDigitMask];
    // A digit all lines share moves none of them.
    if (std::find(starts.begin(), starts.end(), lines.size()) != starts.end()) continue;
    std::size_t at = 0;
    for (std::size_t& start : starts) at += std::exchange(start, at);
    for (const TLine& line : lines) sorted[starts[(line.key >> shift) & kDigitMask]++] = line;
    lines.swap(sorted);
  }
}

}  // namespace

void TColumnPairSums::Begin(const TCountedRange& range) {
  complete_ = false;
  range_ = range;
  short_codes_ = TKeyIndex();
  short_numbers_.clear();
  long_codes_.clear();
  codes_.clear();
  lines_.clear();
  pairs_.clear();
}

std::uint32_t TColumnPairSums::NewCode(std::string_view code) {
  if (codes_.size() > kCodeMask) throw std::length_error("TColumnPairSums: too many account codes");
  codes_.emplace_back(code);
  return static_cast<std::uint32_t>(codes_.size() - 1);
}

std::uint32_t TColumnPairSums::CodeNumber(std::string_view code) {
  if (code.size() <= kLongestPacked) {
    const int known = short_codes_.Size();
    const int at = short_codes_.FindOrAdd(PackedCode(code));
    if (at == known) short_numbers_.push_back(NewCode(code));
    return short_numbers_[static_cast<std::size_t>(at)];
  }
  const auto found = long_codes_.find(std::string(code));
  if (found != long_codes_.end()) return found->second;
  const std::uint32_t number = NewCode(code);
  long_codes_.emplace(std::string(code), number);
  return number;
}

void TColumnPairSums::Add(int column, std::string_view debit, std::string_view credit, platform::TCurrency left,
                          platform::TCurrency right) {
  if (column < 1 || column > kColumns) throw std::out_of_range("TColumnPairSums::Add: column");
  const std::uint32_t debit_number = CodeNumber(debit);
  const std::uint32_t credit_number = CodeNumber(credit);
  lines_.push_back({KeyOf(debit_number, credit_number, left != right, column, kCodeBits), left, right});
}

void TColumnPairSums::Sum() {
  // The keys narrowed to the bits the codes met need, for fewer passes.
  const int code_bits = std::max(1, static_cast<int>(std::bit_width(codes_.size())));
  for (TLine& line : lines_) {
    const auto debit = static_cast<std::uint32_t>(line.key >> (kCodeBits + 1 + kColumnBits));
    const auto credit = static_cast<std::uint32_t>((line.key >> (1 + kColumnBits)) & kCodeMask);
    line.key = KeyOf(debit, credit, ((line.key >> kColumnBits) & 1) != 0, static_cast<int>(line.key & kColumnMask),
                     code_bits);
  }
  // Stable: the lines of one key stay in the journal's order.
  SortStably(lines_, 2 * code_bits + 1 + kColumnBits);
  const std::uint64_t code_mask = (std::uint64_t{1} << code_bits) - 1;
  pairs_.clear();
  // Each pair is large: made in place once, not moved as the vector grows.
  std::size_t pair_count = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (i == 0 || PairOf(lines_[i].key) != PairOf(lines_[i - 1].key)) ++pair_count;
  pairs_.reserve(pair_count);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::uint64_t key = lines_[i].key;
    if (i == 0 || PairOf(key) != PairOf(lines_[i - 1].key)) {
      const auto credit = static_cast<std::uint32_t>((key >> (1 + kColumnBits)) & code_mask);
      const auto debit = static_cast<std::uint32_t>(key >> (code_bits + 1 + kColumnBits));
      pairs_.push_back({codes_[debit], codes_[credit], debit, credit, ((key >> kColumnBits) & 1) != 0, {}, {}});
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
