#pragma once
// The consolidated journal's counted lines summed per pair of accounts, one
// sum per consolidation column. The breakdown's accounts and fund lines both
// come from these sums: a pair's fund route depends only on its two accounts
// and on whether the amounts differ, so it is found once for all columns.
// A large year's lines make many thousand pairs, scattered over the
// journal: a look-up per line in a table of them would miss the processor's
// cache nearly every time, so the lines are kept as they come, short (the
// few account codes numbered), and summed once in one sorted pass.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/totals/account_pair_sums.h"
#include "app/totals/key_index.h"

namespace app {

class TColumnPairSums {
 public:
  static constexpr int kColumns = 20;

  struct TPair {
    std::string debit;   // `Lcode`, CP932 bytes as stored
    std::string credit;  // `Rcode`
    // The two codes' numbers in Codes(), for look-ups made once per code.
    std::uint32_t debit_number = 0, credit_number = 0;
    bool unequal = false;  // `Lkingaku` differs from `Rkingaku`
    std::bitset<kColumns + 1> counted;  // the columns with a line of this pair
    std::array<TPairAmounts, kColumns + 1> sums{};  // by column 1 to 20
  };

  // Starts again for the lines of `range`.
  void Begin(const TCountedRange& range);
  // Room for `lines` lines, so that a large journal's are not moved as they
  // come.
  void Reserve(std::size_t lines) { lines_.reserve(lines); }
  // Keeps one counted line of `column` (1 to 20).
  void Add(int column, std::string_view debit, std::string_view credit, platform::TCurrency left,
           platform::TCurrency right);
  // Sums the lines kept into Pairs(); raises EAmountTooLarge when a sum goes
  // beyond what an amount holds (each sum adds its lines in the journal's
  // order, so it fails where a running sum would).
  void Sum();
  // Marks the sums whole for a later user; a run that failed after Sum
  // leaves them unmarked, and so unused.
  void Complete() { complete_ = true; }

  // Whether these are the sums of the lines of `range`.
  bool Counted(const TCountedRange& range) const { return complete_ && range_ == range; }
  // Ordered by the debit code, then the credit code, each as first met.
  const std::vector<TPair>& Pairs() const { return pairs_; }
  // Every code the pairs name, each once, by number.
  const std::vector<std::string>& Codes() const { return codes_; }

 private:
  struct TLine {
    std::uint64_t key;  // debit's number, credit's number, unequal, column
    platform::TCurrency left, right;
  };

  std::uint32_t CodeNumber(std::string_view code);
  std::uint32_t NewCode(std::string_view code);

  bool complete_ = false;
  TCountedRange range_;
  // A code of up to 7 bytes is found by its bytes packed into one number
  // (two per line, so a text hash and compare per look-up weighed); a
  // longer one by its text.
  TKeyIndex short_codes_;
  std::vector<std::uint32_t> short_numbers_;  // by position in short_codes_
  std::unordered_map<std::string, std::uint32_t> long_codes_;
  std::vector<std::string> codes_;  // by number
  std::vector<TLine> lines_;
  std::vector<TPair> pairs_;
};

}  // namespace app
