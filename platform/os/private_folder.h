#pragma once
// The per-user private folder for temporary files, and exclusive creation of
// files in it. Temporary names are predictable, so a file is claimed only by
// creating it exclusively, never following a link another user planted.
// Paths here are operating-system paths (UTF-8, '/' separators).

#include <string>

namespace platform {

// $TMPDIR when it holds an absolute path, else "/tmp".
std::string SystemTempFolder();

// The folder "kura-<uid>" in `parent`, mode 0700, created on first use.
// An existing folder must be a real folder (not a link) owned by this user;
// one with wider permissions is narrowed to 0700. On success stores the path
// with a trailing '/' in `folder` and returns 0; otherwise returns the errno
// (EACCES for a folder of another user, ENOTDIR or ELOOP for a link or a
// file).
int UserPrivateFolderIn(const std::string& parent, std::string& folder);

// UserPrivateFolderIn the system temporary folder.
int UserPrivateFolder(std::string& folder);

// Creates the empty file `path` with mode 0600 only when nothing (not even a
// dangling link) has that name. Returns 0, EEXIST when the name is taken, or
// another errno.
int CreateFileExclusive(const std::string& path);

}  // namespace platform
