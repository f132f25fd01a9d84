#pragma once
// What a positioned read of a file handle brings, as text, for tests that
// compare file contents.

#include <cstdint>
#include <string>

#include "platform/os/file_handle.h"

namespace platform::testing {

// `count` bytes read at `offset` (fewer at the end of the file); "(failed)"
// when the read fails.
inline std::string ReadTextAt(FileHandle handle, std::int64_t offset, std::int64_t count) {
  std::string text(static_cast<std::size_t>(count), '\0');
  const std::int64_t got = ReadFileAt(handle, offset, text.data(), count);
  if (got < 0) return "(failed)";
  text.resize(static_cast<std::size_t>(got));
  return text;
}

}  // namespace platform::testing
