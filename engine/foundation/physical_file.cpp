#include "engine/foundation/physical_file.h"

#include "engine/foundation/engine_error.h"

namespace kura {
namespace {

// The failure with the engine code of the OS error that just happened.
TFileResult OSFailure() { return TFileResult::Failure(OSErrorToEngineError()); }

// An OS transfer as the file layer reports it: a failed read or write is
// reported as `failure` whatever the system's reason (its errno stays the
// error's OS code).
TFileTransfer PhysicalTransfer(const TOSTransfer& transfer, std::uint16_t failure) {
  return transfer.Failed() ? TFileTransfer::Failure(failure) : TFileTransfer::Done(transfer.Count);
}

}  // namespace

TPhysicalFile::~TPhysicalFile() {
  if (os_handle_ != kInvalidOSHandle) OSCloseFile(os_handle_);
}

std::int64_t TPhysicalFile::GetSize() {
  TFileAccess access(*this);
  if (os_handle_ == kInvalidOSHandle) return 0;
  // One system call: a commit asks it of each file it changes.
  return OSFileSize(os_handle_);
}

TFileResult TPhysicalFile::CreateHandle() {
  TFileAccess access(*this);
  if (open_count_ > 0) return TFileResult::Failure(KURA_OSEACCES);
  const TOSHandle handle = OSCreateFile(name_, temporary_);
  if (handle == kInvalidOSHandle) return OSFailure();
  os_handle_ = handle;
  opened_read_only_ = false;
  read_only_attribute_ = false;
  return TAbstractFile::CreateHandle();
}

TFileResult TPhysicalFile::OpenHandle() {
  TFileAccess access(*this);
  if (open_count_ == 0) {
    opened_read_only_ = false;
    read_only_attribute_ = false;
    const std::int32_t attributes = OSGetFileAttributes(name_);
    if (attributes < 0) return OSFailure();
    if ((attributes & kFileAttributeReadOnly) != 0) {
      opened_read_only_ = true;
      read_only_attribute_ = true;
    }
    auto mode = [&](bool read_only) {
      if (exclusive_) return read_only ? kOpenReadExclusive : kOpenReadWriteExclusive;
      return read_only ? kOpenReadShared : kOpenReadWriteShared;
    };
    TOSHandle handle = OSOpenFile(name_, mode(opened_read_only_), temporary_);
    if (handle == kInvalidOSHandle) {
      if (opened_read_only_) return OSFailure();
      // Writing refused (read-only media, permissions): read only instead.
      handle = OSOpenFile(name_, mode(true), temporary_);
      if (handle == kInvalidOSHandle) return OSFailure();
      opened_read_only_ = true;
    }
    os_handle_ = handle;
  }
  const TFileResult id = TAbstractFile::OpenHandle();
  if (id.Failed() && open_count_ == 0) {
    OSCloseFile(os_handle_);
    os_handle_ = kInvalidOSHandle;
  }
  return id;
}

void TPhysicalFile::CloseHandle(std::uint32_t id) {
  TFileAccess access(*this);
  TAbstractFile::CloseHandle(id);
  if (open_count_ == 0 && os_handle_ != kInvalidOSHandle) {
    OSCloseFile(os_handle_);
    os_handle_ = kInvalidOSHandle;
  }
}

TFileResult TPhysicalFile::Rename(const std::string& new_name) {
  TFileAccess access(*this);
  if (!OSRenameFile(name_, new_name)) return OSFailure();
  return TAbstractFile::Rename(new_name);
}

TFileResult TPhysicalFile::Delete() {
  TFileAccess access(*this);
  return OSDeleteFile(name_) ? TFileResult::Done() : OSFailure();
}

TFileTransfer TPhysicalFile::Read(std::uint32_t id, void* buffer, std::int32_t count) {
  TFileAccess access(*this);
  if (FindHandle(id) < 0) return TFileTransfer::Done(0);
  return PhysicalTransfer(OSRead(os_handle_, buffer, count), KURA_READERR);
}

TFileTransfer TPhysicalFile::Write(std::uint32_t id, const void* buffer, std::int32_t count) {
  TFileAccess access(*this);
  if (FindHandle(id) < 0) return TFileTransfer::Done(0);
  // A failed truncation is a failed write, not a silent success.
  if (count == 0) {
    return OSSetEndOfFile(os_handle_) ? TFileTransfer::Done(0)
                                      : TFileTransfer::Failure(KURA_WRITEERR);
  }
  return PhysicalTransfer(OSWrite(os_handle_, buffer, count), KURA_WRITEERR);
}

TFileTransfer TPhysicalFile::ReadAt(std::int64_t offset, void* buffer, std::int32_t count) {
  return PhysicalTransfer(OSReadAt(os_handle_, offset, buffer, count), KURA_READERR);
}

TFileTransfer TPhysicalFile::WriteAt(std::int64_t offset, const void* buffer,
                                     std::int32_t count) {
  return PhysicalTransfer(OSWriteAt(os_handle_, offset, buffer, count), KURA_WRITEERR);
}

TFileTransfer TPhysicalFile::WriteGatheredAt(std::int64_t offset,
                                             std::span<const TWritePiece> pieces) {
  std::vector<platform::WritePiece> gathered;
  gathered.reserve(pieces.size());
  for (const TWritePiece& piece : pieces) gathered.push_back({piece.Bytes, piece.Count});
  return PhysicalTransfer(OSWriteAtGathered(os_handle_, offset, gathered), KURA_WRITEERR);
}

bool TPhysicalFile::SetSize(std::int64_t size) { return OSSetFileSize(os_handle_, size); }

bool TPhysicalFile::Flush() {
  TFileAccess access(*this);
  return OSFlushFile(os_handle_);
}

std::int64_t TPhysicalFile::Seek(std::uint32_t id, int origin, std::int64_t offset) {
  TFileAccess access(*this);
  if (FindHandle(id) < 0) return 0;
  return OSSeek(os_handle_, origin, offset);
}

bool TPhysicalFile::Lock(std::int64_t offset, std::int64_t length) {
  TFileAccess access(*this);
  return OSLockFile(os_handle_, offset, length);
}

bool TPhysicalFile::Unlock(std::int64_t offset, std::int64_t length) {
  TFileAccess access(*this);
  return OSUnlockFile(os_handle_, offset, length);
}

bool TPhysicalFile::LockBytes(std::int64_t offset, std::int64_t count) {
  TFileAccess access(*this);
  return OSLockFileBytes(os_handle_, offset, count);
}

std::size_t TPhysicalFile::UnlockBytes(std::span<const std::int64_t> offsets) {
  TFileAccess access(*this);
  return OSUnlockFileBytes(os_handle_, offsets);
}

bool TPhysicalFile::UnlockByteSpan(std::int64_t offset, std::int64_t count) {
  TFileAccess access(*this);
  return OSUnlockFileByteSpan(os_handle_, offset, count);
}

}  // namespace kura
