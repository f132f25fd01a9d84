#include "platform/os/folder_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/os/file_system.h"

namespace platform {

FolderHandle::~FolderHandle() { Close(); }

bool FolderHandle::Open(const std::string& path) {
  Close();
  path_ = path;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 >= path.size()) return false;
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  // O_PATH: the folder is only looked in, never read; it needs the same
  // search right on the folder as the full path's walk would.
  fd_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return false;
  leaf_ = path.substr(slash + 1);
  return true;
}

void FolderHandle::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  path_.clear();
  leaf_.clear();
}

std::int64_t FolderHandle::FileSize() const {
  if (fd_ < 0) return FileSizeAtPath(path_);
  struct stat st;
  if (fstatat(fd_, leaf_.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool FolderHandle::CreateWhole(const void* bytes, std::size_t size) const {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  // Another program that makes the file meanwhile keeps its own: the name
  // is given only where there is none, and never to a file half-written.
  const int file = openat(fd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (file < 0) return false;
  const auto* at = static_cast<const char*>(bytes);
  std::size_t left = size;
  while (left > 0) {
    const ssize_t written = write(file, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  bool made = false;
  if (left == 0) {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file);
    made = linkat(AT_FDCWD, self, fd_, leaf_.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  const int saved = errno;
  close(file);
  errno = saved;
  return made;
}

}  // namespace platform
