#pragma once
// Path and file-name helpers. Paths are CP932 text and accept both "\" and
// "/" as separators; a "\" that is the trail byte of a double-byte character
// (as in "ソ" or "表") is part of a name, never a separator.

#include <string>
#include <string_view>

namespace kura {

std::string_view PathDelimiter();     // the platform's: "/" on Linux, "\" on Windows
std::string_view AltPathDelimiter();  // "/"
std::string_view DriveDelimiter();    // ":"
std::string_view ExtensionDelimiter();  // "."

// True when byte `pos` of `path` is a separator ("/", or "\" on a character
// boundary).
bool IsPathDelimiterAt(std::string_view path, std::size_t pos);

// Every "/" becomes "\".
std::string NormalizePathDelimiters(std::string_view path);

// Cuts the extension (from the last "." after the last separator) when
// `extension` is empty or equals it, ignoring case; otherwise unchanged.
std::string RemoveFileExtension(std::string_view name, std::string_view extension);

// Trims blanks; replaces the name's extension by `new_extension` when it
// equals `old_extension` ignoring case (no extension equals an empty one),
// otherwise appends `new_extension`.
std::string ForceFileExtension(std::string_view name, std::string_view old_extension,
                               std::string_view new_extension);

// Trims blanks; appends PathDelimiter() unless empty or already ending in a separator.
std::string IncludeTrailingPathDelimiter(std::string_view directory);

// Trim blanks, then remove one separator at the end / at the start.
std::string RemoveTrailingPathDelimiter(std::string_view path);
std::string RemoveLeadingPathDelimiter(std::string_view path);
// Trim blanks, then remove every separator at the end / at the start.
std::string RemoveTrailingPathDelimiters(std::string_view path);
std::string RemoveLeadingPathDelimiters(std::string_view path);
// Removes all leading, then all trailing separators.
std::string StripPathDelimiters(std::string_view path);

// True when the name is empty or holds a drive or path separator.
bool IsPathQualified(std::string_view name);

// The file-name part (after the last separator or ":") without `extension`
// (see RemoveFileExtension).
std::string ExtractTableName(std::string_view path, std::string_view extension);

// Leading and trailing control characters and blanks removed.
std::string TrimBlanks(std::string_view text);

}  // namespace kura
