#pragma once
// Bringing the engine up and down: the engine library's process-wide
// services and the default session that the dataset components use.

namespace kura {

class TDataSession;

// Starts the engine library and creates the default session; calling it
// again while initialised does nothing.
void InitializeEngine();
// Frees the default session and stops the engine library; nothing when not
// initialised.
void ShutdownEngine();

// The default session; raises 10758 KURA_NOTINITIALIZED when the engine is
// not initialised.
TDataSession* GetDefaultSession();
// Replaces the default session reference; the previous session is not freed.
void SetDefaultSession(TDataSession* session);

// A new session for a session component; the caller frees it with
// FreeDataSession.
void CreateDataSession(TDataSession*& session, bool server_side);
// Frees the session unless it is none, and clears the reference.
void FreeDataSession(TDataSession*& session);

}  // namespace kura
