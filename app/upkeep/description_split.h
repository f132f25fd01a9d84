#pragma once
// The older generations' 60-byte description split into the two 40-byte
// columns, on a CP932 character boundary.

#include <string>
#include <string_view>
#include <utility>

namespace app {

// Up to 40 bytes all in the first part; otherwise 40 bytes, or 39 when byte
// 40 starts a double-byte character, and the rest in the second.
std::pair<std::string, std::string> SplitDescription(std::string_view text);

}  // namespace app
