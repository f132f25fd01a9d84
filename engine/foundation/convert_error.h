#pragma once
// The exception of value conversions: a text that is not a value of the
// wanted type, or a value that does not fit where it goes.

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kura {

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises EConvertError with the format's "%s" places filled with the
// arguments in order; places beyond the arguments stay as they are.
[[noreturn]] void RaiseConvertError(std::string_view format,
                                    std::initializer_list<std::string_view> arguments);

}  // namespace kura
