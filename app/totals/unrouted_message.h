#pragma once
// What the user is told of the amounts the fund totals could book on no
// fund line: each with its voucher, side, account and amount, so that the
// fund statement and the fund ledger are never short without a word.

#include <optional>
#include <vector>

#include "app/totals/calc2.h"
#include "platform/os/cp932.h"

namespace app {

// The message, or nothing when every amount found its line.
std::optional<platform::Cp932String> UnroutedMessage(const std::vector<TUnroutedAmount>& unrouted);

// One amount as a line of a message or a print: "伝票 7-1 貸方 20200 33,000円".
platform::Cp932String UnroutedLine(const TUnroutedAmount& amount);

}  // namespace app
