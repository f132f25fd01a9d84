#include "platform/ui/single_instance_folder.h"

#include <cstdlib>

#include "platform/os/private_folder.h"

namespace platform {

int SingleInstanceFolder(std::string& folder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return UserPrivateFolderIn(runtime, folder);
  // Not TMPDIR: a copy started with another one must find the same claim.
  return UserPrivateFolderIn("/tmp", folder);
}

}  // namespace platform
