#pragma once
// Name-level file operations with the results of their Windows counterparts.
// Failures return false or -1 and leave the reason in errno. Names are engine
// names (CP932, '\' or '/'), see file_path.h.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::int32_t kAttributeReadOnly = 0x01;
inline constexpr std::int32_t kAttributeDirectory = 0x10;
inline constexpr std::int32_t kAttributeNormal = 0x80;

// Deletes a file. Refused with EACCES while any handle (of this process or
// another) has it open, as Windows refuses to delete an open file, and for a
// read-only file or a folder.
bool DeleteFile(std::string_view name);

// Renames or moves a file or folder. Refuses an existing target (EEXIST)
// unless it is the same file under another case; refuses a file that is open
// (EACCES). Across file systems a file is copied and the original deleted.
bool MoveFile(std::string_view old_name, std::string_view new_name);

// The attribute bits, -1 when the name cannot be found. The read-only bit is
// set when nobody may write the file (no write permission bit); write access
// refused only to us is left to the open, as Windows leaves its permissions.
std::int32_t GetFileAttributes(std::string_view name);

// Which file a name leads to now: two looks that give the same identity
// found the same file, whatever was renamed or replaced in between.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// GetFileAttributes of a Linux path taken exactly as written (as
// ResolveFilePath returns it), with one system call, and the identity of
// the file found there (when `identity` is given).
std::int32_t GetResolvedPathAttributes(const std::string& path, FileIdentity* identity = nullptr);

// The local modification time of a file as a DOS date-time, -1 when there is
// no such file or the name is a folder. Times outside the DOS range
// (1980-2107) are held at its nearest end.
std::int32_t GetFileAge(std::string_view name);

// Forces the folder that holds the file `name` (its entries: a file just
// made there) to the disk; false when it cannot.
bool FlushFolderOf(std::string_view name);

// The size of the file at `path`, a Linux path taken exactly as written
// (as ResolveFilePath returns it), with one system call; -1 when there is no
// such file.
std::int64_t FileSizeAtPath(const std::string& path);

// The size of the file open as `handle` (a FileHandle of file_handle.h),
// with one system call and the file pointer left alone; -1 on failure.
std::int64_t FileSizeOfHandle(int handle);

}  // namespace platform
