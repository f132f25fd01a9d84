/*
 * Writes new contents to a temporary file in the same folder and renames it into place at Commit.
 * Append gathers bytes and Flush writes them out; the first errno stays in error_ and holds back
 * later writes and the rename. While fd_ is open the temporary file still has to be dealt with, so
 * Commit and Discard both set it to -1.
 */
#include "app/core/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/os/disk_sync.h"
#include "platform/os/private_folder.h"

namespace app {

namespace {

// Writes all of `bytes`; false with errno set on failure.
bool WriteAllBytes(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than asked, so the next round goes on from where this one
    // stopped.
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int ReplaceFileContents(const std::string& path, const std::string& bytes) {
  TFileReplacement replacement(path);
  replacement.Append(bytes);
  return replacement.Commit();
}

TFileReplacement::TFileReplacement(const std::string& path) : path_(path) {
  if (path.empty()) {
    error_ = ENOENT;
    return;
  }
  temporary_ = path + "." + std::to_string(::getpid()) + ".tmp";
  int created = platform::CreateFileExclusive(temporary_);
  if (created == EEXIST) {
    // Left by an earlier run of a process with this id that ended mid-write.
    ::unlink(temporary_.c_str());
    created = platform::CreateFileExclusive(temporary_);
  }
  if (created != 0) {
    error_ = created;
    return;
  }
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) {
    error_ = errno;
    ::unlink(temporary_.c_str());
  }
}

TFileReplacement::~TFileReplacement() { Discard(); }

void TFileReplacement::Append(const std::string& bytes) {
  if (error_ != 0) return;
  pending_ += bytes;
  // Written in pieces of a useful size rather than one call per append.
  if (pending_.size() >= 1 << 16) Flush();
}

void TFileReplacement::Flush() {
  if (error_ == 0 && !WriteAllBytes(fd_, pending_)) error_ = errno;
  pending_.clear();
}

int TFileReplacement::Commit() {
  if (fd_ < 0) return error_;
  Flush();
  // Synced before the rename: the other way round, a crash could leave the old name on contents
  // not yet stored.
  if (error_ == 0 && !platform::SyncFileWhole(fd_)) error_ = errno;
  const int fd = fd_;
  // Cleared before the close, so that the destructor's Discard neither closes the descriptor again
  // nor removes anything.
  fd_ = -1;
  if (::close(fd) != 0 && error_ == 0) error_ = errno;
  if (error_ == 0 && std::rename(temporary_.c_str(), path_.c_str()) != 0) error_ = errno;
  if (error_ != 0) ::unlink(temporary_.c_str());
  return error_;
}

void TFileReplacement::Discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
}

}  // namespace app
