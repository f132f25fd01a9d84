#pragma once
// A disk that is full, for tests of what a failed write tells: a small
// file system of its own (tmpfs) mounted on a fresh folder, which Fill()
// then fills to its last byte, so that writes fail with the system's own
// ENOSPC. Mounting needs the administrator's rights; where the test runs
// without them, Mounted() is false and the test is skipped.

#include <cstdint>
#include <string>

namespace platform::testing {

class TFullDisk {
 public:
  // Mounts a file system of `bytes` on `folder` (made when missing).
  TFullDisk(std::string folder, std::int64_t bytes);
  // Unmounts it: what was written there is gone.
  ~TFullDisk();
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // The folder with a final '/'.
  const std::string& Folder() const { return folder_; }
  // Writes a filler file until the disk refuses a byte more, then gives
  // back about `room` bytes of it (whole pages).
  void Fill(std::int64_t room = 0);
  // Removes the filler: room again.
  void Empty();

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace platform::testing
