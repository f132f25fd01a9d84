#pragma once
// The data-access layer's exception for database failures; the engine's own
// error exception derives from it so that callers can catch either. The
// message is UTF-8, ready for a message box.

#include <stdexcept>
#include <string>

namespace platform {

class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const std::string& message) : std::runtime_error(message) {}
};

// Raises EDatabaseError with the message.
[[noreturn]] void DatabaseError(const std::string& message);

}  // namespace platform
