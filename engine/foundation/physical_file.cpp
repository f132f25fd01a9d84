#include "engine/foundation/physical_file.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "platform/os/file_system.h"

namespace kura {
namespace {

constexpr std::int32_t kFileAttributeReadOnly = 0x01;

// The failure with the engine code of the OS error that just happened.
TFileResult OSFailure() { return TFileResult::Failure(OSErrorToEngineError()); }

// A platform transfer as the file layer reports it: a failed read or write
// (-1) is reported as `failure` whatever the system's reason (its errno
// stays the error's OS code).
TFileTransfer PhysicalTransfer(std::int64_t transferred, std::uint16_t failure) {
  return transferred < 0 ? TFileTransfer::Failure(failure)
                         : TFileTransfer::Done(static_cast<std::int32_t>(transferred));
}

// Offsets and lengths of the file layer are signed; the platform's lock
// ranges are not: a negative one is refused as the system refuses a bad
// argument.
bool NotNegative(std::int64_t offset, std::int64_t count) {
  if (offset >= 0 && count >= 0) return true;
  errno = EINVAL;
  return false;
}

}  // namespace

TPhysicalFile::~TPhysicalFile() {
  if (os_handle_ != platform::kInvalidFileHandle) platform::CloseFile(os_handle_);
}

std::int64_t TPhysicalFile::GetSize() {
  TFileAccess access(*this);
  if (os_handle_ == platform::kInvalidFileHandle) return 0;
  if (exclusive_ && known_size_ >= 0) return known_size_;
  // One system call: a commit asks it of each file it changes.
  const std::int64_t size = platform::FileSizeOfHandle(os_handle_);
  if (exclusive_) known_size_ = size;
  return size;
}

template <typename WriteStep>
TFileTransfer TPhysicalFile::WriteKeepingSize(std::int64_t offset, std::int64_t count,
                                              WriteStep write) {
  if (!exclusive_) return write();
  TFileAccess access(*this);
  const TFileTransfer written = write();
  if (written.Failed() || written.Count != count) {
    // A failed write may have made the file longer by part of its bytes:
    // the system is asked again.
    known_size_ = -1;
  } else if (known_size_ >= 0 && count > 0) {
    // Nothing written makes the file no longer, wherever it was put.
    known_size_ = std::max(known_size_, offset + count);
  }
  return written;
}

TFileResult TPhysicalFile::CreateHandle() {
  TFileAccess access(*this);
  if (open_count_ > 0) return TFileResult::Failure(KURA_OSEACCES);
  // Created for reading and writing, shared with nobody; a temporary file
  // made here stays until deleted.
  const platform::FileHandle handle = platform::CreateFile(name_);
  if (handle == platform::kInvalidFileHandle) return OSFailure();
  os_handle_ = handle;
  known_size_ = -1;
  opened_read_only_ = false;
  read_only_attribute_ = false;
  return TAbstractFile::CreateHandle();
}

TFileResult TPhysicalFile::OpenHandle() {
  TFileAccess access(*this);
  if (open_count_ == 0) {
    opened_read_only_ = false;
    read_only_attribute_ = false;
    // An exclusive file is shared with nobody; a shared one lets others
    // read and write, whatever this handle does.
    const unsigned share =
        exclusive_ ? platform::kShareNone : platform::kShareRead | platform::kShareWrite;
    // The open tells the attributes it found, so that the name is looked
    // up once, not once more before it.
    std::int32_t attributes = -1;
    auto open = [&](bool read_only) {
      const unsigned wanted =
          read_only ? platform::kAccessRead : platform::kAccessRead | platform::kAccessWrite;
      return platform::OpenFile(name_, wanted, share, temporary_, &attributes);
    };
    platform::FileHandle handle = open(false);
    if (handle == platform::kInvalidFileHandle) {
      // No file found: the error of the look.
      if (attributes < 0) return OSFailure();
      // Nobody may write the file (the attribute), or writing is refused
      // to us (read-only media, permissions): read only instead.
      if ((attributes & kFileAttributeReadOnly) != 0) {
        opened_read_only_ = true;
        read_only_attribute_ = true;
      }
      handle = open(true);
      if (handle == platform::kInvalidFileHandle) return OSFailure();
      opened_read_only_ = true;
    }
    os_handle_ = handle;
    known_size_ = -1;
  }
  const TFileResult id = TAbstractFile::OpenHandle();
  if (id.Failed() && open_count_ == 0) {
    platform::CloseFile(os_handle_);
    os_handle_ = platform::kInvalidFileHandle;
  }
  return id;
}

void TPhysicalFile::CloseHandle(std::uint32_t id) {
  TFileAccess access(*this);
  TAbstractFile::CloseHandle(id);
  if (open_count_ == 0 && os_handle_ != platform::kInvalidFileHandle) {
    if (kept_when_closed_ && !temporary_) {
      platform::CloseFileKeepingIt(os_handle_);
    } else {
      platform::CloseFile(os_handle_);
    }
    os_handle_ = platform::kInvalidFileHandle;
  }
}

TFileResult TPhysicalFile::Rename(const std::string& new_name) {
  TFileAccess access(*this);
  if (!platform::MoveFile(name_, new_name)) return OSFailure();
  return TAbstractFile::Rename(new_name);
}

TFileResult TPhysicalFile::Delete() {
  TFileAccess access(*this);
  return platform::DeleteFile(name_) ? TFileResult::Done() : OSFailure();
}

TFileTransfer TPhysicalFile::Read(std::uint32_t id, void* buffer, std::int32_t count) {
  TFileAccess access(*this);
  if (FindHandle(id) < 0) return TFileTransfer::Done(0);
  return PhysicalTransfer(platform::ReadFile(os_handle_, buffer, count), KURA_READERR);
}

TFileTransfer TPhysicalFile::Write(std::uint32_t id, const void* buffer, std::int32_t count) {
  TFileAccess access(*this);
  if (FindHandle(id) < 0) return TFileTransfer::Done(0);
  // A write at the file pointer may end anywhere: the size is asked again.
  known_size_ = -1;
  // A failed truncation is a failed write, not a silent success.
  if (count == 0) {
    return platform::SetEndOfFile(os_handle_) ? TFileTransfer::Done(0)
                                              : TFileTransfer::Failure(KURA_WRITEERR);
  }
  return PhysicalTransfer(platform::WriteFile(os_handle_, buffer, count), KURA_WRITEERR);
}

TFileTransfer TPhysicalFile::ReadAt(std::int64_t offset, void* buffer, std::int32_t count) {
  return PhysicalTransfer(platform::ReadFileAt(os_handle_, offset, buffer, count),
                          KURA_READERR);
}

TFileTransfer TPhysicalFile::WriteAt(std::int64_t offset, const void* buffer,
                                     std::int32_t count) {
  return WriteKeepingSize(offset, count, [&] {
    return PhysicalTransfer(platform::WriteFileAt(os_handle_, offset, buffer, count),
                            KURA_WRITEERR);
  });
}

TFileTransfer TPhysicalFile::WriteGatheredAt(std::int64_t offset,
                                             std::span<const TWritePiece> pieces) {
  std::vector<platform::WritePiece> gathered;
  gathered.reserve(pieces.size());
  std::int64_t count = 0;
  for (const TWritePiece& piece : pieces) {
    gathered.push_back({piece.Bytes, piece.Count});
    count += piece.Count;
  }
  return WriteKeepingSize(offset, count, [&] {
    return PhysicalTransfer(platform::WriteFileAtGathered(os_handle_, offset, gathered),
                            KURA_WRITEERR);
  });
}

bool TPhysicalFile::SetSize(std::int64_t size) {
  if (!exclusive_) return platform::SetFileSize(os_handle_, size);
  TFileAccess access(*this);
  const bool done = platform::SetFileSize(os_handle_, size);
  known_size_ = done ? size : -1;
  return done;
}

bool TPhysicalFile::Flush() {
  TFileAccess access(*this);
  return platform::FlushFileBuffers(os_handle_);
}

std::int64_t TPhysicalFile::Seek(std::uint32_t id, int origin, std::int64_t offset) {
  TFileAccess access(*this);
  if (FindHandle(id) < 0) return 0;
  return platform::SeekFile(os_handle_, origin, offset);
}

bool TPhysicalFile::Lock(std::int64_t offset, std::int64_t length) {
  TFileAccess access(*this);
  return NotNegative(offset, length) &&
         platform::LockFileRange(os_handle_, static_cast<std::uint64_t>(offset),
                                 static_cast<std::uint64_t>(length));
}

bool TPhysicalFile::Unlock(std::int64_t offset, std::int64_t length) {
  TFileAccess access(*this);
  return NotNegative(offset, length) &&
         platform::UnlockFileRange(os_handle_, static_cast<std::uint64_t>(offset),
                                   static_cast<std::uint64_t>(length));
}

bool TPhysicalFile::LockBytes(std::int64_t offset, std::int64_t count) {
  TFileAccess access(*this);
  return NotNegative(offset, count) &&
         platform::LockFileBytes(os_handle_, static_cast<std::uint64_t>(offset),
                                 static_cast<std::uint64_t>(count));
}

std::size_t TPhysicalFile::UnlockBytes(std::span<const std::int64_t> offsets) {
  TFileAccess access(*this);
  std::vector<std::uint64_t> bytes;
  bytes.reserve(offsets.size());
  for (const std::int64_t offset : offsets) {
    if (!NotNegative(offset, 0)) return 0;
    bytes.push_back(static_cast<std::uint64_t>(offset));
  }
  return platform::UnlockFileBytes(os_handle_, bytes);
}

bool TPhysicalFile::UnlockByteSpan(std::int64_t offset, std::int64_t count) {
  TFileAccess access(*this);
  return NotNegative(offset, count) &&
         platform::UnlockFileByteSpan(os_handle_, static_cast<std::uint64_t>(offset),
                                      static_cast<std::uint64_t>(count));
}

}  // namespace kura
