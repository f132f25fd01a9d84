#pragma once
// What the user is told of the amounts the fund totals could book on no
// fund line: each with its voucher, side, account and amount, so that the
// fund statement and the fund ledger are never short without a word.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/totals/calc2.h"
#include "platform/os/cp932.h"

namespace app {

// The message, or nothing when every amount found its line. At most
// `most_listed` amounts are listed one by one and the rest counted, so that
// a message box stays within the screen; the prints list them all.
std::optional<platform::Cp932String> UnroutedMessage(const std::vector<TUnroutedAmount>& unrouted,
                                                     std::size_t most_listed = SIZE_MAX);

// One amount as a line of a message or a print: "伝票 7-1 貸方 20200 33,000円".
platform::Cp932String UnroutedLine(const TUnroutedAmount& amount);

}  // namespace app
