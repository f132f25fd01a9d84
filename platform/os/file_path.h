#pragma once
// Engine file names (CP932 bytes, '\' or '/' between folders) turned into
// Linux paths (UTF-8, '/'), found case-insensitively as Windows finds them.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The UTF-8 path for `cp932_name`. Trailing blanks and dots of each part are
// dropped, as Windows drops them. Each folder and the file name is taken as
// written when an entry of that exact name exists, else the first entry (in
// byte order) of the folder that equals it ignoring the case of ASCII
// letters, else as written (a file about to be created). Returns nothing,
// with errno set to ENOENT, for a name that is empty, holds a NUL byte or is
// not valid CP932.
std::optional<std::string> ResolveFilePath(std::string_view cp932_name);

// The same, but the last part of the name is kept exactly as written; only
// the folders are looked up. Used for the target of a rename, whose spelling
// is the caller's choice.
std::optional<std::string> ResolveFolderPath(std::string_view cp932_name);

// True when two UTF-8 names are equal ignoring the case of ASCII letters.
// UTF-8 never uses ASCII byte values inside a multi-byte character, so this
// is the Windows name comparison without touching CP932 trail bytes.
bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace platform
