#pragma once
// The engine error code an action raises, for tests that expect failures.

#include <cstdint>
#include <utility>

#include "engine/foundation/engine_error.h"

namespace kura {

// The code of the EKuraEngineError that `action` raises, 0 when it raises none.
template <class Action>
std::uint16_t RaisedCode(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const EKuraEngineError& e) {
    return e.ErrorCode;
  }
  return 0;
}

}  // namespace kura
