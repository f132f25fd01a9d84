/*
 * Mounts a small tmpfs and fills it, so that tests meet real write failures. The constructor
 * mounts, Fill() grows one filler file until writes stop, Empty() deletes that file, and the
 * destructor unmounts.
 */
#include "platform/os/testing/full_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace platform::testing {

namespace {

constexpr char kFiller[] = ".filler";

}  // namespace

TFullDisk::TFullDisk(std::string folder, std::int64_t bytes) : folder_(std::move(folder)) {
  if (folder_.empty() || folder_.back() != '/') folder_ += '/';
  // The error is not read: without the folder the mount fails too, and mounted_ stays false.
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

TFullDisk::~TFullDisk() {
  // MNT_DETACH lets the unmount succeed even while a test still holds a file open there.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

void TFullDisk::Fill(std::int64_t room) {
  const std::string filler = folder_ + kFiller;
  // O_APPEND lets a second Fill() go on from the filler's end.
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::vector<char> block(64 * 1024, 'x');
  // Big blocks first, then single bytes for the last page's remainder.
  for (std::size_t size = block.size(); size > 0; size /= 2) {
    while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  if (room > 0) {
    // A filler of 1048576 bytes with room 4096 is cut to 1044480; one no larger than room is cut
    // to 0.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (::ftruncate(fd, size > room ? size - room : 0) != 0) {
      // The disk stays full: the test then sees a failure sooner.
    }
  }
  ::close(fd);
}

void TFullDisk::Empty() { ::unlink((folder_ + kFiller).c_str()); }

}  // namespace platform::testing
