#pragma once
// Files with Windows-like sharing and byte-range locks on Linux.
//
// A handle is an open file description of its own (never shared with
// another handle), so the kernel's open-file-description locks (F_OFD_SETLK)
// belong to the handle as Windows locks do, across processes and across
// handles of one process. Sharing is enforced with such locks on a few bytes
// far above 4 GiB (see share_lock.h), so that another program following the
// same rules is refused too.
//
// Failures return false, -1 or kInvalidFileHandle and leave the reason in
// errno; a sharing refusal sets EACCES, as Windows reports access denied.
// Names are engine names (CP932, '\' or '/'), see file_path.h.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

using FileHandle = int;
inline constexpr FileHandle kInvalidFileHandle = -1;

// What a handle may do, and what it lets other handles do (bit sets).
enum FileAccess : unsigned { kAccessRead = 1, kAccessWrite = 2 };
enum FileShare : unsigned { kShareNone = 0, kShareRead = 1, kShareWrite = 2 };

// Opens an existing regular file. A file with the read-only attribute (see
// GetFileAttributes) refuses write access with EACCES, also to root. With
// `delete_on_close` the file is deleted when the last handle of this process
// on it closes. `attributes_found`, when given, receives the attributes
// (GetFileAttributes) the open found the name to have, -1 when it found no
// file there: a caller that tries again with less access needs no look of
// its own.
FileHandle OpenFile(std::string_view name, unsigned access, unsigned share,
                    bool delete_on_close, std::int32_t* attributes_found = nullptr);

// Creates the file, or empties an existing one, for reading and writing with
// no sharing. A folder or a read-only file is refused with EACCES.
FileHandle CreateFile(std::string_view name);

bool CloseFile(FileHandle handle);

// Closes the handle for every other handle and program as CloseFile does
// (its sharing bytes and every lock it holds go, and nothing refuses an
// exclusive open any more), but keeps the descriptor and its map for this
// process's next OpenFile of the same file that asks for the same access,
// however it shares the file: that open takes its sharing bytes on the kept
// descriptor, refused exactly as a new descriptor would be, and then neither
// opens nor maps the file again, nor faults the pages this one read back
// in. The open checks that the name still leads to the same file; a
// replaced, renamed or deleted file is opened afresh. A few descriptors are
// kept, the least recently kept closed first. A handle whose locks cannot
// be given up, or whose file goes with its last handle, is closed as
// CloseFile closes it.
bool CloseFileKeepingIt(FileHandle handle);

// Closes what CloseFileKeepingIt kept of the file with that identity
// (file_system.h), or of every file opened by a name that starts with the
// folder `folder_name` as written (an engine name, compared without a look
// at the disk): before the file is deleted or renamed, and when the folder
// is done with. Locks are open-file-description locks, so closing a kept
// descriptor touches no lock another handle of the file holds.
struct FileIdentity;
void DropKeptFile(const FileIdentity& identity);
void DropKeptFilesIn(std::string_view folder_name);
// How many descriptors are kept now.
std::size_t KeptFileCount();

// Transfers at the handle's file pointer; the count transferred (short only
// at the end of the file), -1 on failure, also after part of a write.
std::int64_t ReadFile(FileHandle handle, void* buffer, std::int64_t count);
std::int64_t WriteFile(FileHandle handle, const void* buffer, std::int64_t count);

// Transfers at `offset`, leaving the file pointer alone (pread, pwrite), so
// that handles and threads need no seek and no lock around a transfer. The
// count transferred (short only at the end of the file), -1 on failure (a
// negative offset included), also after part of a write. A file of at least
// kSmallestMappedFile bytes on a local file system is read and written
// inside its size through a map of the file; a smaller one with pread and
// pwrite (a map would cost more than it spares: a fault per page, and an
// unmap at the close that flushes every processor's page tables).
inline constexpr std::int64_t kSmallestMappedFile = std::int64_t{64} << 10;
// A read of kLongestMappedRead bytes or more (a scan's run of records) goes
// through pread even in a mapped file: the first touch of each page of a
// map costs far more than the copy (on a virtual machine about ten times a
// pread of the same bytes), and a long read pays a system call only once.
inline constexpr std::int64_t kLongestMappedRead = std::int64_t{32} << 10;
std::int64_t ReadFileAt(FileHandle handle, std::int64_t offset, void* buffer, std::int64_t count);
std::int64_t WriteFileAt(FileHandle handle, std::int64_t offset, const void* buffer,
                         std::int64_t count);

// One buffer of a gathered write.
struct WritePiece {
  const void* bytes = nullptr;
  std::int64_t count = 0;
};
// Writes the pieces one after the other from `offset` as one write
// (pwritev): the file sees one long write, not one per piece. The count
// written, -1 on failure, also after part of the write.
std::int64_t WriteFileAtGathered(FileHandle handle, std::int64_t offset,
                                 std::span<const WritePiece> pieces);

// Moves the file pointer: origin 0 begin, 1 current, 2 end. Returns the new
// position, -1 on failure (a position below 0 included).
std::int64_t SeekFile(FileHandle handle, int origin, std::int64_t offset);

// Writes the file's data to the disk (fdatasync).
bool FlushFileBuffers(FileHandle handle);
// Cuts or extends the file to the file pointer.
bool SetEndOfFile(FileHandle handle);
// Cuts or extends the file to `size` bytes, leaving the file pointer alone.
bool SetFileSize(FileHandle handle, std::int64_t size);

// Non-blocking exclusive lock of [offset, offset + length). Refused (EAGAIN)
// when the range overlaps one locked through any handle, this one included,
// in this process or another. A length of 0 locks nothing and conflicts with
// nothing. Ranges reaching the bytes reserved for sharing are refused (EINVAL).
bool LockFileRange(FileHandle handle, std::uint64_t offset, std::uint64_t length);
// Locks each of the `count` bytes from `offset` as a one-byte lock of its
// own, as many LockFileRange calls of length 1 would, with one call to the
// system: all of them, or none when one is refused as LockFileRange refuses.
// Each is released alone (UnlockFileRange of length 1) or with others
// (UnlockFileBytes). A count of 0 locks nothing.
bool LockFileBytes(FileHandle handle, std::uint64_t offset, std::uint64_t count);
// Releases a range locked through this handle with exactly this offset and
// length; anything else is refused (ENOLCK).
bool UnlockFileRange(FileHandle handle, std::uint64_t offset, std::uint64_t length);
// Releases the one-byte ranges at `offsets` (ascending), each locked through
// this handle, with as few calls to the system as the handle's other locks
// allow: one for all of them when it holds nothing else between them.
// Returns how many, from the first, were released: all of them; none
// (ENOLCK) when one is not held so or the offsets do not ascend; fewer when
// the system refused a release (its errno).
std::size_t UnlockFileBytes(FileHandle handle, std::span<const std::uint64_t> offsets);
// Releases the one-byte locks this handle holds in the span, with one call
// to the system (bytes it does not hold stay as they are, so that a release
// that failed part-way can be repeated); refused (ENOLCK) when the handle
// holds a range there that is not a one-byte lock.
bool UnlockFileByteSpan(FileHandle handle, std::uint64_t offset, std::uint64_t count);

}  // namespace platform
