/*
 * Keeps one process-wide pointer to the hook table in an atomic, so installing and reading need no
 * lock.
 */
#include "engine/foundation/sql_engine_hooks.h"

#include <atomic>

namespace kura {
namespace {

std::atomic<const TSqlEngineHooks*> installed_hooks{nullptr};

}  // namespace

void InstallSqlEngineHooks(const TSqlEngineHooks* hooks) { installed_hooks.store(hooks); }

const TSqlEngineHooks* SqlEngineHooks() { return installed_hooks.load(); }

}  // namespace kura
