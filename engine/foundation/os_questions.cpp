/*
 * Answers process, host and folder questions with Linux calls, converting folder paths from UTF-8
 * to CP932 on return. Folder failures raise an engine error, while a failed host name lookup gives
 * an empty string.
 */
#include "engine/foundation/os_questions.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "platform/os/cp932.h"
#include "platform/os/private_folder.h"

namespace kura {

std::string OSGetCurrentDir() {
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE says only that the path did not fit, so the buffer doubles and the call is repeated.
    if (errno != ERANGE) RaiseEngineError(KURA_OSENOENT);
    buffer.resize(buffer.size() * 2);
  }
  return platform::Utf8ToCp932(buffer.data());
}

std::string OSGetTempDir() {
  std::string folder;
  if (platform::UserPrivateFolder(folder) != 0) {
    std::string name = platform::SystemTempFolder() + "/kura-" + std::to_string(geteuid());
    RaiseEngineError(KURA_OSEACCES, {.table = name});
  }
  return platform::Utf8ToCp932(folder);
}

std::string OSGetComputerName() {
  // A truncated host name may come back unterminated; the zeroed array and the byte held back from
  // the call guarantee a terminator.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return std::string(name).substr(0, 15);
}

double OSGetVersion() { return kOSVersion; }

int OSGetPlatformId() { return kOSPlatformNT; }

std::uint32_t OSGetCurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

std::uint32_t OSGetCurrentThreadId() {
  return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

}  // namespace kura
