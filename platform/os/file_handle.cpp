#include "platform/os/file_handle.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/disk_sync.h"
#include "platform/os/file_path.h"
#include "platform/os/file_system.h"
#include "platform/os/prefault.h"
#include "platform/os/share_lock.h"

namespace platform {
namespace {

using InodeKey = std::pair<dev_t, ino_t>;

// What this process knows about one file's locks: the kernel lets a handle
// lock over its own locks, and lets two read-only descriptors both hold
// shared locks, so overlaps within the process are refused here.
// Ranges of some length never overlap, so they are kept by their start and
// found in logarithmic time. A program that locks each record it adds in a
// long transaction holds many one-byte locks side by side: adjacent one-byte
// locks of one handle are kept as one run of bytes, each of which is a lock
// of its own, so that the common lock and unlock only grow or shrink a run
// and allocate nothing. Locks of no length conflict with nothing and are only
// kept for their unlock.
class LockedRanges {
 public:
  bool Overlaps(std::uint64_t offset, std::uint64_t length) const {
    if (length == 0) return false;
    // Only the last range starting before the end can reach into the bytes.
    auto after = ranges_.lower_bound(offset + length);
    if (after == ranges_.begin()) return false;
    const auto& [start, before] = *std::prev(after);
    return start + before.length > offset;
  }
  // A range Overlaps finds free.
  void Add(FileHandle handle, std::uint64_t offset, std::uint64_t length) {
    if (length == 0) {
      empty_.push_back(EmptyLock{handle, offset});
    } else if (length > 1) {
      Insert(ranges_.end(), offset, Held{handle, length, false});
    } else {
      AddBytes(handle, offset, 1);
    }
  }
  bool Holds(FileHandle handle, std::uint64_t offset, std::uint64_t length) const {
    if (length == 0) return FindEmpty(handle, offset) != empty_.end();
    if (length == 1) return HoldsBytes(handle, offset, 1);
    auto it = ranges_.find(offset);
    return it != ranges_.end() && !it->second.bytes && it->second.handle == handle &&
           it->second.length == length;
  }
  // `count` one-byte locks from `offset`, which no range overlaps: they join
  // the runs of the handle that end just below them or start just above
  // them.
  void AddBytes(FileHandle handle, std::uint64_t offset, std::uint64_t count) {
    const std::uint64_t end = offset + count;
    auto above = ranges_.upper_bound(offset);
    const bool joins_above = above != ranges_.end() && above->first == end &&
                             above->second.bytes && above->second.handle == handle;
    if (above != ranges_.begin()) {
      auto below = std::prev(above);
      if (below->second.bytes && below->second.handle == handle &&
          below->first + below->second.length == offset) {
        below->second.length += count;
        if (joins_above) {
          below->second.length += above->second.length;
          Erase(above);
        }
        return;
      }
    }
    if (joins_above) {
      MoveStart(above, offset, std::next(above));
    } else {
      Insert(above, offset, Held{handle, count, true});
    }
  }
  // A range Holds gives.
  void Remove(FileHandle handle, std::uint64_t offset, std::uint64_t length) {
    if (length == 0) {
      empty_.erase(FindEmpty(handle, offset));
    } else if (length == 1) {
      RemoveBytes(offset, 1);
    } else if (auto it = ranges_.find(offset); it != ranges_.end()) {
      Erase(it);
    }
  }
  // Whether `handle` holds each of the `count` one-byte locks from `offset`.
  bool HoldsBytes(FileHandle handle, std::uint64_t offset, std::uint64_t count) const {
    const std::uint64_t end = offset + count;
    if (count == 0 || end < offset) return false;
    auto it = Containing(offset);
    for (std::uint64_t at = offset; at < end; ++it) {
      if (it == ranges_.end() || it->first > at || !it->second.bytes ||
          it->second.handle != handle) {
        return false;
      }
      at = it->first + it->second.length;
    }
    return true;
  }
  // Whether `handle` holds a range in [offset, offset + count) that is not
  // a run of one-byte locks.
  bool HoldsRangeIn(FileHandle handle, std::uint64_t offset, std::uint64_t count) const {
    const std::uint64_t end = offset + count;
    for (auto it = Containing(offset); it != ranges_.end() && it->first < end; ++it) {
      if (!it->second.bytes && it->second.handle == handle) return true;
    }
    return false;
  }
  // Whether `handle` holds a lock on any byte of [from, to).
  bool HandleHoldsBetween(FileHandle handle, std::uint64_t from, std::uint64_t to) const {
    if (from >= to) return false;
    for (auto it = Containing(from); it != ranges_.end() && it->first < to; ++it) {
      if (it->second.handle == handle) return true;
    }
    return false;
  }
  // Bytes HoldsBytes gives; the runs they cut keep the bytes around them.
  void RemoveBytes(std::uint64_t offset, std::uint64_t count) { RemoveBytesOf({}, offset, count); }
  // The one-byte locks of `only` (of any holder when none) in the bytes.
  void RemoveBytesOf(std::optional<FileHandle> only, std::uint64_t offset, std::uint64_t count) {
    const std::uint64_t end = offset + count;
    for (auto it = Containing(offset); it != ranges_.end() && it->first < end;) {
      const std::uint64_t start = it->first;
      const std::uint64_t stop = start + it->second.length;
      auto next = std::next(it);
      if (only && it->second.handle != *only) {
        it = next;
        continue;
      }
      if (start < offset) {
        it->second.length = offset - start;
        if (stop > end) Insert(next, end, Held{it->second.handle, stop - end, true});
      } else if (stop > end) {
        MoveStart(it, end, next);
      } else {
        Erase(it);
      }
      it = next;
    }
  }
  void RemoveHandle(FileHandle handle) {
    std::erase_if(ranges_, [&](const auto& entry) { return entry.second.handle == handle; });
    std::erase_if(empty_, [&](const EmptyLock& lock) { return lock.handle == handle; });
  }

 private:
  // A range locked as one (`bytes` false), or a run of `length` adjacent
  // one-byte locks of the handle (`bytes` true).
  struct Held {
    FileHandle handle;
    std::uint64_t length;
    bool bytes;
  };
  struct EmptyLock {
    FileHandle handle;
    std::uint64_t offset;
  };
  using Map = std::map<std::uint64_t, Held>;

  // The range holding byte `offset`, else the first one after it.
  Map::const_iterator Containing(std::uint64_t offset) const {
    auto it = ranges_.upper_bound(offset);
    if (it != ranges_.begin()) {
      auto before = std::prev(it);
      if (before->first + before->second.length > offset) return before;
    }
    return it;
  }
  Map::iterator Containing(std::uint64_t offset) {
    // An empty erase turns the constant iterator into one that changes.
    const Map::const_iterator found = std::as_const(*this).Containing(offset);
    return ranges_.erase(found, found);
  }

  // Lets the run at `it` start at `start` (within it, or just below it when
  // it grows by the bytes before it): its node is moved, not made anew.
  void MoveStart(Map::iterator it, std::uint64_t start, Map::iterator hint) {
    const std::uint64_t stop = it->first + it->second.length;
    auto node = ranges_.extract(it);
    node.key() = start;
    node.mapped().length = stop - start;
    ranges_.insert(hint, std::move(node));
  }

  // A node given up is kept for the next range: a read lock taken and given
  // back for every statement then allocates nothing.
  Map::iterator Insert(Map::const_iterator hint, std::uint64_t start, Held held) {
    if (spare_.empty()) return ranges_.emplace_hint(hint, start, held);
    spare_.key() = start;
    spare_.mapped() = held;
    return ranges_.insert(hint, std::move(spare_));
  }
  void Erase(Map::iterator it) { spare_ = ranges_.extract(it); }

  std::vector<EmptyLock>::const_iterator FindEmpty(FileHandle handle,
                                                   std::uint64_t offset) const {
    return std::find_if(empty_.begin(), empty_.end(), [&](const EmptyLock& lock) {
      return lock.handle == handle && lock.offset == offset;
    });
  }

  Map ranges_;
  Map::node_type spare_;
  std::vector<EmptyLock> empty_;
};

struct FileState {
  int handles = 0;
  bool delete_on_close = false;
  std::string path;
  // The engine name of the first open, for the folder's drop of what is
  // kept: a name needs no conversion to be compared, also while the
  // process ends.
  std::string name;
  LockedRanges locks;
};

// Positioned transfers of a file on a local disk copy from and into a shared
// map of it: the same page cache a pread or pwrite copies through, so a
// change written by any program through any handle is seen exactly as a
// pread would see it, at the cost of a copy instead of a system call. Only
// bytes below the size last known are copied; past it the size is asked
// again, and what lies past the file's end is left to pread (which reads
// short there) and pwrite (which makes the file longer).
struct FileMap {
  char* base = nullptr;
  std::size_t length = 0;
  // -1 until asked.
  std::int64_t known_size = -1;
};

struct HandleState {
  InodeKey inode;
  // The registry's entry of the inode, which outlives every handle on it.
  FileState* file;
  unsigned access;
  bool writable_fd;
  // A descriptor that reads, on a file system whose cache all programs
  // share (not a network one, where a lock is what brings others' changes).
  bool mappable = false;
  FileMap map;
};

// A descriptor CloseFileKeepingIt closed for everyone else and kept, with
// its map, for this process's next open of the same file. It holds no lock
// and no sharing byte: to other programs, and to the handles of this one,
// the file is closed.
struct KeptFile {
  FileHandle fd;
  InodeKey inode;
  // The path and the engine name it was opened by.
  std::string path;
  std::string name;
  unsigned access;
  bool writable_fd;
  FileMap map;
};

// Descriptors kept at most: the data, index and BLOB files of eight tables.
constexpr std::size_t kMaxKeptFiles = 24;

struct Registry {
  std::mutex mutex;
  std::map<FileHandle, HandleState> handles;
  std::map<InodeKey, FileState> files;
  // Oldest first.
  std::vector<KeptFile> kept;
};

// Set in a forked child: the registry it inherited is the parent's. A flag
// set at the fork, rather than the process id asked on every call, keeps
// each read and write to the one system call that moves the bytes.
std::atomic<bool> forked_since_use{false};

void NoteFork() { forked_since_use.store(true, std::memory_order_relaxed); }

// Never destroyed: file lists that live until the process ends close their
// handles from static destructors that may run after this one's would.
Registry& TheRegistry() {
  static Registry* registry = [] {
    pthread_atfork(nullptr, nullptr, NoteFork);
    return new Registry;
  }();
  return *registry;
}

// Locks the registry. A forked child starts with an empty one: the handles it
// inherited belong to the parent's open file descriptions, not to it.
void CloseKept(KeptFile& kept);

std::unique_lock<std::mutex> LockRegistry(Registry& registry) {
  std::unique_lock<std::mutex> guard(registry.mutex);
  if (forked_since_use.load(std::memory_order_relaxed)) {
    forked_since_use.store(false, std::memory_order_relaxed);
    registry.handles.clear();
    registry.files.clear();
    // The kept descriptors are the parent's: the child gives its copies up
    // and opens its own.
    for (KeptFile& kept : registry.kept) CloseKept(kept);
    registry.kept.clear();
  }
  return guard;
}

// The state of an open handle, with the registry locked by the caller;
// nullptr (errno EBADF) for a handle that is not open.
HandleState* FindLocked(Registry& registry, FileHandle handle) {
  auto it = registry.handles.find(handle);
  if (it == registry.handles.end()) {
    errno = EBADF;
    return nullptr;
  }
  return &it->second;
}

std::optional<HandleState> Find(FileHandle handle) {
  Registry& registry = TheRegistry();
  auto guard = LockRegistry(registry);
  HandleState* state = FindLocked(registry, handle);
  if (state == nullptr) return std::nullopt;
  return *state;
}

void Unmap(FileMap& map) {
  if (map.base != nullptr) munmap(map.base, map.length);
  map = FileMap{};
}

void CloseKept(KeptFile& kept) {
  const int saved = errno;
  Unmap(kept.map);
  close(kept.fd);
  errno = saved;
}

// Network file systems see other machines' writes only through their own
// protocol (and locks), not through a shared page cache.
bool OnLocalFileSystem(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE
    case 0x00C36400UL:  // Ceph
    case V9FS_MAGIC:
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC: return false;
    default: return true;
  }
}

// A copy from a map that a bus error (the file was cut below the bytes by
// someone who ignored the sharing rules) abandons instead of ending the
// program. Every other bus error goes to the handler that was there before.
// The guard is volatile and fenced against signals: an optimiser that sees
// it set before a copy and cleared after, read by nothing in between, would
// otherwise drop the first store and leave the bus error unguarded.
thread_local sigjmp_buf* volatile copy_guard = nullptr;
struct sigaction previous_bus_action;

void OnBusError(int signal, siginfo_t* info, void* context) {
  if (sigjmp_buf* guard = copy_guard) {
    copy_guard = nullptr;
    siglongjmp(*guard, 1);
  }
  // Not ours: the handler that was there before takes it (or the default
  // action) when the faulting instruction runs again.
  (void)signal;
  (void)info;
  (void)context;
  sigaction(SIGBUS, &previous_bus_action, nullptr);
}

bool InstallBusHandler() {
  static const bool installed = [] {
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    // Not blocked while handled: the jump out leaves the mask as it was.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &previous_bus_action) == 0;
  }();
  return installed;
}

bool GuardedCopy(void* target, const void* source, std::size_t count) {
  sigjmp_buf guard;
  if (sigsetjmp(guard, 0) != 0) return false;
  copy_guard = &guard;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(target, source, count);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  copy_guard = nullptr;
  return true;
}

// Makes the map reach `end` bytes within the file's size, with the
// registry locked; false when the bytes reach past the file's end, the file
// is too small to be worth a map, or no map can be made.
bool MapReaches(HandleState& state, int fd, std::int64_t end) {
  FileMap& map = state.map;
  if (end > map.known_size) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    map.known_size = st.st_size;
    if (end > map.known_size) return false;
  }
  // A table's journal, a query's small result or a small table, opened and
  // closed again and again, costs less in the few system calls of its reads
  // than in the faults and the unmap of a map.
  if (map.base == nullptr && map.known_size < kSmallestMappedFile) return false;
  if (static_cast<std::uint64_t>(end) <= map.length) return true;
  // Room to grow into: mapping past the end costs only address space.
  constexpr std::uint64_t kGrain = std::uint64_t{1} << 20;
  const std::uint64_t wanted =
      (static_cast<std::uint64_t>(map.known_size) * 2 + kGrain) / kGrain * kGrain;
  const std::int64_t known = map.known_size;
  if (map.base != nullptr) {
    // Grown in place or moved with its page tables: the pages this process
    // reached through the map stay reachable without a fault each.
    void* grown = mremap(map.base, map.length, wanted, MREMAP_MAYMOVE);
    if (grown != MAP_FAILED) {
      map.base = static_cast<char*>(grown);
      map.length = wanted;
      return true;
    }
  }
  Unmap(map);
  const int protection = state.writable_fd ? PROT_READ | PROT_WRITE : PROT_READ;
  void* base = mmap(nullptr, wanted, protection, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    state.mappable = false;
    return false;
  }
  map.base = static_cast<char*>(base);
  map.length = wanted;
  map.known_size = known;
  return true;
}

// Copies [offset, offset + count) from the file's map, with the registry
// locked; false when pread must do it (the bytes reach past the known
// size, the map cannot be made or the copy was cut short).
bool ReadFromMap(HandleState& state, int fd, std::int64_t offset, void* buffer,
                 std::int64_t count) {
  if (!MapReaches(state, fd, offset + count)) return false;
  if (!GuardedCopy(buffer, state.map.base + offset, static_cast<std::size_t>(count))) {
    // Cut below what we knew: ask again next time.
    state.map.known_size = -1;
    return false;
  }
  return true;
}

// A write that reaches past the size last known goes by pwrite without
// asking the size again: a growing file's appends (each commit's new
// records, its last page rewritten with the pages added after it) would
// otherwise cost a system call each to learn what the write itself makes
// true. Should another program have made the file longer meanwhile, pwrite
// writes those bytes all the same.
bool EndsPastKnownEnd(const HandleState& state, std::int64_t end) {
  return state.map.known_size >= 0 && end > state.map.known_size;
}

// Copies into bytes the file already has, through its map; false when
// pwrite must do it (the write makes the file longer, or the system refused
// the page: a full disk, a cut file), and pwrite then reports what failed.
bool WriteToMap(HandleState& state, int fd, std::int64_t offset, const void* buffer,
                std::int64_t count) {
  if (!state.writable_fd || EndsPastKnownEnd(state, offset + count) ||
      !MapReaches(state, fd, offset + count)) {
    return false;
  }
  if (!GuardedCopy(state.map.base + offset, buffer, static_cast<std::size_t>(count))) {
    state.map.known_size = -1;
    return false;
  }
  return true;
}

void CloseKeepingErrno(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

// Opens the descriptor for reading and writing where the system lets us, so
// that exclusive byte-range locks are possible on handles that only read;
// falls back to the access asked for (read-only files then lock with shared
// locks, which other read-only holders do not refuse).
int OpenDescriptor(const std::string& path, unsigned access, bool& readable, bool& writable) {
  readable = writable = true;
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0 || access == (kAccessRead | kAccessWrite)) return fd;
  const int first_error = errno;
  readable = (access & kAccessRead) != 0;
  writable = !readable;
  fd = open(path.c_str(), (readable ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) errno = first_error;
  return fd;
}

FileHandle Register(int fd, unsigned access, bool readable_fd, bool writable_fd,
                    bool delete_on_close, const std::string& path, std::string_view name) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    CloseKeepingErrno(fd);
    return kInvalidFileHandle;
  }
  Registry& registry = TheRegistry();
  auto guard = LockRegistry(registry);
  const InodeKey inode{st.st_dev, st.st_ino};
  FileState& file = registry.files[inode];
  ++file.handles;
  if (delete_on_close) {
    file.delete_on_close = true;
    file.path = path;
  } else if (file.path.empty()) {
    file.path = path;
  }
  if (file.name.empty()) file.name = name;
  HandleState& state = registry.handles[fd];
  state = HandleState{inode, &file, access, writable_fd, false, FileMap{}};
  state.mappable = readable_fd && S_ISREG(st.st_mode) && OnLocalFileSystem(fd) &&
                   InstallBusHandler();
  return fd;
}

// An open of the file at `path` (found as `identity`) served by a kept
// descriptor: nothing when none serves it (the caller opens afresh), else
// the handle, or kInvalidFileHandle when the sharing refuses the open as it
// would refuse a new descriptor. What is kept of another file at the same
// path (replaced since), or of this file but not fit for this open (another
// access, or one whose file goes with its last handle), is closed first.
std::optional<FileHandle> ReuseKeptFile(const std::string& path, const FileIdentity& identity,
                                        unsigned access, unsigned share, bool may_reuse) {
  const InodeKey inode{static_cast<dev_t>(identity.device), static_cast<ino_t>(identity.inode)};
  Registry& registry = TheRegistry();
  std::optional<KeptFile> taken;
  {
    auto guard = LockRegistry(registry);
    if (registry.kept.empty()) return std::nullopt;
    for (auto it = registry.kept.begin(); it != registry.kept.end();) {
      if (it->inode != inode && it->path != path) {
        ++it;
        continue;
      }
      if (it->inode == inode && may_reuse && it->access == access && !taken) {
        taken = std::move(*it);
      } else {
        CloseKept(*it);
      }
      it = registry.kept.erase(it);
    }
  }
  if (!taken) return std::nullopt;
  const int fd = taken->fd;
  {
    ShareGate gate(fd);
    if (!AcquireShare(fd, true, access, share)) {
      CloseKept(*taken);
      return kInvalidFileHandle;
    }
  }
  auto guard = LockRegistry(registry);
  FileState& file = registry.files[inode];
  ++file.handles;
  if (file.path.empty()) file.path = taken->path;
  if (file.name.empty()) file.name = taken->name;
  HandleState& state = registry.handles[fd];
  state = HandleState{inode, &file, access, taken->writable_fd, true, taken->map};
  // Another program may have changed the file's length meanwhile.
  state.map.known_size = -1;
  return fd;
}

bool SetKernelLock(int fd, short type, std::uint64_t offset, std::uint64_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

FileHandle OpenFile(std::string_view name, unsigned access, unsigned share,
                    bool delete_on_close, std::int32_t* attributes_found) {
  if (attributes_found != nullptr) *attributes_found = -1;
  if (access == 0 || access > (kAccessRead | kAccessWrite) ||
      share > (kShareRead | kShareWrite)) {
    errno = EINVAL;
    return kInvalidFileHandle;
  }
  std::optional<std::string> path = ResolveFilePath(name);
  if (!path) return kInvalidFileHandle;
  FileIdentity identity;
  const std::int32_t attributes = GetResolvedPathAttributes(*path, &identity);
  if (attributes < 0) return kInvalidFileHandle;
  if (attributes_found != nullptr) *attributes_found = attributes;
  // Windows opens no folder as a file, and refuses writing to a file with
  // the read-only attribute whoever asks.
  if ((attributes & kAttributeDirectory) != 0 ||
      ((access & kAccessWrite) != 0 && (attributes & kAttributeReadOnly) != 0)) {
    errno = EACCES;
    return kInvalidFileHandle;
  }
  const bool may_reuse = !delete_on_close;
  if (std::optional<FileHandle> reused =
          ReuseKeptFile(*path, identity, access, share, may_reuse)) {
    return *reused;
  }
  bool readable = false;
  bool writable = false;
  const int fd = OpenDescriptor(*path, access, readable, writable);
  if (fd < 0) return kInvalidFileHandle;
  {
    ShareGate gate(fd);
    if (!AcquireShare(fd, readable, access, share)) {
      CloseKeepingErrno(fd);
      return kInvalidFileHandle;
    }
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  return Register(fd, access, readable, writable, delete_on_close, *path, name);
}

FileHandle CreateFile(std::string_view name) {
  std::optional<std::string> path = ResolveFilePath(name);
  if (!path) return kInvalidFileHandle;
  FileIdentity identity;
  const std::int32_t attributes = GetResolvedPathAttributes(*path, &identity);
  if (attributes >= 0 && (attributes & (kAttributeReadOnly | kAttributeDirectory)) != 0) {
    errno = EACCES;
    return kInvalidFileHandle;
  }
  // The file is made anew: what was kept of it is of no use.
  if (attributes >= 0) DropKeptFile(identity);
  const int fd = open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return kInvalidFileHandle;
  {
    ShareGate gate(fd);
    // Empty the file only once no other handle can object, and only when it
    // holds bytes: ext4 takes a cut to nothing as a file being replaced, and
    // gives it disk blocks as soon as it is closed (a query's result table is
    // closed and opened again while it is filled), so that deleting it later
    // frees blocks, which with the `discard` mount option waits for the disk.
    struct stat st;
    if (!AcquireShare(fd, true, kAccessRead | kAccessWrite, kShareNone) || fstat(fd, &st) != 0 ||
        (st.st_size != 0 && ftruncate(fd, 0) != 0)) {
      CloseKeepingErrno(fd);
      return kInvalidFileHandle;
    }
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  return Register(fd, kAccessRead | kAccessWrite, true, true, false, *path, name);
}

namespace {

// CloseFile of an open handle, with the registry locked.
bool CloseLocked(Registry& registry, HandleState* state, FileHandle handle) {
  const InodeKey inode = state->inode;
  Unmap(state->map);
  registry.handles.erase(handle);
  FileState& file = registry.files[inode];
  file.locks.RemoveHandle(handle);
  // Closing the descriptor releases the kernel's locks of this handle.
  const bool closed = close(handle) == 0;
  const int saved = errno;
  if (--file.handles == 0) {
    struct stat st;
    // Delete only the file we opened, not one put in its place since.
    if (file.delete_on_close && lstat(file.path.c_str(), &st) == 0 &&
        InodeKey{st.st_dev, st.st_ino} == inode) {
      unlink(file.path.c_str());
    }
    registry.files.erase(inode);
  }
  errno = saved;
  return closed;
}

// Gives up every lock of an open file description in one call (the sharing
// bytes far above the engine's ranges included), as closing it would.
bool ReleaseAllKernelLocks(int fd) {
  struct flock lock = {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of every possible file
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

bool CloseFile(FileHandle handle) {
  Registry& registry = TheRegistry();
  auto guard = LockRegistry(registry);
  HandleState* state = FindLocked(registry, handle);
  if (state == nullptr) return false;
  return CloseLocked(registry, state, handle);
}

bool CloseFileKeepingIt(FileHandle handle) {
  Registry& registry = TheRegistry();
  auto guard = LockRegistry(registry);
  HandleState* state = FindLocked(registry, handle);
  if (state == nullptr) return false;
  FileState& file = *state->file;
  // Only a descriptor that reads through its map is worth keeping; a file
  // that goes with its last handle must go now. A new handle starts at
  // the file's beginning, and with no lock: whatever cannot be put so is
  // closed as before.
  if (!state->mappable || file.delete_on_close || lseek(handle, 0, SEEK_SET) != 0 ||
      !ReleaseAllKernelLocks(handle)) {
    return CloseLocked(registry, state, handle);
  }
  const InodeKey inode = state->inode;
  registry.kept.push_back(
      KeptFile{handle, inode, file.path, file.name, state->access, state->writable_fd, state->map});
  registry.handles.erase(handle);
  file.locks.RemoveHandle(handle);
  if (--file.handles == 0) registry.files.erase(inode);
  if (registry.kept.size() > kMaxKeptFiles) {
    CloseKept(registry.kept.front());
    registry.kept.erase(registry.kept.begin());
  }
  return true;
}

namespace {

// Closes the kept descriptors `drop` picks, with the registry locked.
template <typename Pick>
void DropKeptWhere(Registry& registry, Pick drop) {
  std::erase_if(registry.kept, [&](KeptFile& kept) {
    if (!drop(kept)) return false;
    CloseKept(kept);
    return true;
  });
}

}  // namespace

void DropKeptFile(const FileIdentity& identity) {
  const InodeKey inode{static_cast<dev_t>(identity.device), static_cast<ino_t>(identity.inode)};
  Registry& registry = TheRegistry();
  auto guard = LockRegistry(registry);
  DropKeptWhere(registry, [&](const KeptFile& kept) { return kept.inode == inode; });
}

void DropKeptFilesIn(std::string_view folder_name) {
  // The files were opened by names in the folder as written (a database
  // folder and a table name): compared as written, with no look at the
  // disk. A file opened by another spelling stays kept, which is safe:
  // what is kept is only ever taken for the file it is.
  std::string folder(folder_name);
  if (folder.empty()) return;
  if (folder.back() != '/' && folder.back() != '\\') folder.push_back('/');
  Registry& registry = TheRegistry();
  auto guard = LockRegistry(registry);
  DropKeptWhere(registry, [&](const KeptFile& kept) { return kept.name.starts_with(folder); });
}

std::size_t KeptFileCount() {
  Registry& registry = TheRegistry();
  auto guard = LockRegistry(registry);
  return registry.kept.size();
}

namespace {

// The state of `handle` when it is open with `access` and `count` is a byte
// count, with the registry locked by the caller; otherwise nullptr, and
// errno says why not.
HandleState* FindForTransfer(Registry& registry, FileHandle handle, unsigned access,
                             std::int64_t count) {
  HandleState* state = FindLocked(registry, handle);
  if (state == nullptr) return nullptr;
  if ((state->access & access) == 0) {
    errno = EACCES;
    return nullptr;
  }
  if (count < 0) {
    errno = EINVAL;
    return nullptr;
  }
  return state;
}

bool MayTransfer(FileHandle handle, unsigned access, std::int64_t count) {
  Registry& registry = TheRegistry();
  auto guard = LockRegistry(registry);
  return FindForTransfer(registry, handle, access, count) != nullptr;
}

// The file's size changes through this handle: the maps of every handle of
// the file in this process ask for it again.
void ForgetSize(FileHandle handle) {
  Registry& registry = TheRegistry();
  auto guard = LockRegistry(registry);
  HandleState* changed = FindLocked(registry, handle);
  if (changed == nullptr) return;
  const InodeKey inode = changed->inode;
  for (auto& [other, state] : registry.handles) {
    if (state.inode == inode) state.map.known_size = -1;
  }
}

// Repeats a transfer until `count` bytes moved, the end of the file came
// (reads) or the system failed; `step` transfers at a byte offset into the
// buffer and returns what read/write/pread/pwrite return.
template <typename Step>
std::int64_t TransferAll(std::int64_t count, bool writing, Step step) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = step(done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) {
      if (!writing) break;
      errno = ENOSPC;
      return -1;
    }
    done += n;
  }
  return done;
}

bool ValidOffset(std::int64_t offset) {
  if (offset >= 0) return true;
  errno = EINVAL;
  return false;
}

}  // namespace

std::int64_t ReadFile(FileHandle handle, void* buffer, std::int64_t count) {
  if (!MayTransfer(handle, kAccessRead, count)) return -1;
  auto* bytes = static_cast<char*>(buffer);
  return TransferAll(count, false, [&](std::int64_t done) {
    return read(handle, bytes + done, static_cast<std::size_t>(count - done));
  });
}

std::int64_t WriteFile(FileHandle handle, const void* buffer, std::int64_t count) {
  if (!MayTransfer(handle, kAccessWrite, count)) return -1;
  const auto* bytes = static_cast<const char*>(buffer);
  return TransferAll(count, true, [&](std::int64_t done) {
    return write(handle, bytes + done, static_cast<std::size_t>(count - done));
  });
}

namespace {

// After a pwrite that ended at `end` (one that made the file longer, as
// writes inside it go through the map): the page it ended in is made
// writable in the map at once, with the registry locked. A growing file
// goes on in its last page (the next records, the next keys of the last
// index page), and the first store into a page the map has not written
// costs a fault, dearer than this one call on some machines. Only a map
// already made and long enough is used: making or moving one for this
// would cost more than the fault it spares, and the pages of a file that
// is only written would be given a map they never need.
void MakeLastPageWritable(HandleState& state, int fd, std::int64_t end) {
  if (!state.writable_fd || state.map.base == nullptr ||
      static_cast<std::uint64_t>(end) > state.map.length || !MapReaches(state, fd, end)) {
    return;
  }
  static const std::int64_t page = sysconf(_SC_PAGESIZE);
  const std::int64_t last_page = (end - 1) / page * page;
  PrefaultForWriting(state.map.base + last_page, static_cast<std::size_t>(page));
}

// A positioned transfer: through the file's map where it can go, else with
// `step` (pread or pwrite at a byte offset into the buffer) outside the
// registry's lock.
template <typename ThroughMap, typename Step>
std::int64_t TransferAt(FileHandle handle, std::int64_t offset, std::int64_t count,
                        unsigned access, ThroughMap through_map, Step step) {
  if (!ValidOffset(offset)) return -1;
  Registry& registry = TheRegistry();
  {
    auto guard = LockRegistry(registry);
    HandleState* state = FindForTransfer(registry, handle, access, count);
    if (state == nullptr) return -1;
    if (count > 0 && state->mappable && through_map(*state)) return count;
  }
  const std::int64_t done = TransferAll(count, access == kAccessWrite, step);
  if (done > 0 && access == kAccessWrite) {
    auto guard = LockRegistry(registry);
    if (HandleState* state = FindLocked(registry, handle)) {
      // The file now reaches at least the write's end: known without
      // asking. (A size not yet asked stays so: the map is made only where
      // the size was asked.)
      FileMap& map = state->map;
      if (map.known_size >= 0) map.known_size = std::max(map.known_size, offset + done);
      MakeLastPageWritable(*state, handle, offset + done);
    }
  }
  return done;
}

}  // namespace

std::int64_t ReadFileAt(FileHandle handle, std::int64_t offset, void* buffer, std::int64_t count) {
  auto* bytes = static_cast<char*>(buffer);
  return TransferAt(
      handle, offset, count, kAccessRead,
      [&](HandleState& state) {
        return count < kLongestMappedRead && ReadFromMap(state, handle, offset, buffer, count);
      },
      [&](std::int64_t done) {
        return pread(handle, bytes + done, static_cast<std::size_t>(count - done),
                     static_cast<off_t>(offset + done));
      });
}

std::int64_t WriteFileAt(FileHandle handle, std::int64_t offset, const void* buffer,
                         std::int64_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  return TransferAt(
      handle, offset, count, kAccessWrite,
      [&](HandleState& state) { return WriteToMap(state, handle, offset, buffer, count); },
      [&](std::int64_t done) {
        return pwrite(handle, bytes + done, static_cast<std::size_t>(count - done),
                      static_cast<off_t>(offset + done));
      });
}

std::int64_t WriteFileAtGathered(FileHandle handle, std::int64_t offset,
                                 std::span<const WritePiece> pieces) {
  std::int64_t count = 0;
  for (const WritePiece& piece : pieces) count += piece.count;
  std::vector<iovec> vector;
  return TransferAt(
      handle, offset, count, kAccessWrite,
      [&](HandleState& state) {
        // Bytes the file has already: copied piece by piece through its map.
        if (!state.writable_fd || EndsPastKnownEnd(state, offset + count) ||
            !MapReaches(state, handle, offset + count)) {
          return false;
        }
        std::int64_t at = offset;
        for (const WritePiece& piece : pieces) {
          const auto count_of_piece = static_cast<std::size_t>(piece.count);
          if (!GuardedCopy(state.map.base + at, piece.bytes, count_of_piece)) {
            state.map.known_size = -1;
            return false;
          }
          at += piece.count;
        }
        return true;
      },
      [&](std::int64_t done) {
        // The pieces from `done` bytes on, at most IOV_MAX at a time.
        vector.clear();
        std::int64_t skip = done;
        for (const WritePiece& piece : pieces) {
          if (vector.size() == IOV_MAX) break;
          if (skip >= piece.count) {
            skip -= piece.count;
            continue;
          }
          vector.push_back({const_cast<char*>(static_cast<const char*>(piece.bytes)) + skip,
                            static_cast<std::size_t>(piece.count - skip)});
          skip = 0;
        }
        return pwritev(handle, vector.data(), static_cast<int>(vector.size()),
                       static_cast<off_t>(offset + done));
      });
}

std::int64_t SeekFile(FileHandle handle, int origin, std::int64_t offset) {
  if (!Find(handle)) return -1;
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) {
    errno = EINVAL;
    return -1;
  }
  return lseek(handle, offset, kWhence[origin]);
}

bool FlushFileBuffers(FileHandle handle) {
  if (!Find(handle)) return false;
  return SyncFileData(handle);
}

bool SetEndOfFile(FileHandle handle) {
  if (!MayTransfer(handle, kAccessWrite, 0)) return false;
  const off_t position = lseek(handle, 0, SEEK_CUR);
  ForgetSize(handle);
  return position >= 0 && ftruncate(handle, position) == 0;
}

bool SetFileSize(FileHandle handle, std::int64_t size) {
  if (!ValidOffset(size) || !MayTransfer(handle, kAccessWrite, 0)) return false;
  ForgetSize(handle);
  return ftruncate(handle, static_cast<off_t>(size)) == 0;
}

namespace {

// A lock of `length` bytes from `offset`: one range, or with `as_bytes` as
// many one-byte locks, in one call to the system either way.
bool TakeFileLock(FileHandle handle, std::uint64_t offset, std::uint64_t length, bool as_bytes) {
  Registry& registry = TheRegistry();
  auto guard = LockRegistry(registry);
  HandleState* state = FindLocked(registry, handle);
  if (state == nullptr) return false;
  if (offset > static_cast<std::uint64_t>(kShareBase) ||
      length > static_cast<std::uint64_t>(kShareBase) - offset) {
    errno = EINVAL;
    return false;
  }
  FileState& file = *state->file;
  if (file.locks.Overlaps(offset, length)) {
    errno = EAGAIN;
    return false;
  }
  if (length > 0 &&
      !SetKernelLock(handle, state->writable_fd ? F_WRLCK : F_RDLCK, offset, length)) {
    return false;
  }
  if (!as_bytes) file.locks.Add(handle, offset, length);
  else if (length > 0) file.locks.AddBytes(handle, offset, length);
  return true;
}

}  // namespace

bool LockFileRange(FileHandle handle, std::uint64_t offset, std::uint64_t length) {
  return TakeFileLock(handle, offset, length, false);
}

bool LockFileBytes(FileHandle handle, std::uint64_t offset, std::uint64_t count) {
  return TakeFileLock(handle, offset, count, true);
}

bool UnlockFileRange(FileHandle handle, std::uint64_t offset, std::uint64_t length) {
  Registry& registry = TheRegistry();
  auto guard = LockRegistry(registry);
  HandleState* state = FindLocked(registry, handle);
  if (state == nullptr) return false;
  FileState& file = *state->file;
  if (!file.locks.Holds(handle, offset, length)) {
    errno = ENOLCK;
    return false;
  }
  // The handle holds no other range overlapping this one, so releasing
  // exactly these bytes leaves its other locks whole.
  if (length > 0 && !SetKernelLock(handle, F_UNLCK, offset, length)) return false;
  file.locks.Remove(handle, offset, length);
  return true;
}

std::size_t UnlockFileBytes(FileHandle handle, std::span<const std::uint64_t> offsets) {
  Registry& registry = TheRegistry();
  auto guard = LockRegistry(registry);
  HandleState* state = FindLocked(registry, handle);
  if (state == nullptr) return 0;
  LockedRanges& locks = state->file->locks;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if ((i > 0 && offsets[i] <= offsets[i - 1]) || !locks.HoldsBytes(handle, offsets[i], 1)) {
      errno = ENOLCK;
      return 0;
    }
  }
  // A release of a span takes only this handle's own locks within it: the
  // bytes go together as long as the handle holds nothing else between
  // them.
  std::size_t released = 0;
  while (released < offsets.size()) {
    std::size_t end = released + 1;
    while (end < offsets.size() &&
           !locks.HandleHoldsBetween(handle, offsets[end - 1] + 1, offsets[end])) {
      ++end;
    }
    const std::uint64_t first = offsets[released];
    if (!SetKernelLock(handle, F_UNLCK, first, offsets[end - 1] - first + 1)) return released;
    for (; released < end; ++released) locks.RemoveBytes(offsets[released], 1);
  }
  return released;
}

bool UnlockFileByteSpan(FileHandle handle, std::uint64_t offset, std::uint64_t count) {
  Registry& registry = TheRegistry();
  auto guard = LockRegistry(registry);
  HandleState* state = FindLocked(registry, handle);
  if (state == nullptr) return false;
  if (count == 0) return true;
  LockedRanges& locks = state->file->locks;
  if (locks.HoldsRangeIn(handle, offset, count)) {
    errno = ENOLCK;
    return false;
  }
  // Only this handle's own locks go: a release touches no other holder's.
  if (!SetKernelLock(handle, F_UNLCK, offset, count)) return false;
  locks.RemoveBytesOf(handle, offset, count);
  return true;
}

}  // namespace platform
