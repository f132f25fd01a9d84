/*
 * Converts text between UTF-8 and CP932 and finds where CP932 text may be cut. Encoding goes
 * through a per-thread iconv converter; decoding tries the shared table first and turns to iconv
 * when that fails, to learn the offset of the fault. The strict conversions throw with that
 * offset's character or byte in the message, while the display form puts a replacement character
 * there and carries on. The boundary functions walk from the start of the text, since a trail byte
 * alone cannot be recognized.
 */
#include "platform/os/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/os/cp932_decode.h"

namespace platform {
namespace {

// One iconv descriptor per direction and thread: iconv state is not shareable.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `in`; on failure returns false and the offset of the
  // first byte that could not be converted.
  bool Convert(std::string_view in, std::string& out, std::size_t& bad_offset) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw ECp932ConversionError("iconv does not offer the CP932 conversion");
    }
    // Both encodings keep the ASCII range as it is, and names, field
    // names and SQL texts are mostly ASCII: those need no converter.
    if (std::all_of(in.begin(), in.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      out.assign(in);
      return true;
    }
    // The descriptor is reused by later calls on the thread, and an earlier text may have failed
    // midway, so it is put back in its initial state.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char buffer[1024];
    while (src_left > 0) {
      char* dst = buffer;
      std::size_t dst_left = sizeof buffer;
      std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(buffer, dst - buffer);
      // E2BIG only means that the 1024-byte buffer is full: src and src_left have moved on, and
      // the next round continues from there. Other errors leave src at the faulty character, which
      // gives the offset.
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
        bad_offset = in.size() - src_left;
        return false;
      }
    }
    // A null input makes iconv write out whatever it still holds at the end of the text.
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    out.append(buffer, dst - buffer);
    return true;
  }

 private:
  iconv_t cd_;
};

std::string DescribeUtf8At(std::string_view utf8, std::size_t offset) {
  // Decode the code point at `offset` for the message; fall back to the byte.
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  std::size_t left = utf8.size() - offset;
  unsigned cp = 0;
  int len = 0;
  unsigned char c = b(offset);
  if (c < 0x80) { cp = c; len = 1; }
  else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
  else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
  else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
  char text[64];
  // A byte that starts no sequence, or a sequence the text cuts short, is shown as a bare byte;
  // this also keeps the loop below within the text.
  if (len == 0 || static_cast<std::size_t>(len) > left) {
    std::snprintf(text, sizeof text, "invalid UTF-8 byte 0x%02X", c);
    return text;
  }
  // Each continuation byte adds six bits: F0 9F 98 80 takes cp from 0 through 0x1F and 0x7D8 to
  // 0x1F600.
  for (int i = 1; i < len; ++i) cp = (cp << 6) | (b(offset + i) & 0x3F);
  std::snprintf(text, sizeof text, "U+%04X \"%.*s\"", cp, len, utf8.data() + offset);
  return text;
}

}  // namespace

Cp932String Cp932String::FromUtf8(std::string_view utf8) {
  return Cp932String(Utf8ToCp932(utf8));
}

std::string Cp932String::ToUtf8() const { return Cp932ToUtf8(bytes_); }

// The walk steps over a trail byte without stopping on it: in 95 5C with pos 1, i goes from 0 to
// 2, so the result is false.
bool IsCp932CharBoundary(std::string_view text, std::size_t pos) {
  std::size_t i = 0;
  while (i < pos && i < text.size()) {
    i += IsCp932LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
  }
  return i == pos;
}

std::size_t Cp932BoundaryLength(std::string_view text, std::size_t max_bytes) {
  if (max_bytes >= text.size()) return text.size();
  std::size_t i = 0;
  while (i < max_bytes) {
    std::size_t step = IsCp932LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    // A double-byte character that would pass the limit is left out whole: for 61 95 5C and a
    // limit of 2, i stays at 1.
    if (i + step > max_bytes) break;
    i += step;
  }
  return i;
}

std::string Cp932Cut(std::string_view text, std::size_t max_bytes) {
  return std::string(text.substr(0, Cp932BoundaryLength(text, max_bytes)));
}

std::string Utf8ToCp932(std::string_view utf8) {
  thread_local Converter converter("CP932", "UTF-8");
  std::string out;
  std::size_t bad = 0;
  if (!converter.Convert(utf8, out, bad)) {
    throw ECp932ConversionError("The character " + DescribeUtf8At(utf8, bad) +
                                " cannot be stored in CP932 text");
  }
  return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  std::string out;
  if (DecodeCp932ByTable(cp932, out)) return out;
  // Reached only after the table has refused the text, so a thread that decodes valid text need
  // not open this converter.
  thread_local Converter converter("UTF-8", "CP932");
  std::size_t bad = 0;
  if (!converter.Convert(cp932, out, bad)) {
    char text[96];
    std::snprintf(text, sizeof text, "Invalid CP932 text at byte %zu (0x%02X)", bad,
                  static_cast<unsigned char>(cp932[bad < cp932.size() ? bad : 0]));
    throw ECp932ConversionError(text);
  }
  return out;
}

std::string Cp932ToUtf8ForDisplay(std::string_view cp932) {
  thread_local Converter converter("UTF-8", "CP932");
  std::string shown;
  while (!cp932.empty()) {
    std::string out;
    if (DecodeCp932ByTable(cp932, out)) return shown + out;
    std::size_t bad = 0;
    if (converter.Convert(cp932, out, bad)) return shown + out;
    bad = std::min(bad, cp932.size());
    // What comes before the fault converts on its own.
    if (bad > 0) shown += Cp932ToUtf8(cp932.substr(0, bad));
    shown += "\xEF\xBF\xBD";
    // An unassigned pair such as 85 40 is dropped whole, for one replacement character. A lead
    // byte before a quote is dropped alone, so the quote is still shown.
    cp932.remove_prefix(bad + (IsCp932DoubleByteAt(cp932, bad) ? 2 : 1));
  }
  return shown;
}

}  // namespace platform
