/*
 * Forwards the engine's file calls to the platform layer and settles the differences between the
 * two. Open modes are split into access and sharing flags, lock offsets are checked while still
 * signed, and a platform count of -1 becomes a TOSTransfer carrying errno. Where this code refuses
 * an argument itself, it sets errno to EINVAL, so the caller learns of it the same way as of a
 * system failure. OSErrorToEngineError then turns that errno into an engine code.
 */
#include "engine/foundation/os_file_routines.h"

#include <cerrno>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "platform/os/file_system.h"

namespace kura {
namespace {

// Access from mode bits 0-1 and sharing from bits 4-7; false for values the
// engine never uses.
bool DecodeMode(int mode, unsigned& access, unsigned& share) {
  // Mode 66 is 0x42: the low two bits give 2, read and write, and bits 4-7 give 4, sharing for
  // both. Bits 2-3 and those above 7 are ignored.
  switch (mode & 0x3) {
    case 0: access = platform::kAccessRead; break;
    case 1: access = platform::kAccessWrite; break;
    case 2: access = platform::kAccessRead | platform::kAccessWrite; break;
    default: return false;
  }
  switch ((mode >> 4) & 0xF) {
    case 0:
    case 1: share = platform::kShareNone; break;
    case 2: share = platform::kShareRead; break;
    case 3: share = platform::kShareWrite; break;
    case 4: share = platform::kShareRead | platform::kShareWrite; break;
    default: return false;
  }
  return true;
}

// The platform's count, or -1 with errno, as a result. A failure that left
// errno at 0 still reads as a failure.
TOSTransfer OSTransferResult(std::int64_t transferred) {
  // The count fits 32 bits because the requests do: each length is an int32, and gathered pieces
  // add up to at most INT32_MAX.
  if (transferred >= 0) return TOSTransfer{static_cast<std::int32_t>(transferred), 0};
  return TOSTransfer{0, errno != 0 ? errno : EIO};
}

}  // namespace

TOSHandle OSOpenFile(std::string_view name, int mode, bool temporary) {
  unsigned access = 0;
  unsigned share = 0;
  if (!DecodeMode(mode, access, share)) {
    // No system call has run yet, so errno would still hold an older error. EINVAL has no case of
    // its own in OSErrorToEngineError and comes out as KURA_OSUNKNOWN.
    errno = EINVAL;
    return kInvalidOSHandle;
  }
  return platform::OpenFile(name, access, share, temporary);
}

TOSHandle OSCreateFile(std::string_view name, bool /*temporary*/) {
  // The temporary attribute only hints at caching on Windows; the file stays.
  return platform::CreateFile(name);
}

bool OSCloseFile(TOSHandle handle) { return platform::CloseFile(handle); }

bool OSDeleteFile(std::string_view name) { return platform::DeleteFile(name); }

bool OSRenameFile(std::string_view old_name, std::string_view new_name) {
  return platform::MoveFile(old_name, new_name);
}

bool OSFlushFile(TOSHandle handle) { return platform::FlushFileBuffers(handle); }

bool OSSetEndOfFile(TOSHandle handle) { return platform::SetEndOfFile(handle); }

bool OSLockFile(TOSHandle handle, std::int64_t offset, std::int64_t length) {
  // Must come before the casts: -1 would turn into 2^64 - 1 and name a range far from the one
  // meant.
  if (offset < 0 || length < 0) {
    errno = EINVAL;
    return false;
  }
  return platform::LockFileRange(handle, static_cast<std::uint64_t>(offset),
                                 static_cast<std::uint64_t>(length));
}

bool OSUnlockFile(TOSHandle handle, std::int64_t offset, std::int64_t length) {
  if (offset < 0 || length < 0) {
    errno = EINVAL;
    return false;
  }
  return platform::UnlockFileRange(handle, static_cast<std::uint64_t>(offset),
                                   static_cast<std::uint64_t>(length));
}

bool OSLockFileBytes(TOSHandle handle, std::int64_t offset, std::int64_t count) {
  if (offset < 0 || count < 0) {
    errno = EINVAL;
    return false;
  }
  return platform::LockFileBytes(handle, static_cast<std::uint64_t>(offset),
                                 static_cast<std::uint64_t>(count));
}

std::size_t OSUnlockFileBytes(TOSHandle handle, std::span<const std::int64_t> offsets) {
  std::vector<std::uint64_t> bytes;
  bytes.reserve(offsets.size());
  // The whole list is converted before the platform is called, so one negative offset anywhere in
  // it means that nothing is released, which fits the returned 0.
  for (const std::int64_t offset : offsets) {
    if (offset < 0) {
      errno = EINVAL;
      return 0;
    }
    bytes.push_back(static_cast<std::uint64_t>(offset));
  }
  return platform::UnlockFileBytes(handle, bytes);
}

bool OSUnlockFileByteSpan(TOSHandle handle, std::int64_t offset, std::int64_t count) {
  if (offset < 0 || count < 0) {
    errno = EINVAL;
    return false;
  }
  return platform::UnlockFileByteSpan(handle, static_cast<std::uint64_t>(offset),
                                      static_cast<std::uint64_t>(count));
}

std::int64_t OSSeek(TOSHandle handle, int origin, std::int64_t offset) {
  return platform::SeekFile(handle, origin, offset);
}

std::int64_t OSFileSize(TOSHandle handle) { return platform::FileSizeOfHandle(handle); }

TOSTransfer OSRead(TOSHandle handle, void* buffer, std::int32_t count) {
  return OSTransferResult(platform::ReadFile(handle, buffer, count));
}

TOSTransfer OSWrite(TOSHandle handle, const void* buffer, std::int32_t count) {
  return OSTransferResult(platform::WriteFile(handle, buffer, count));
}

TOSTransfer OSReadAt(TOSHandle handle, std::int64_t offset, void* buffer, std::int32_t count) {
  return OSTransferResult(platform::ReadFileAt(handle, offset, buffer, count));
}

TOSTransfer OSWriteAt(TOSHandle handle, std::int64_t offset, const void* buffer,
                      std::int32_t count) {
  return OSTransferResult(platform::WriteFileAt(handle, offset, buffer, count));
}

TOSTransfer OSWriteAtGathered(TOSHandle handle, std::int64_t offset,
                              std::span<const platform::WritePiece> pieces) {
  return OSTransferResult(platform::WriteFileAtGathered(handle, offset, pieces));
}

bool OSSetFileSize(TOSHandle handle, std::int64_t size) {
  return platform::SetFileSize(handle, size);
}

std::int32_t OSGetFileAttributes(std::string_view name) {
  return platform::GetFileAttributes(name);
}

std::int32_t OSFileAge(std::string_view name) { return platform::GetFileAge(name); }

// Relies on OSFileAge giving -1 for no existing file; a date too old for the DOS format must
// therefore still yield some other value.
bool OSFileExists(std::string_view name) { return OSFileAge(name) != -1; }

int OSLastError() { return errno; }

int OSLastSocketError() { return errno; }

// Reads errno without changing it, so asking twice gives the same code.
std::uint16_t OSErrorToEngineError() { return OSErrorToEngineError(errno); }

std::uint16_t OSErrorToEngineError(int error) {
  // Several errno values share one engine code, so the mapping cannot be reversed. Values without
  // a case, such as EINVAL, EIO and 0, fall to KURA_OSUNKNOWN.
  switch (error) {
    case ENOENT:
    case ENOTDIR: return KURA_OSENOENT;
    case EMFILE:
    case ENFILE: return KURA_OSEMFILE;
    case EACCES:
    case EPERM:
    case EROFS: return KURA_OSEACCES;
    case EBADF: return KURA_OSEBADF;
    case ENOMEM: return KURA_OSENOMEM;
    case ENODEV: return KURA_OSENODEV;
    case EXDEV: return KURA_OSENOTSAM;
    default: return KURA_OSUNKNOWN;
  }
}

}  // namespace kura
