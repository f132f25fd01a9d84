#pragma once
// A journal's counted lines summed per pair of accounts. Where a line lands
// in the fund statement depends only on its two accounts and on whether its
// two amounts differ, so the routines that read the journal for the account
// totals sum it here as they go, and the fund totals route each pair once
// instead of reading the journal a second time.

#include <string>
#include <string_view>
#include <unordered_map>

#include "app/program/program.h"
#include "platform/data/variant.h"

namespace app {

// The lines one count took: the counting range and the period itself as
// whole days, and the voucher modes.
struct TCountedRange {
  double counting_day = 0, start_day = 0, end_day = 0;
  TVoucherModes modes;
  friend bool operator==(const TCountedRange& a, const TCountedRange& b) {
    return a.counting_day == b.counting_day && a.start_day == b.start_day && a.end_day == b.end_day &&
           a.modes.AdjustVoucherMode == b.modes.AdjustVoucherMode &&
           a.modes.UnsettledVoucherMode == b.modes.UnsettledVoucherMode;
  }
};

struct TAccountPair {
  int bucket = 0;     // what the counting routine keeps apart (the period, or before it)
  std::string debit;  // `Lcode`, CP932 bytes as stored
  std::string credit; // `Rcode`
  bool unequal = false;  // `Lkingaku` differs from `Rkingaku`
  friend bool operator==(const TAccountPair&, const TAccountPair&) = default;
};

// The buckets of the account totals' pairs.
constexpr int kPairInPeriod = 0;
constexpr int kPairBefore = 1;  // counted before the period

struct TPairAmounts {
  platform::TCurrency debit = 0, credit = 0;  // the sums of `Lkingaku` and of `Rkingaku`
};

class TAccountPairSums {
 public:
  struct THash {
    std::size_t operator()(const TAccountPair& pair) const;
  };
  using TSums = std::unordered_map<TAccountPair, TPairAmounts, THash>;

  // Starts again for the lines of `range`; Complete once every line is in.
  void Begin(const TCountedRange& range);
  void Complete() { complete_ = true; }
  // Adds one counted line; raises EAmountTooLarge when a sum goes beyond
  // what an amount holds.
  void Add(int bucket, const std::string& debit, const std::string& credit, platform::TCurrency left,
           platform::TCurrency right);
  // The sums of one pair, made (0) at its first line: a caller that meets
  // the pair again keeps the reference (valid until Begin) and adds to it
  // with AddTo, sparing the look-up.
  TPairAmounts& SumsOf(int bucket, std::string_view debit, std::string_view credit, bool unequal);
  static void AddTo(TPairAmounts& sums, platform::TCurrency left, platform::TCurrency right);

  // Whether these are the sums of the lines of `range`.
  bool Counted(const TCountedRange& range) const { return complete_ && range_ == range; }
  const TSums& Sums() const { return sums_; }

 private:
  bool complete_ = false;
  TCountedRange range_;
  TSums sums_;
};

}  // namespace app
