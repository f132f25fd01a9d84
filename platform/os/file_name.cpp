/*
 * Builds the name in one pass over the title's bytes, then cuts it and only then trims its ends,
 * so blanks and dots exposed by the cut go too.
 */
#include "platform/os/file_name.h"

namespace platform {

namespace {

constexpr std::size_t kMaxNameBytes = 200;

// The full-width form of an ASCII character a file name cannot hold, or
// nothing.
const char* FullWidthOf(char c) {
  switch (c) {
    case '/': return "／";
    case '\\': return "＼";
    case ':': return "：";
    case '*': return "＊";
    case '?': return "？";
    case '"': return "＂";
    case '<': return "＜";
    case '>': return "＞";
    case '|': return "｜";
    default: return nullptr;
  }
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string FileNameFromTitle(std::string_view utf8_title, std::string_view fallback) {
  std::string name;
  // Multi-byte UTF-8 characters hold only bytes from 0x80 up, which pass unchanged; without the
  // unsigned cast, a signed char would make them count as control characters.
  for (const char c : utf8_title) {
    if (const char* wide = FullWidthOf(c)) {
      name += wide;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      name += '_';
    } else {
      name += c;
    }
  }
  if (name.size() > kMaxNameBytes) {
    // name[end] is the first byte dropped; while it continues a character, the cut moves back to
    // that character's start.
    std::size_t end = kMaxNameBytes;
    while (end > 0 && IsContinuationByte(name[end])) --end;
    name.resize(end);
  }
  const std::size_t first = name.find_first_not_of(" .");
  // The fallback skips the replacements, the cut and the trim.
  if (first == std::string::npos) return std::string(fallback);
  const std::size_t last = name.find_last_not_of(" .");
  return name.substr(first, last - first + 1);
}

}  // namespace platform
