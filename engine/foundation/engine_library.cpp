/*
 * Holds the single running library and keeps the default file list pointing into it for exactly as
 * long as it lives; a repeated start keeps the existing instance and its pools.
 */
#include "engine/foundation/engine_library.h"

#include <memory>

#include "engine/foundation/os_questions.h"

namespace kura {
namespace {

// Start and stop run on the engine's one thread; other threads only read.
std::unique_ptr<TEngineLibrary> running_library;
bool is_windows_95 = false;

}  // namespace

TEngineLibrary::TEngineLibrary() = default;
TEngineLibrary::~TEngineLibrary() = default;

bool IsWindows95Version(double os_version, int platform_id) {
  return os_version == 4.0 && platform_id == 1;
}

bool IsWindows95() { return is_windows_95; }

void StartEngineLibrary() {
  if (running_library) return;
  is_windows_95 = IsWindows95Version(OSGetVersion(), OSGetPlatformId());
  running_library = std::make_unique<TEngineLibrary>();
  SetDefaultFileList(&running_library->FileList());
}

void StopEngineLibrary() {
  if (!running_library) return;
  // Must come before the reset, or the default would briefly point at a destroyed list.
  SetDefaultFileList(nullptr);
  running_library.reset();
}

TEngineLibrary* RunningEngineLibrary() { return running_library.get(); }

}  // namespace kura
