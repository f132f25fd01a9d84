/*
 * Cuts, trims and joins CP932 path text without asking the file system. A double-byte character
 * may end in the byte 0x5C, so a backslash counts as a separator only after a walk from the start
 * or a character boundary check. The extension and table name routines build on that walk, and the
 * routines that add or remove separators trim blanks before they look at the ends.
 */
#include "engine/foundation/path_routines.h"

#include "engine/foundation/collation.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The position of the last separator (or, with `drive`, ":"), or npos.
std::size_t LastDelimiter(std::string_view path, bool drive) {
  // Walks forward because a byte alone does not tell whether it is a trail byte. For 97 5C 8E 5A
  // 5C 83 5C the lead bytes 97, 8E and 83 each skip their partner, so the result is 4.
  std::size_t last = npos;
  for (std::size_t pos = 0; pos < path.size();) {
    unsigned char c = static_cast<unsigned char>(path[pos]);
    if (platform::IsCp932LeadByte(c) && pos + 1 < path.size()) {
      pos += 2;
      continue;
    }
    if (c == '\\' || c == '/' || (drive && c == ':')) last = pos;
    ++pos;
  }
  return last;
}

// The position of the name's extension ("." after the last separator), or npos.
std::size_t ExtensionPos(std::string_view name) {
  std::size_t dot = name.rfind('.');  // "." is never a trail byte
  if (dot == npos) return npos;
  // In "DATA.DIR\orders" the dot is at 4 and the separator at 8, so the dot belongs to the folder
  // and the name has no extension.
  std::size_t delimiter = LastDelimiter(name, false);
  if (delimiter != npos && dot < delimiter) return npos;
  return dot;
}

bool EndsWithDelimiter(std::string_view path) {
  return !path.empty() && IsPathDelimiterAt(path, path.size() - 1);
}

bool StartsWithDelimiter(std::string_view path) {
  // The first byte cannot be a trail byte, so no boundary check is needed here.
  return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

}  // namespace

// The separator this platform writes between folders: names built here reach
// messages and logs as they are, and Linux users know only "/". Both
// separators are still read everywhere.
std::string_view PathDelimiter() {
#ifdef _WIN32
  return "\\";
#else
  return "/";
#endif
}
std::string_view AltPathDelimiter() { return "/"; }
std::string_view DriveDelimiter() { return ":"; }
std::string_view ExtensionDelimiter() { return "."; }

bool IsPathDelimiterAt(std::string_view path, std::size_t pos) {
  if (pos >= path.size()) return false;
  // "/" lies below the range of trail bytes, so only the backslash needs the boundary check.
  if (path[pos] == '/') return true;
  return path[pos] == '\\' && platform::IsCp932CharBoundary(path, pos);
}

// The casts matter where char is signed: bytes from 0x80 up would compare as negative and be
// trimmed as blanks.
std::string TrimBlanks(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  while (end > start && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(start, end - start));
}

std::string NormalizePathDelimiters(std::string_view path) {
  std::string result(path);
  for (char& c : result) {
    if (c == '/') c = '\\';
  }
  return result;
}

std::string RemoveFileExtension(std::string_view name, std::string_view extension) {
  std::size_t dot = ExtensionPos(name);
  if (dot == npos) return std::string(name);
  // The compared part includes the dot, so the extension must be passed as ".DAT", not "DAT".
  if (!extension.empty() && !SameTextIgnoringCase(name.substr(dot), extension)) {
    return std::string(name);
  }
  return std::string(name.substr(0, dot));
}

std::string ForceFileExtension(std::string_view name, std::string_view old_extension,
                               std::string_view new_extension) {
  std::string result = TrimBlanks(name);
  std::size_t dot = ExtensionPos(result);
  // This view points into the result and must not be used once the result is changed below.
  std::string_view current = dot == npos ? std::string_view() : std::string_view(result).substr(dot);
  if (SameTextIgnoringCase(current, old_extension)) {
    if (dot != npos) result.erase(dot);
  }
  result += new_extension;
  return result;
}

std::string IncludeTrailingPathDelimiter(std::string_view directory) {
  std::string result = TrimBlanks(directory);
  if (!result.empty() && !EndsWithDelimiter(result)) result += PathDelimiter();
  return result;
}

std::string RemoveTrailingPathDelimiter(std::string_view path) {
  std::string result = TrimBlanks(path);
  if (EndsWithDelimiter(result)) result.pop_back();
  return result;
}

std::string RemoveLeadingPathDelimiter(std::string_view path) {
  std::string result = TrimBlanks(path);
  if (StartsWithDelimiter(result)) result.erase(0, 1);
  return result;
}

std::string RemoveTrailingPathDelimiters(std::string_view path) {
  // After each cut the end is tested again: 97 5C 5C loses its last byte, then stops, because the
  // remaining 5C is the trail byte of 97.
  std::string result = TrimBlanks(path);
  while (EndsWithDelimiter(result)) result.pop_back();
  return result;
}

std::string RemoveLeadingPathDelimiters(std::string_view path) {
  std::string result = TrimBlanks(path);
  while (StartsWithDelimiter(result)) result.erase(0, 1);
  return result;
}

std::string StripPathDelimiters(std::string_view path) {
  // The outer call trims again, so blanks uncovered at the start go too: "/ data" becomes " data",
  // then "data".
  return RemoveTrailingPathDelimiters(RemoveLeadingPathDelimiters(path));
}

bool IsPathQualified(std::string_view name) {
  return name.empty() || name.find(':') != npos || LastDelimiter(name, false) != npos;
}

std::string ExtractTableName(std::string_view path, std::string_view extension) {
  // The drive colon counts here, so "C:orders.dat" is cut after position 1. A path ending in a
  // separator leaves an empty file name.
  std::size_t delimiter = LastDelimiter(path, true);
  std::string_view file_name = delimiter == npos ? path : path.substr(delimiter + 1);
  return RemoveFileExtension(file_name, extension);
}

}  // namespace kura
