#pragma once
// The bulk tax classes of the tools window: the classes of a period's lines
// derived from the accounts' default classes, and one class number replaced
// by another over the whole journal.

#include <map>
#include <optional>
#include <string>

#include "app/journal/entry/voucher_line.h"

namespace app {

// What the setting reads of an account of the data folder's chart.
struct TTaxAccount {
  std::optional<int> FlgF;  // default tax class
  bool Fund = false;        // FlgG 1
};
using TTaxChart = std::map<std::string, TTaxAccount>;  // by CP932 code

enum class TBulkTaxChoice { Set = 0, Clear = 1, ClearAll = 2 };

struct TTaxLine {
  std::string Lcode, Rcode;  // CP932, trimmed
  std::optional<Yen> Lkingaku, Rkingaku;
  std::optional<int> LflgS, RflgS;
  friend bool operator==(const TTaxLine&, const TTaxLine&) = default;
};

// The line's classes after 設定 or 解除 with default classes `lowest` to
// `highest` (both inclusive), or after すべて解除.
TTaxLine BulkTaxLine(const TTaxLine& line, const TTaxChart& chart, TBulkTaxChoice choice, int lowest,
                     int highest);

}  // namespace app
