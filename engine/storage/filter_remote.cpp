// Filters of a cursor of a remote session travel to the database server:
// adding one gives it the server's handle (and, for an expression, the
// server's optimisation level), switching and dropping move the cursor
// where the server says. Placeholder until the remote client carries them.
#include <stdexcept>

#include "engine/storage/data_cursor.h"

namespace kura {

void TDataCursor::SendFilterRequest(TFilterRequest, TFilter*) {
  throw std::logic_error("filters of remote cursors are not built yet");
}

}  // namespace kura
