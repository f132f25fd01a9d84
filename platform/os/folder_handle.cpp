#include "platform/os/folder_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace platform
