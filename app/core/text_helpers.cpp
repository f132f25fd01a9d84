#include "app/core/text_helpers.h"

#include "app/core/typed_number.h"

#include <algorithm>
#include <string>
#include <vector>

namespace app {
namespace {

enum class ByteType { kSingle, kLead, kTrail };

// The type of every byte, found by walking the text from its start: a trail
// byte can look like any ASCII character, so no byte tells its type alone.
std::vector<ByteType> ByteTypes(std::string_view text) {
  std::vector<ByteType> types(text.size(), ByteType::kSingle);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (platform::IsCp932LeadByte(static_cast<unsigned char>(text[i]))) {
      types[i] = ByteType::kLead;
      if (i + 1 < text.size()) types[++i] = ByteType::kTrail;
    }
  }
  return types;
}

// The two bytes of the full-width blank "　".
constexpr std::string_view kFullWidthBlank = "\x81\x40";

// Replaces each double-byte character (a lone lead byte at the end counts as
// one) by `blank` repeated once per byte, or drops it when `blank` is 0.
std::string MapDoubleByteChars(std::string_view text, char blank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!platform::IsCp932LeadByte(static_cast<unsigned char>(text[i]))) {
      out += text[i];
      continue;
    }
    const std::size_t width = i + 1 < text.size() ? 2 : 1;
    if (blank != 0) out.append(width, blank);
    i += width - 1;
  }
  return out;
}

}  // namespace

std::size_t DbcsFind(std::string_view sub, std::string_view text, std::size_t from) {
  if (sub.empty() || text.empty()) return std::string_view::npos;
  const std::vector<ByteType> sub_types = ByteTypes(sub);
  const std::vector<ByteType> types = ByteTypes(text);
  std::size_t at = text.find(sub, from);
  while (at != std::string_view::npos) {
    const std::size_t last = at + sub.size() - 1;
    if (types[at] == sub_types.front() && types[last] == sub_types.back()) return at;
    at = text.find(sub, at + (types[at] == ByteType::kLead ? 2 : 1));
  }
  return std::string_view::npos;
}

int DbcsPos(const Cp932String& sub, const Cp932String& text) {
  const std::size_t at = DbcsFind(sub.bytes(), text.bytes());
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

Cp932String TrimSpaces(const Cp932String& text, std::string_view sides) {
  const bool start = sides.empty() || sides.find_first_of("Ll") != std::string_view::npos;
  const bool end = sides.empty() || sides.find_first_of("Rr") != std::string_view::npos;
  std::string_view rest = text.bytes();
  if (start) {
    while (true) {
      if (rest.starts_with(' ')) {
        rest.remove_prefix(1);
      } else if (rest.starts_with(kFullWidthBlank)) {
        rest.remove_prefix(2);
      } else {
        break;
      }
    }
  }
  if (end) {
    // The types are those of what is left after trimming the start; the
    // start was cut on a character boundary, so they are the text's own.
    const std::vector<ByteType> types = ByteTypes(rest);
    std::size_t size = rest.size();
    while (size > 0) {
      if (types[size - 1] == ByteType::kSingle && rest[size - 1] == ' ') {
        size -= 1;
      } else if (types[size - 1] == ByteType::kTrail &&
                 rest.substr(0, size).ends_with(kFullWidthBlank)) {
        size -= 2;
      } else {
        break;
      }
    }
    rest = rest.substr(0, size);
  }
  return Cp932String(std::string(rest));
}

Cp932String RemoveSpaces(const Cp932String& text) {
  // One walk by characters: a blank's bytes never count inside another
  // character, and removing one never joins two bytes into a new one.
  const std::string_view bytes = text.bytes();
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (platform::IsCp932DoubleByteAt(bytes, i)) {
      if (bytes.substr(i, 2) != kFullWidthBlank) out.append(bytes.substr(i, 2));
      i += 2;
    } else {
      if (bytes[i] != ' ') out += bytes[i];
      ++i;
    }
  }
  return Cp932String(std::move(out));
}

Cp932String ShortAccountName(const Cp932String& name) {
  static constexpr std::string_view kSlash = "\x81\x5E";  // "／"
  static constexpr std::size_t kDetailBytes = 100;
  const std::string_view bytes = name.bytes();
  const std::size_t slash = DbcsFind(kSlash, bytes);
  if (slash == std::string_view::npos) return name;
  std::size_t half_blanks = 0, full_blanks = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    if (platform::IsCp932DoubleByteAt(bytes, i)) {
      if (bytes.substr(i, 2) == kFullWidthBlank) ++full_blanks;
      i += 2;
    } else {
      if (bytes[i] == ' ') ++half_blanks;
      ++i;
    }
  }
  std::string out(half_blanks, ' ');
  for (std::size_t i = 0; i < full_blanks; ++i) out.append(kFullWidthBlank);
  out += platform::Cp932Cut(bytes.substr(slash + kSlash.size()), kDetailBytes);
  return Cp932String(std::move(out));
}

Cp932String RemoveDoubleByteChars(const Cp932String& text) {
  return Cp932String(MapDoubleByteChars(text.bytes(), 0));
}

Cp932String BlankDoubleByteChars(const Cp932String& text) {
  return Cp932String(MapDoubleByteChars(text.bytes(), ' '));
}

Cp932String DeleteAll(const Cp932String& sub, const Cp932String& text) {
  const std::string_view bytes = text.bytes();
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = DbcsFind(sub.bytes(), bytes); at != std::string_view::npos;
       at = DbcsFind(sub.bytes(), bytes, from)) {
    out.append(bytes.substr(from, at - from));
    from = at + sub.size();
  }
  out.append(bytes.substr(from));
  return Cp932String(std::move(out));
}

std::optional<long long> WholeNumberText(const Cp932String& text) { return ReadWholeNumber(text, 15); }

Cp932String NumericText(const Cp932String& text) {
  const std::string blanked = BlankDoubleByteChars(text).bytes();
  std::string out = blanked.find('-') != std::string::npos ? "-" : "";
  bool point = false;
  for (char c : blanked) {
    if (c >= '0' && c <= '9') {
      out += c;
    } else if (c == '.' && !point) {
      out += c;
      point = true;
    }
  }
  if (out.empty() || out == "-") return Cp932String("0");
  return Cp932String(std::move(out));
}

}  // namespace app
