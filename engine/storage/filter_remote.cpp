// Filters of a cursor of a remote session travel to the database server:
// adding one gives it the server's handle (and, for an expression, the
// server's optimisation level), switching and dropping move the cursor
// where the server says. Until the remote client carries them, a remote
// cursor refuses its filters.
#include "engine/storage/data_cursor.h"
#include "engine/storage/engine_error.h"

namespace kura {

void TDataCursor::SendFilterRequest(TFilterRequest, TFilter*) {
  RaiseCursorError(KURA_REMOTEINVREQUEST);
}

}  // namespace kura
