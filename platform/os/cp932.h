#pragma once
// CP932 (the Windows form of Shift-JIS) text: the books' own encoding.
// Text from or for the books stays CP932 bytes inside the engine and the
// program; UTF-8 appears only at the edges (widgets, file names, literals).

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A text that cannot be converted: a character CP932 cannot hold, or bytes
// that are not valid CP932 (or UTF-8) text.
class ECp932ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// CP932 bytes kept apart from UTF-8 so that the two never mix implicitly.
class Cp932String {
 public:
  Cp932String() = default;
  explicit Cp932String(std::string bytes) : bytes_(std::move(bytes)) {}

  static Cp932String FromUtf8(std::string_view utf8);
  std::string ToUtf8() const;

  const std::string& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

  friend bool operator==(const Cp932String&, const Cp932String&) = default;
  friend auto operator<=>(const Cp932String&, const Cp932String&) = default;

 private:
  std::string bytes_;
};

// True for the first byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsCp932LeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// True for a byte that can end a double-byte character (0x40-0x7E,
// 0x80-0xFC).
constexpr bool IsCp932TrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// True when byte `pos` of `text` and the next one are read as one double-byte
// character: a lead byte followed by a trail byte. A lead byte before any
// other byte (a quote, a NUL, the end) stands alone.
constexpr bool IsCp932DoubleByteAt(std::string_view text, std::size_t pos) {
  return pos + 1 < text.size() && IsCp932LeadByte(static_cast<unsigned char>(text[pos])) &&
         IsCp932TrailByte(static_cast<unsigned char>(text[pos + 1]));
}

// True when byte `pos` of `text` starts a character (pos == size counts as a
// boundary). Trail bytes can equal ASCII ('\\', letters), so only a walk from
// the start can tell.
bool IsCp932CharBoundary(std::string_view text, std::size_t pos);

// The number of bytes of the longest prefix of at most `max_bytes` that does
// not split a double-byte character.
std::size_t Cp932BoundaryLength(std::string_view text, std::size_t max_bytes);

// `text` cut to at most `max_bytes` bytes at a character boundary.
std::string Cp932Cut(std::string_view text, std::size_t max_bytes);

// Conversions through glibc iconv's "CP932". Both refuse, with
// ECp932ConversionError, what the other side cannot hold; nothing is replaced.
std::string Utf8ToCp932(std::string_view utf8);
std::string Cp932ToUtf8(std::string_view cp932);
// For showing a text (a screen, a report, a tool's output), never for data
// going into the books: what is not CP932 shows as U+FFFD, one for each
// invalid byte or unassigned double-byte code, and the rest is converted.
std::string Cp932ToUtf8ForDisplay(std::string_view cp932);

}  // namespace platform
