#pragma once
// A screen's event handler runs inside Qt's event loop, which no exception
// may cross: Guarded runs the handler and hands what it raised to the
// application's handler (EAbort, the silent stop, is passed over there).

#include <utility>

#include "platform/data/abort.h"

namespace app {

template <class Handler>
void Guarded(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    platform::HandleApplicationException();
  }
}

}  // namespace app
