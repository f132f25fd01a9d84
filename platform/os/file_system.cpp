#include "platform/os/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "platform/os/disk_sync.h"
#include "platform/os/file_handle.h"
#include "platform/os/file_path.h"
#include "platform/os/share_lock.h"

namespace platform {
namespace {

// The read-only attribute: nobody may write the file. Write access refused
// only to us, or read-only media, is not the attribute: another program may
// still change the file, and the open finds the refusal by itself.
bool ReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Runs `action` unless some handle has the regular file at `path` open,
// checked and done inside the sharing gate so that no open slips between.
template <typename Action>
bool UnlessOpen(const std::string& path, const struct stat& st, Action action) {
  if (!S_ISREG(st.st_mode)) return action();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // A file we cannot read we cannot check either; the action decides.
  if (fd < 0) return action();
  bool done;
  {
    ShareGate gate(fd);
    if (OpenElsewhere(fd)) {
      errno = EACCES;
      done = false;
    } else {
      done = action();
    }
  }
  const int saved = errno;
  close(fd);
  errno = saved;
  return done;
}

bool CopyContents(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// Moves a regular file to another file system: copy (keeping the mode and
// the modification time), then delete the original. Any failure removes the
// copy and leaves the original.
bool MoveAcross(const std::string& from, const std::string& to, const struct stat& st) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    const int saved = errno;
    close(in);
    errno = saved;
    return false;
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  bool ok = CopyContents(in, out) && SyncFileWhole(out) && futimens(out, times) == 0;
  int saved = errno;
  close(in);
  if (close(out) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && unlink(from.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) unlink(to.c_str());
  errno = saved;
  return ok;
}

FileIdentity FileIdentityOfStat(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::int64_t FileSizeAtPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

std::int64_t FileSizeOfHandle(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool DeleteFile(std::string_view name) {
  std::optional<std::string> path = ResolveFilePath(name);
  if (!path) return false;
  struct stat st;
  if (lstat(path->c_str(), &st) != 0) return false;
  // Windows refuses to delete a read-only file, and a folder as a file.
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && ReadOnly(st))) {
    errno = EACCES;
    return false;
  }
  // A descriptor this process kept of the file would hold its space.
  DropKeptFile(FileIdentityOfStat(st));
  return UnlessOpen(*path, st, [&] { return unlink(path->c_str()) == 0; });
}

bool MoveFile(std::string_view old_name, std::string_view new_name) {
  std::optional<std::string> from = ResolveFilePath(old_name);
  std::optional<std::string> target = ResolveFilePath(new_name);
  std::optional<std::string> to = ResolveFolderPath(new_name);
  if (!from || !target || !to) return false;
  struct stat st;
  if (lstat(from->c_str(), &st) != 0) return false;
  struct stat existing;
  if (lstat(target->c_str(), &existing) == 0) {
    // Only the same file under another spelling may be "replaced".
    if (!SameFile(st, existing)) {
      errno = EEXIST;
      return false;
    }
    if (*to == *from) return true;
  }
  // Kept under its old name, a descriptor would be taken for the file the
  // old name leads to next.
  DropKeptFile(FileIdentityOfStat(st));
  return UnlessOpen(*from, st, [&] {
    if (renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    if (errno == EINVAL) {
      // A file system without the no-replace flag: check, then rename.
      struct stat other;
      if (lstat(to->c_str(), &other) == 0 && !SameFile(st, other)) {
        errno = EEXIST;
        return false;
      }
      if (rename(from->c_str(), to->c_str()) == 0) return true;
    }
    if (errno == EXDEV && S_ISREG(st.st_mode)) return MoveAcross(*from, *to, st);
    return false;
  });
}

std::int32_t GetFileAttributes(std::string_view name) {
  std::optional<std::string> path = ResolveFilePath(name);
  if (!path) return -1;
  return GetResolvedPathAttributes(*path);
}

std::int32_t GetResolvedPathAttributes(const std::string& path, FileIdentity* identity) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  if (identity != nullptr) {
    *identity = FileIdentityOfStat(st);
  }
  std::int32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kAttributeDirectory;
  if (ReadOnly(st)) attributes |= kAttributeReadOnly;
  return attributes == 0 ? kAttributeNormal : attributes;
}

bool FlushFolderOf(std::string_view name) {
  std::optional<std::string> path = ResolveFilePath(name);
  if (!path) return false;
  const std::size_t slash = path->rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path->substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = SyncFileWhole(fd);
  const int error = errno;
  close(fd);
  errno = error;
  return flushed;
}

std::int32_t GetFileAge(std::string_view name) {
  std::optional<std::string> path = ResolveFilePath(name);
  if (!path) return -1;
  struct stat st;
  if (stat(path->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  struct tm local;
  if (localtime_r(&st.st_mtime, &local) == nullptr) return -1;
  const int year = local.tm_year + 1900;
  if (year < 1980) return (1 << 16) | (1 << 21);  // 1980-01-01 00:00:00
  if (year > 2107) {
    local = {};
    local.tm_year = 2107 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 58;
  }
  const std::uint32_t dos = (static_cast<std::uint32_t>(local.tm_year + 1900 - 1980) << 25) |
                            (static_cast<std::uint32_t>(local.tm_mon + 1) << 21) |
                            (static_cast<std::uint32_t>(local.tm_mday) << 16) |
                            (static_cast<std::uint32_t>(local.tm_hour) << 11) |
                            (static_cast<std::uint32_t>(local.tm_min) << 5) |
                            static_cast<std::uint32_t>(local.tm_sec / 2);
  return static_cast<std::int32_t>(dos);
}

}  // namespace platform
