#include "platform/os/file_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/os/cp932.h"

namespace platform {
namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` that matches `name` ignoring ASCII case, preferring
// the lowest in byte order so that the choice does not depend on the
// directory's listing order; empty when there is none.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return {};
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (SameNameIgnoringAsciiCase(candidate, name) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  closedir(dir);
  return best;
}

std::optional<std::string> ToUtf8Path(std::string_view cp932_name) {
  if (cp932_name.empty() || cp932_name.find('\0') != std::string_view::npos) {
    errno = ENOENT;
    return std::nullopt;
  }
  std::string utf8;
  try {
    utf8 = Cp932ToUtf8(cp932_name);
  } catch (const ECp932ConversionError&) {
    errno = ENOENT;
    return std::nullopt;
  }
  // In UTF-8 a '\' byte is always the character itself, never a trail byte.
  for (char& c : utf8) {
    if (c == '\\') c = '/';
  }
  return utf8;
}

// One part of a name, as the system will see it.
struct TNamePart {
  std::string Text;
  bool Last = false;
};

std::vector<TNamePart> SplitParts(const std::string& utf8) {
  std::vector<TNamePart> parts;
  std::size_t start = 0;
  while (start <= utf8.size()) {
    std::size_t end = utf8.find('/', start);
    if (end == std::string::npos) end = utf8.size();
    std::string part = utf8.substr(start, end - start);
    const bool last = end == utf8.size();
    start = end + 1;
    if (part.empty()) continue;
    if (part != "." && part != "..") {
      // Windows drops trailing blanks and dots from every part of a name.
      const std::size_t kept = part.find_last_not_of(". ");
      if (kept != std::string::npos) part.resize(kept + 1);
    }
    parts.push_back({std::move(part), last});
  }
  return parts;
}

bool LooksForPart(const TNamePart& part, bool resolve_last) {
  return part.Text != "." && part.Text != ".." && (resolve_last || !part.Last);
}

std::optional<std::string> Resolve(std::string_view cp932_name, bool resolve_last) {
  std::optional<std::string> utf8 = ToUtf8Path(cp932_name);
  if (!utf8) return std::nullopt;
  const std::vector<TNamePart> parts = SplitParts(*utf8);
  const std::string root = utf8->front() == '/' ? "/" : "";
  // The name as written first: when it is there up to its last part looked
  // for, so is every part before it (the system walked through each), and
  // none needs looking for. One look instead of one per part.
  std::string path = root;
  std::size_t looked_end = 0;
  for (const TNamePart& part : parts) {
    path += part.Text;
    if (LooksForPart(part, resolve_last)) looked_end = path.size();
    if (!part.Last) path += '/';
  }
  if (looked_end == 0 || Exists(path.substr(0, looked_end))) return path;
  path = root;
  for (const TNamePart& part : parts) {
    std::string text = part.Text;
    if (LooksForPart(part, resolve_last) && !Exists(path + text)) {
      std::string found = FindIgnoringCase(path, text);
      if (!found.empty()) text = std::move(found);
    }
    path += text;
    if (!part.Last) path += '/';
  }
  return path;
}

}  // namespace

std::optional<std::string> ResolveFilePath(std::string_view cp932_name) {
  return Resolve(cp932_name, true);
}

std::optional<std::string> ResolveFolderPath(std::string_view cp932_name) {
  return Resolve(cp932_name, false);
}

bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace platform
