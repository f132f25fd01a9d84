#include "platform/os/share_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/os/file_handle.h"

namespace platform {
namespace {

constexpr std::int64_t kHasRead = kShareBase + 0;
constexpr std::int64_t kHasWrite = kShareBase + 1;
constexpr std::int64_t kDeniesRead = kShareBase + 2;
constexpr std::int64_t kDeniesWrite = kShareBase + 3;

// True when a handle other than `fd` holds any lock on [start, start + length).
// Returns false with errno set when the kernel cannot answer.
bool Held(int fd, std::int64_t start, std::int64_t length, bool& held) {
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
  held = probe.l_type != F_UNLCK;
  return true;
}

bool Take(int fd, bool fd_readable, std::int64_t byte) {
  struct flock lock = {};
  // A shared lock needs a readable descriptor; a file we may only write
  // takes an exclusive one, which errs on the side of refusing.
  lock.l_type = fd_readable ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

bool AcquireShare(int fd, bool fd_readable, unsigned access, unsigned share) {
  struct Rule {
    bool applies;
    std::int64_t byte;
  };
  const Rule refusals[] = {
      {(access & kAccessRead) != 0, kDeniesRead},
      {(access & kAccessWrite) != 0, kDeniesWrite},
      {(share & kShareRead) == 0, kHasRead},
      {(share & kShareWrite) == 0, kHasWrite},
  };
  for (const Rule& rule : refusals) {
    if (!rule.applies) continue;
    bool held = false;
    if (!Held(fd, rule.byte, 1, held)) return false;
    if (held) {
      errno = EACCES;
      return false;
    }
  }
  const Rule takes[] = {
      {(access & kAccessRead) != 0, kHasRead},
      {(access & kAccessWrite) != 0, kHasWrite},
      {(share & kShareRead) == 0, kDeniesRead},
      {(share & kShareWrite) == 0, kDeniesWrite},
  };
  for (const Rule& rule : takes) {
    if (rule.applies && !Take(fd, fd_readable, rule.byte)) return false;
  }
  return true;
}

bool OpenElsewhere(int fd) {
  bool held = false;
  // Every handle holds "has read" or "has write"; when the kernel cannot
  // answer, count the file as open rather than risk deleting a file in use.
  if (!Held(fd, kHasRead, 2, held)) return true;
  return held;
}

ShareGate::ShareGate(int fd) : fd_(fd), held_(false) {
  int result;
  do {
    result = flock(fd_, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  held_ = result == 0;
}

ShareGate::~ShareGate() {
  if (held_) {
    const int saved = errno;
    flock(fd_, LOCK_UN);
    errno = saved;
  }
}

}  // namespace platform
