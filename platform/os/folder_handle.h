#pragma once
// A folder held open so that a file in it is looked at by its leaf name:
// the system then finds the one name in the folder instead of walking every
// folder of the full path again at each look.

#include <cstdint>
#include <string>

namespace platform {

class FolderHandle {
 public:
  FolderHandle() = default;
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  // Holds the folder of `path` (a Linux path as ResolveFilePath returns it)
  // and keeps the path's leaf name; false when the folder cannot be opened
  // (looks then take the full path).
  bool Open(const std::string& path);
  // Lets the folder go and forgets the path.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The path given to Open.
  const std::string& Path() const { return path_; }

  // The size of the file at the path given to Open, with one system call;
  // -1 when there is no such regular file. Without the folder held, the
  // full path is looked at.
  std::int64_t FileSize() const;

 private:
  int fd_ = -1;
  std::string path_;
  std::string leaf_;
};

}  // namespace platform
