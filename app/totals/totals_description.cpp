#include "app/totals/totals_description.h"

#include <string>

#include "app/core/text_helpers.h"

namespace app {

platform::Cp932String TotalsDescription(const platform::Cp932String& tekiyou1) {
  static const std::string slash = platform::Cp932String::FromUtf8("／").bytes();
  static const platform::Cp932String other = platform::Cp932String::FromUtf8("その他");
  const std::string& text = tekiyou1.bytes();
  // Most descriptions have no "／" at all: the plain search answers them
  // without the character walk.
  const std::size_t found = text.find(slash) == std::string::npos ? std::string::npos : DbcsFind(slash, text);
  const std::string head = found == std::string::npos ? text : text.substr(0, found);
  std::string cut = platform::Cp932Cut(head, 40);
  if (cut.empty()) return other;
  return platform::Cp932String(std::move(cut));
}

}  // namespace app
