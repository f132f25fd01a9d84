#include "platform/os/cp932.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct Mapping {
  const char* utf8;
  std::string cp932;
};

// Characters where CP932 differs from plain Shift_JIS, and ones whose trail
// byte is 0x5C ('\\').
TEST(Cp932Test, ConvertsBothWaysExactly) {
  const Mapping cases[] = {
      {"～", "\x81\x60"},     {"①", "\x87\x40"},  {"㈱", "\x87\x8A"},
      {"表", "\x95\x5C"},     {"ソ", "\x83\x5C"},  {"予", "\x97\x5C"},
      {"－", "\x81\x7C"},     {"ｱ", "\xB1"},       {"abc", "abc"},
      {"", ""},               {"予算表", "\x97\x5C\x8E\x5A\x95\x5C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
  }
}

// The ASCII range, NUL, '\\' and '~' among it, is the same bytes in both.
TEST(Cp932Test, KeepsTheAsciiRangeAsItIs) {
  std::string ascii;
  for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
  EXPECT_EQ(Utf8ToCp932(ascii), ascii);
  EXPECT_EQ(Cp932ToUtf8(ascii), ascii);
  // One byte above it anywhere, and the text goes through the conversion.
  EXPECT_EQ(Cp932ToUtf8(ascii + "\xB1"), ascii + "ｱ");
  EXPECT_EQ(Utf8ToCp932("ｱ" + ascii), "\xB1" + ascii);
}

TEST(Cp932Test, RefusesWhatCannotBeHeld) {
  for (const char* text : {"😀", "a€b", "\xE2\x82"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Utf8ToCp932(text), ECp932ConversionError);
  }
  try {
    Utf8ToCp932("ab😀");
    FAIL();
  } catch (const ECp932ConversionError& e) {
    EXPECT_NE(std::string(e.what()).find("U+1F600"), std::string::npos) << e.what();
  }
  // A lead byte without its trail byte is not text.
  EXPECT_THROW(Cp932ToUtf8("a\x95"), ECp932ConversionError);
}

// Shown text never throws: each fault is one U+FFFD, the rest as it is.
TEST(Cp932Test, DisplayShowsWhatIsNotCp932AsReplacementCharacters) {
  const Mapping cases[] = {
      {"表", "\x95\x5C"},
      {"a\uFFFD", "a\x95"},                 // a lead byte at the end
      {"\uFFFD'b", "\x95'b"},               // a lead byte before a quote, which is no trail byte
      {"x\uFFFDy", "x\x85\x40y"},           // an unassigned double-byte code
      {"\uFFFD\uFFFD表", "\xFD\xFE\x95\x5C"},  // bytes that start nothing
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Cp932ToUtf8ForDisplay(c.cp932), c.utf8);
  }
  EXPECT_THROW(Cp932ToUtf8("a\x95"), ECp932ConversionError);
}

TEST(Cp932Test, LeadBytes) {
  for (int b = 0; b < 256; ++b) {
    bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(IsCp932LeadByte(static_cast<unsigned char>(b)), expected) << b;
  }
}

TEST(Cp932Test, CutsOnlyAtCharacterBoundaries) {
  const std::string text = "a" + Utf8ToCp932("表ソ") + "b";  // a 95 5C 83 5C b
  struct Case {
    std::size_t max;
    std::size_t length;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}, {6, 6}, {99, 6}};
  for (const auto& c : cases) {
    EXPECT_EQ(Cp932BoundaryLength(text, c.max), c.length) << c.max;
    EXPECT_EQ(Cp932Cut(text, c.max), text.substr(0, c.length));
  }
  EXPECT_TRUE(IsCp932CharBoundary(text, 1));
  EXPECT_FALSE(IsCp932CharBoundary(text, 2));  // the 0x5C trail byte of 表
  EXPECT_TRUE(IsCp932CharBoundary(text, 3));
  EXPECT_FALSE(IsCp932CharBoundary(text, 4));
  EXPECT_TRUE(IsCp932CharBoundary(text, 6));
}

TEST(Cp932Test, StringTypeKeepsBytes) {
  Cp932String s = Cp932String::FromUtf8("予算");
  EXPECT_EQ(s.bytes(), "\x97\x5C\x8E\x5A");
  EXPECT_EQ(s.ToUtf8(), "予算");
  EXPECT_EQ(s, Cp932String("\x97\x5C\x8E\x5A"));
}

}  // namespace
}  // namespace platform
