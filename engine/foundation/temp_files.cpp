#include "engine/foundation/temp_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "engine/foundation/os_questions.h"
#include "engine/foundation/path_routines.h"
#include "engine/storage/engine_error.h"
#include "platform/os/cp932.h"
#include "platform/os/private_folder.h"

namespace kura {
namespace {

constexpr int kCounterRange = 65536;

// The operating system's name for an engine name: separators become "/"
// (never a trail byte 0x5C) and the CP932 text becomes UTF-8.
std::string OsPathOf(std::string_view name) {
  std::string path(name);
  for (std::size_t pos = 0; pos < path.size(); ++pos) {
    if (IsPathDelimiterAt(path, pos)) path[pos] = '/';
  }
  return platform::Cp932ToUtf8(path);
}

std::uint16_t EngineErrorOf(int error) {
  switch (error) {
    case ENOENT: case ENOTDIR: return KURA_OSENOENT;
    case EACCES: case EPERM: case EROFS: return KURA_OSEACCES;
    default: return KURA_OSUNKNOWN;
  }
}

}  // namespace

bool FileExists(std::string_view name, bool in_memory) {
  // Memory files live only in the file list, which answers for them.
  if (in_memory) return false;
  struct stat info;
  return stat(OsPathOf(name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string UniqueTempFileName(std::string_view directory, std::string_view extension,
                               bool in_memory) {
  std::string prefix =
      IncludeTrailingPathDelimiter(directory) + std::to_string(OSGetCurrentThreadId()).substr(0, 5);
  for (int counter = 0; counter < kCounterRange; ++counter) {
    std::string candidate = prefix + std::to_string(counter) + std::string(extension);
    if (in_memory) {
      if (!FileExists(candidate, true)) return candidate;
      continue;
    }
    int error = platform::CreateFileExclusive(OsPathOf(candidate));
    if (error == 0) return candidate;
    if (error != EEXIST) RaiseEngineError(EngineErrorOf(error), {.table = candidate});
  }
  RaiseEngineError(KURA_OSEACCES, {.table = prefix + std::string(extension)});
}

}  // namespace kura
