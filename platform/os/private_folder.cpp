/*
 * Sets up a per-user temporary folder and claims files by exclusive creation. UserPrivateFolder
 * takes the parent from the environment; UserPrivateFolderIn then creates the folder or accepts
 * one already there, and verifies it in both cases before handing out its path. Errors travel back
 * as errno values, with 0 for success.
 */
#include "platform/os/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

// Checks an existing folder through a descriptor, so that what is checked is
// what was opened.
int VerifyOwnFolder(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info;
  int error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISDIR(info.st_mode)) {
    error = ENOTDIR;
  } else if (info.st_uid != geteuid()) {
    error = EACCES;
  } else if ((info.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
    error = errno;
  }
  close(fd);
  return error;
}

}  // namespace

std::string SystemTempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') return tmpdir;
  return "/tmp";
}

int UserPrivateFolderIn(const std::string& parent, std::string& folder) {
  std::string path = parent;
  if (path.empty() || path.back() != '/') path += '/';
  path += "kura-" + std::to_string(geteuid());
  // EEXIST also covers a link or a plain file with that name; VerifyOwnFolder tells them apart
  // next.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  if (int error = VerifyOwnFolder(path); error != 0) return error;
  // Set only after the check, so a failed call leaves the caller's string as it was.
  folder = path + '/';
  return 0;
}

int UserPrivateFolder(std::string& folder) {
  return UserPrivateFolderIn(SystemTempFolder(), folder);
}

int CreateFileExclusive(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

}  // namespace platform
