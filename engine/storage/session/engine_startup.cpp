/*
 * Holds the process's one engine state, a flag and the default session, and moves both together:
 * start-up brings the library up before the session, and shut-down takes them down in reverse.
 */
#include "engine/storage/session/engine_startup.h"

#include "engine/foundation/engine_library.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/engine_error.h"

namespace kura {
namespace {

// Start-up and shut-down run on the engine's one thread.
bool initialised = false;
TDataSession* default_session = nullptr;

}  // namespace

void InitializeEngine() {
  if (initialised) return;
  initialised = true;
  StartEngineLibrary();
  default_session = new TDataSession(false);
}

void ShutdownEngine() {
  if (!initialised) return;
  delete default_session;
  default_session = nullptr;
  StopEngineLibrary();
  initialised = false;
}

TDataSession* GetDefaultSession() {
  if (!initialised) RaiseEngineError(KURA_NOTINITIALIZED);
  return default_session;
}

// ShutdownEngine deletes whatever is stored here, so the session must come from new, or be null.
void SetDefaultSession(TDataSession* session) { default_session = session; }

void CreateDataSession(TDataSession*& session, bool server_side) {
  session = new TDataSession(server_side);
}

void FreeDataSession(TDataSession*& session) {
  delete session;
  session = nullptr;
}

}  // namespace kura
