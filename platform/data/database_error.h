#pragma once
// The data-access layer's exception for database failures; the engine's own
// error exception derives from it so that callers can catch either.

#include <stdexcept>
#include <string>

namespace platform {

class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
