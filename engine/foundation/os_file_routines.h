#pragma once
// The engine's only way to the operating system's files and byte-range locks.
// None of these raises: a transfer gives back a TOSTransfer with the errno
// of its failure; other failures come back as false, -1 or kInvalidOSHandle,
// and the caller asks OSErrorToEngineError at once, before another call can
// change the last error. Names are engine text (CP932); '\' and '/' both
// separate folders, and file names are found ignoring the case of ASCII
// letters, as on Windows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/os/file_handle.h"

namespace kura {

using TOSHandle = platform::FileHandle;
inline constexpr TOSHandle kInvalidOSHandle = platform::kInvalidFileHandle;

// Open modes the engine uses: access in bits 0-1, sharing in bits 4-7.
inline constexpr int kOpenReadExclusive = 16;
inline constexpr int kOpenReadWriteExclusive = 18;
inline constexpr int kOpenReadShared = 64;
inline constexpr int kOpenReadWriteShared = 66;

// Opens an existing file. Access from mode bits 0-1: 0 read, 1 write, 2 read
// and write. Sharing from bits 4-7: 0 and 1 none, 2 read, 3 write, 4 read and
// write. An open that another handle's sharing refuses (in this process or
// another) fails with the access-denied error. A temporary file is deleted
// when the last handle of this process on it closes.
TOSHandle OSOpenFile(std::string_view name, int mode, bool temporary);
// Creates or empties a file for reading and writing, without sharing. A
// temporary file created here stays until deleted.
TOSHandle OSCreateFile(std::string_view name, bool temporary);

bool OSCloseFile(TOSHandle handle);
// Refused while the file is open anywhere, or when it is read-only.
bool OSDeleteFile(std::string_view name);
// Refuses an existing target; moves across file systems by copy and delete.
bool OSRenameFile(std::string_view old_name, std::string_view new_name);
bool OSFlushFile(TOSHandle handle);
// Ends the file at the current file pointer.
bool OSSetEndOfFile(TOSHandle handle);

// Non-blocking exclusive lock of a 64-bit byte range; refused when it
// overlaps a range locked through any handle, this one included.
bool OSLockFile(TOSHandle handle, std::int64_t offset, std::int64_t length);
// Releases a range locked through this handle with exactly these values.
bool OSUnlockFile(TOSHandle handle, std::int64_t offset, std::int64_t length);
// Locks the `count` bytes from `offset` as one-byte locks of their own with
// one call: all of them, or none when one is refused as OSLockFile refuses.
bool OSLockFileBytes(TOSHandle handle, std::int64_t offset, std::int64_t count);
// Releases the one-byte locks at `offsets` (ascending) with as few calls as
// the handle's other locks allow; how many from the first were released
// (none when one is not held through this handle).
std::size_t OSUnlockFileBytes(TOSHandle handle, std::span<const std::int64_t> offsets);
// Releases the one-byte locks the handle holds in the span with one call;
// bytes it does not hold stay as they are.
bool OSUnlockFileByteSpan(TOSHandle handle, std::int64_t offset, std::int64_t count);

// Origin 0 begin, 1 current, 2 end; returns the new position, -1 on failure.
std::int64_t OSSeek(TOSHandle handle, int origin, std::int64_t offset);
// The file's size, leaving the file pointer alone; -1 on failure.
std::int64_t OSFileSize(TOSHandle handle);
// What a transfer gives back: the count of bytes moved (a read is short
// only at the end of the file, a write moves all or fails), or the errno of
// the failure, never 0 then.
struct TOSTransfer {
  std::int32_t Count = 0;
  int Error = 0;
  bool Failed() const { return Error != 0; }
};

// Transfers at the current file pointer.
TOSTransfer OSRead(TOSHandle handle, void* buffer, std::int32_t count);
TOSTransfer OSWrite(TOSHandle handle, const void* buffer, std::int32_t count);
// Transfers at `offset`, leaving the file pointer alone.
TOSTransfer OSReadAt(TOSHandle handle, std::int64_t offset, void* buffer, std::int32_t count);
TOSTransfer OSWriteAt(TOSHandle handle, std::int64_t offset, const void* buffer,
                      std::int32_t count);
// Writes the pieces one after the other from `offset` as one write; their
// counts add up to at most INT32_MAX.
TOSTransfer OSWriteAtGathered(TOSHandle handle, std::int64_t offset,
                              std::span<const platform::WritePiece> pieces);
// Cuts or extends the file to `size` bytes.
bool OSSetFileSize(TOSHandle handle, std::int64_t size);

inline constexpr std::int32_t kFileAttributeReadOnly = 0x01;
inline constexpr std::int32_t kFileAttributeDirectory = 0x10;
// The attribute bits, negative when the file cannot be found.
std::int32_t OSGetFileAttributes(std::string_view name);
// The local last-write time as a DOS date-time; -1 for a missing file or a
// folder.
std::int32_t OSFileAge(std::string_view name);
// True when OSFileAge is not -1: folders do not count.
bool OSFileExists(std::string_view name);

// The last error of the calling thread (errno).
int OSLastError();
// The last socket error; sockets report through errno too.
int OSLastSocketError();
// The engine code for the last error, or for `error`:
// ENOENT, ENOTDIR 11010; EMFILE, ENFILE 11012; EACCES, EPERM, EROFS (and a
// sharing refusal) 11013; EBADF 11014; ENOMEM 11016; ENODEV 11023;
// EXDEV 11025; anything else 11047.
std::uint16_t OSErrorToEngineError();
std::uint16_t OSErrorToEngineError(int error);

}  // namespace kura
