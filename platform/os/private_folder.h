#pragma once
// The session's private folder for temporary tables and sort runs. On this
// platform it is one folder per user under the system temporary folder, open
// to its owner only, so that no other user can read, plant or replace the
// temporary files the engine creates there.

#include <string>

namespace platform {

// The system temporary folder: $TMPDIR when it is an absolute path, else /tmp.
// Without a trailing '/'.
std::string SystemTempFolder();

// The calling user's private folder under `temp_folder` (by default the system
// temporary folder), with a trailing '/'. Nothing is created.
std::string UserPrivateFolder();
std::string UserPrivateFolder(const std::string& temp_folder);

// Makes sure `folder` exists as a real folder (not a link) owned by the calling
// user and open to that user only (mode 0700), creating it when missing and
// narrowing the mode of an own folder that is wider. Returns false, with errno
// set, when the folder cannot be made or is not safe to use (a link, another
// owner, not a folder). A link is never followed.
bool EnsurePrivateFolder(const std::string& folder);

}  // namespace platform
