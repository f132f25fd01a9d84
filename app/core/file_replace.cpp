#include "app/core/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/os/disk_sync.h"
#include "platform/os/private_folder.h"

namespace app {

namespace {

// Writes all of `bytes`; false with errno set on failure.
bool WriteAllBytes(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int ReplaceFileContents(const std::string& path, const std::string& bytes) {
  if (path.empty()) return ENOENT;
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
  int created = platform::CreateFileExclusive(temporary);
  if (created == EEXIST) {
    // Left by an earlier run of a process with this id that ended mid-write.
    ::unlink(temporary.c_str());
    created = platform::CreateFileExclusive(temporary);
  }
  if (created != 0) return created;
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  int error = fd < 0 ? errno : 0;
  if (error == 0 && (!WriteAllBytes(fd, bytes) || !platform::SyncFileWhole(fd))) error = errno;
  if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace app
