/*
 * Builds a message by copying a pattern and filling in its arguments.
 */
#include "platform/data/data_messages.h"

namespace platform {

std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      // Once the arguments run out, a placeholder is dropped; surplus arguments are ignored.
      if (arg != args.end()) out.append(*arg++);
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

}  // namespace platform
