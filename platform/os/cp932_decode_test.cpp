#include "platform/os/cp932_decode.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/os/cp932.h"

namespace platform {
namespace {

// iconv's own answer for a whole text: its UTF-8, or nothing where it fails.
bool IconvDecode(const std::string& cp932, std::string& utf8) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  char out[64];
  char* src = const_cast<char*>(cp932.data());
  char* dst = out;
  std::size_t src_left = cp932.size(), dst_left = sizeof out;
  const bool done = iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  utf8.assign(out, dst);
  return done && src_left == 0;
}

// Every byte and every pair of bytes above ASCII, between two ASCII letters
// so that a character is placed as in a text: the table takes exactly what
// iconv takes, and gives the same bytes.
TEST(Cp932DecodeTest, DecodesEveryCharacterAsIconvDoes) {
  int characters = 0;
  for (int first = 0x80; first <= 0xFF; ++first) {
    for (int second = -1; second <= 0xFF; ++second) {
      std::string text = "a";
      text += static_cast<char>(first);
      if (second >= 0) text += static_cast<char>(second);
      text += 'z';
      std::string expected, got;
      const bool valid = IconvDecode(text, expected);
      ASSERT_EQ(DecodeCp932ByTable(text, got), valid) << std::hex << first << ' ' << second;
      if (!valid) continue;
      ASSERT_EQ(got, expected) << std::hex << first << ' ' << second;
      ++characters;
    }
  }
  EXPECT_GT(characters, 9000);
}

// A fault still goes to iconv, which names where it lies.
TEST(Cp932DecodeTest, FaultsAreStillNamedByTheirPlace) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {{"\x8a\xa8\x95", "at byte 2"}, {"ab\x80", "at byte 2 (0x80)"}, {"\x95\x20x", "at byte 0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      Cp932ToUtf8(c.text);
      FAIL();
    } catch (const ECp932ConversionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace platform
