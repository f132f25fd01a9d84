#include "platform/os/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

std::string SystemTempFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string folder = (env != nullptr && env[0] == '/') ? env : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string UserPrivateFolder() { return UserPrivateFolder(SystemTempFolder()); }

std::string UserPrivateFolder(const std::string& temp_folder) {
  std::string folder = temp_folder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + "kura-" + std::to_string(geteuid()) + "/";
}

bool EnsurePrivateFolder(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;

  // Judge what is there now through a descriptor opened without following a
  // link, so that nothing can be swapped in between the check and the fix.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) errno = EACCES;  // a link in place of the folder
    return false;
  }
  struct stat st {};
  bool safe = fstat(fd, &st) == 0;
  if (safe && (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())) {
    errno = EACCES;
    safe = false;
  }
  if (safe && (st.st_mode & 07777) != 0700) safe = fchmod(fd, 0700) == 0;
  const int saved = errno;
  close(fd);
  errno = saved;
  return safe;
}

}  // namespace platform
