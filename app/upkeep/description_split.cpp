#include "app/upkeep/description_split.h"

#include "platform/os/cp932.h"

namespace app {

std::pair<std::string, std::string> SplitDescription(std::string_view text) {
  constexpr std::size_t kFirstBytes = 40;
  if (text.size() <= kFirstBytes) return {std::string(text), std::string()};
  // Walked from the start: a trail byte that looks like a lead byte does not
  // move the cut.
  const std::size_t cut = platform::Cp932BoundaryLength(text, kFirstBytes);
  return {std::string(text.substr(0, cut)), std::string(text.substr(cut))};
}

}  // namespace app
