/*
 * Finds free names by counting up from 0 behind a fixed prefix. For a disk file the probe is the
 * exclusive create itself, so finding a name and claiming it are one step; for a memory file only
 * the file list is asked and nothing is reserved. CreateUniqueTempFile then creates the file under
 * that name and gives a disk claim back when this fails.
 */
#include "engine/foundation/temp_files.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/foundation/file_handler.h"
#include "engine/foundation/file_list.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/os_questions.h"
#include "engine/foundation/path_routines.h"
#include "engine/foundation/engine_error.h"
#include "platform/os/file_path.h"
#include "platform/os/private_folder.h"

namespace kura {
namespace {

constexpr int kCounterRange = 65536;

}  // namespace

bool FileExists(std::string_view name, bool in_memory) {
  return DefaultFileList().FileExists(name, in_memory ? TFileKind::Memory : TFileKind::Disk);
}

std::string UniqueTempFileName(std::string_view directory, std::string_view extension,
                               bool in_memory) {
  // Threads whose ids share their first five digits share this prefix; for disk files the
  // exclusive create then moves the later one to another counter.
  std::string prefix =
      IncludeTrailingPathDelimiter(directory) + std::to_string(OSGetCurrentThreadId()).substr(0, 5);
  for (int counter = 0; counter < kCounterRange; ++counter) {
    std::string candidate = prefix + std::to_string(counter) + std::string(extension);
    if (in_memory) {
      if (!FileExists(candidate, true)) return candidate;
      continue;
    }
    // The same name translation as the file list, so that the file claimed
    // here is the one the file list opens later.
    std::optional<std::string> path = platform::ResolveFolderPath(candidate);
    if (!path) RaiseEngineError(KURA_OSENOENT, {.table = candidate});
    int error = platform::CreateFileExclusive(*path);
    if (error == 0) return candidate;
    // Only EEXIST means that the name is taken and the next counter is worth trying; another error
    // ends the search.
    if (error != EEXIST) RaiseEngineError(OSErrorToEngineError(error), {.table = candidate});
  }
  RaiseEngineError(KURA_OSEACCES, {.table = prefix + std::string(extension)});
}

void CreateUniqueTempFile(TFileHandler& file, std::string_view directory,
                          std::string_view extension) {
  file.FileName = UniqueTempFileName(directory, extension, file.InMemory);
  try {
    // For a disk file the empty file of the claim already exists at this point.
    file.CreateFile();
  } catch (...) {
    // The create's own error is the one to report.
    if (!file.InMemory) DropFailure([&] { file.DeleteFile(); });
    throw;
  }
}

}  // namespace kura
