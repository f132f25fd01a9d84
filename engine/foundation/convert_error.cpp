/*
 * Builds the text of a conversion error in one pass and throws it; inserted arguments are not
 * scanned for further places, and arguments without a place are dropped.
 */
#include "engine/foundation/convert_error.h"

namespace kura {

void RaiseConvertError(std::string_view format,
                       std::initializer_list<std::string_view> arguments) {
  std::string message;
  auto argument = arguments.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' &&
        argument != arguments.end()) {
      message += *argument++;
      ++i;
    } else {
      message += format[i];
    }
  }
  throw EConvertError(message);
}

}  // namespace kura
