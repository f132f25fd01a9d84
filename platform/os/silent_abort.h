#pragma once
// The silent exception: an operation the user cancelled ends with it, and the
// layers that show errors pass it by without a message.

#include <exception>

namespace platform {

class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace platform
