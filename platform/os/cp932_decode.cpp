/*
 * Decodes CP932 by looking characters up in a table that is filled by asking iconv about each byte
 * from 0x80 up and each pair behind a lead byte. ASCII is copied without a lookup. The table is
 * built on the first call and is only read afterwards, so threads share it without a lock.
 */
#include "platform/os/cp932_decode.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

// An entry holds a character's UTF-8 bytes (at most three: CP932 lies in
// the basic plane) in its low bytes and their count in its top byte; 0 is
// no character.
constexpr std::uint32_t kNone = 0;
// Cannot be mistaken for a character, whose top byte is a count from 1 to 3.
constexpr std::uint32_t kLeadByte = 0xFF000000;

// The first byte goes lowest: EF BD B1 becomes 0x03B1BDEF.
std::uint32_t Entry(const char* utf8, std::size_t size) {
  if (size == 0 || size > 3) return kNone;
  std::uint32_t entry = static_cast<std::uint32_t>(size) << 24;
  for (std::size_t i = 0; i < size; ++i)
    entry |= static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i])) << (8 * i);
  return entry;
}

class TCp932Table {
 public:
  TCp932Table() : pairs_(128 * 256, kNone) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    // ready_ stays false here, so Decode refuses each text and the caller falls back to iconv.
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    // What iconv makes of `size` bytes on their own, all of them taken.
    auto convert = [cd](const char* bytes, std::size_t size, bool& incomplete) {
      char in[2] = {bytes[0], size > 1 ? bytes[1] : '\0'};
      char out[8];
      char* src = in;
      char* dst = out;
      std::size_t src_left = size, dst_left = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      const std::size_t result = iconv(cd, &src, &src_left, &dst, &dst_left);
      // iconv reports EINVAL for input that ends inside a character, which is how a lead byte is
      // told from an invalid one.
      incomplete = result == static_cast<std::size_t>(-1) && errno == EINVAL;
      return result == static_cast<std::size_t>(-1) || src_left != 0 ? kNone : Entry(out, dst - out);
    };
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const char single = static_cast<char>(byte);
      bool lead = false;
      single_[byte - 0x80] = convert(&single, 1, lead);
      if (!lead) continue;
      single_[byte - 0x80] = kLeadByte;
      for (int trail = 0; trail <= 0xFF; ++trail) {
        const char pair[2] = {single, static_cast<char>(trail)};
        bool incomplete = false;
        pairs_[((byte - 0x80) << 8) | trail] = convert(pair, 2, incomplete);
      }
    }
    iconv_close(cd);
    ready_ = true;
  }

  bool Decode(std::string_view cp932, std::string& out) const {
    if (!ready_) return false;
    // A character grows to three bytes at most (a half-width kana).
    out.resize(cp932.size() * 3);
    char* dst = out.data();
    const auto* src = reinterpret_cast<const unsigned char*>(cp932.data());
    const auto* end = src + cp932.size();
    while (src < end) {
      if (*src < 0x80) {
        *dst++ = static_cast<char>(*src++);
        continue;
      }
      std::uint32_t entry = single_[*src - 0x80];
      if (entry == kLeadByte) {
        if (end - src < 2) return false;
        // Each lead byte has a row of 256 entries: 95 5C is found at (0x15 << 8) | 0x5C = 0x155C.
        entry = pairs_[((src[0] - 0x80) << 8) | src[1]];
        src += 2;
      } else {
        ++src;
      }
      if (entry == kNone) return false;
      const std::uint32_t size = entry >> 24;
      // Three bytes are written whatever the count, which spares a branch, and dst moves by the
      // count alone. They fit because `out` has three bytes for each input byte.
      dst[0] = static_cast<char>(entry);
      dst[1] = static_cast<char>(entry >> 8);
      dst[2] = static_cast<char>(entry >> 16);
      dst += size;
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return true;
  }

 private:
  bool ready_ = false;
  std::array<std::uint32_t, 128> single_{};
  std::vector<std::uint32_t> pairs_;
};

}  // namespace

bool DecodeCp932ByTable(std::string_view cp932, std::string& out) {
  static const TCp932Table table;
  return table.Decode(cp932, out);
}

}  // namespace platform
