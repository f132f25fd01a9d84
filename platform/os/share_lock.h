#pragma once
// Windows sharing modes emulated with open-file-description locks.
//
// Every handle holds shared (read) locks on bytes that say what it does and
// what it refuses to others:
//   kShareBase + 0  has read access       kShareBase + 2  denies read
//   kShareBase + 1  has write access      kShareBase + 3  denies write
// A new open (access A, share S) is allowed, as on Windows, when for every
// existing handle (Ae, Se): A is within Se and Ae is within S. It first asks
// the kernel (F_OFD_GETLK) whether another handle holds a byte that refuses
// it, then takes its own bytes. A short whole-file flock() makes the check
// and the take one step against other openers; flock works on read-only
// descriptors, unlike an exclusive byte-range lock.
//
// The bytes lie far above the lock regions the engine uses below 4 GiB and
// never overlap them.

#include <cstdint>

namespace platform {

inline constexpr std::int64_t kShareBase = 0x7FFFFFFF00000000;
inline constexpr std::int64_t kShareBytes = 4;

// Checks and takes the sharing bytes of a new handle on `fd`. Returns false
// with errno EACCES when another handle's sharing refuses the open (or with
// the system's errno when a lock call fails).
bool AcquireShare(int fd, bool fd_readable, unsigned access, unsigned share);

// True when some handle (of any process, other than `fd` itself) has the file
// open. Used before deleting or renaming. Runs inside the gate below.
bool OpenElsewhere(int fd);

// The whole-file flock() gate around a check and what follows it.
class ShareGate {
 public:
  explicit ShareGate(int fd);
  ~ShareGate();
  ShareGate(const ShareGate&) = delete;
  ShareGate& operator=(const ShareGate&) = delete;

 private:
  int fd_;
  bool held_;
};

}  // namespace platform
