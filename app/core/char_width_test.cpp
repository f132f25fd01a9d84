/*
 * Checks the CP932 width, kana and letter-case conversions against expected texts. Tables of cases
 * go through ExpectConversions, which calls ConvertCharWidth with room for the widest result; the
 * wrappers, tight capacities, an unknown mode and a NUL inside a text are tested by direct calls.
 * Loops take the place of tables for the byte classes, compared over 0x00-0xFF, and for the round
 * trip to full width and back.
 */
#include "app/core/char_width.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace app {
namespace {

Cp932String Sjis(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// The bytes in hex, for texts that need not be valid CP932.
std::string Hex(const Cp932String& text) {
  std::string out;
  char byte[4];
  // Unsigned, because a negative char would widen to FFFFFF95 for byte 95; two digits, the blank
  // and the NUL just fill `byte`.
  for (unsigned char b : text.bytes()) {
    std::snprintf(byte, sizeof byte, "%02X ", b);
    out += byte;
  }
  return out;
}

struct Case {
  // The tables give the header's constants as numbers: {1, 3, ...} is kToFullWidthMode with
  // kAllChars.
  int mode;
  int classes;
  Cp932String text;
  Cp932String converted;
};

void ExpectConversions(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " classes " + std::to_string(c.classes) + ": " +
                 Hex(c.text));
    // Twice the byte count is room enough, as one half-width byte grows to two bytes at most: the
    // 7 bytes of "ABC ｱｲｳ" become 14.
    EXPECT_EQ(ConvertCharWidth(c.text, 2 * c.text.size(), c.classes, c.mode), c.converted);
  }
}

// ｳﾞ has to stay two characters: the way back leaves ヴ as it is, so composing it would break the
// round trip tested below.
TEST(CharWidthTest, HalfToFullWidth) {
  ExpectConversions({
      {1, 3, Sjis("ｶﾞｷﾞｸﾞ"), Sjis("ガギグ")},
      {1, 3, Sjis("ﾊﾞﾊﾟﾎﾟﾄﾞ"), Sjis("バパポド")},
      {1, 3, Sjis("ｳﾞ"), Sjis("ウ゛")},
      {1, 3, Sjis("ﾞﾟ"), Sjis("゛゜")},
      {1, 3, Sjis("ｱﾟｻﾞﾏﾞ"), Sjis("ア゜ザマ゛")},
      {1, 3, Sjis("｡｢｣､･ｦｧｯｰﾝ"), Sjis("。「」、・ヲァッーン")},
      {1, 1, Sjis("ABC ｱｲｳ"), Sjis("ＡＢＣ　ｱｲｳ")},
      {1, 2, Sjis("ABC ｱｲｳ"), Sjis("ABC アイウ")},
      {1, 3, Sjis("az09AZ"), Sjis("ａｚ０９ＡＺ")},
      // JIS X 0201 Roman reads the backslash as the yen sign, the tilde as the overline.
      {1, 3, Sjis("\\~\"'`"), Sjis("￥￣”’‘")},
      {1, 3, Sjis("!#$%&()*+,-./:;<=>?@[]^_{|}"),
       Sjis("！＃＄％＆（）＊＋，－．／：；＜＝＞？＠［］＾＿｛｜｝")},
      {1, 3, Sjis("表ソ予ｱ"), Sjis("表ソ予ア")},
      {1, 3, Cp932String("\t\x80\xA0\xFD"), Cp932String("\t\x80\xA0\xFD")},
  });
  EXPECT_EQ(ToFullWidth(Sjis("ｶﾞ1"), kAllChars), Sjis("ガ１"));
  EXPECT_EQ(ToFullWidth(Sjis("\\"), kAllChars).bytes(), "\x81\x8F");
}

TEST(CharWidthTest, FullToHalfWidth) {
  ExpectConversions({
      {2, 3, Sjis("ガパ"), Sjis("ｶﾞﾊﾟ")},
      {2, 3, Sjis("ヴヮヰヱヵヶ"), Sjis("ヴヮヰヱヵヶ")},
      {2, 3, Sjis("ひらがな漢字"), Sjis("ひらがな漢字")},
      {2, 3, Sjis("＼￥"), Sjis("＼\\")},
      {2, 1, Sjis("ＡＢＣ　アイウ"), Sjis("ABC アイウ")},
      {2, 2, Sjis("ＡＢＣ　アイウ"), Sjis("ＡＢＣ　ｱｲｳ")},
      {2, 3, Sjis("ａ０ｱ!"), Sjis("a0ｱ!")},
  });
  EXPECT_EQ(ToHalfWidth(Sjis("ＤＢガ"), kAllChars), Sjis("DBｶﾞ"));
}

TEST(CharWidthTest, KanaAndLetterCase) {
  ExpectConversions({
      {3, 3, Sjis("ァアムンー漢"), Sjis("ぁあむんー漢")},
      {4, 3, Sjis("ぁみむんゞ"), Sjis("ァミムンゞ")},
      {5, 3, Sjis("ＡＺaａ"), Sjis("ａｚaａ")},
      {6, 3, Sjis("ａｚAＡ"), Sjis("ＡＺAＡ")},
  });
  // ヴ, ヵ and ヶ have no hiragana: they land on unassigned codes.
  EXPECT_EQ(ConvertCharWidth(Sjis("ヴヵヶ"), 6, 3, 3).bytes(), "\x82\xF2\x82\xF3\x82\xF4");
  EXPECT_EQ(HiraganaToKatakana(Sjis("ひらがな")), Sjis("ヒラガナ"));
}

TEST(CharWidthTest, EmptyTextsNulAndCapacity) {
  for (int mode = 1; mode <= 6; ++mode) {
    EXPECT_EQ(ConvertCharWidth(Cp932String(), 10, 3, mode), Cp932String()) << mode;
    // The explicit length 5 carries the NUL and "cd" into the string; a plain literal would stop
    // at "ab" and test nothing about the NUL.
    EXPECT_EQ(ConvertCharWidth(Cp932String(std::string("ab\0cd", 5)), 10, 3, mode),
              mode == 1 ? Sjis("ａｂ") : Cp932String("ab"))
        << mode;
  }
  EXPECT_EQ(ConvertCharWidth(Sjis("abc"), 0, 3, 1), Cp932String());
  EXPECT_EQ(ConvertCharWidth(Sjis("abc"), 6, 3, 7), Cp932String());
  // Four bytes hold two full-width letters, so the third is dropped.
  EXPECT_EQ(ConvertCharWidth(Sjis("abc"), 4, 3, 1), Sjis("ａｂ"));
  // A lead byte at the very end of the text has no trail byte to pair with.
  EXPECT_EQ(ToHalfWidth(Cp932String("a\x82"), kAllChars), Cp932String("a\x82"));
}

TEST(CharWidthTest, ByteClasses) {
  // `b` is wider than a byte because an unsigned char would wrap from 0xFF to 0 and the loop would
  // not end.
  for (unsigned b = 0; b <= 0xFF; ++b) {
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    const bool trail = (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
    EXPECT_EQ(IsSjisLeadByte(static_cast<unsigned char>(b)), lead) << b;
    EXPECT_EQ(IsSjisTrailByte(static_cast<unsigned char>(b)), trail) << b;
  }
  EXPECT_EQ(GetCharCode("\x95\x5C", 0), 0x955C);
  // The function does not look back: started on a trail byte, it reads 0x5C as a character of its
  // own, so callers must step by whole characters.
  EXPECT_EQ(GetCharCode("\x95\x5C", 1), 0x5C);
  EXPECT_EQ(GetCharCode("\x95\x20", 0), 0x95);
}

// Full width and back is the identity on printable ASCII and half-width
// katakana, alone and in every pair (so every sound-mark composition).
TEST(CharWidthTest, FullWidthAndBackIsTheIdentity) {
  std::string chars;
  for (unsigned c = 0x20; c <= 0x7E; ++c) chars += static_cast<char>(c);
  for (unsigned c = 0xA1; c <= 0xDF; ++c) chars += static_cast<char>(c);
  const Cp932String all(chars);
  EXPECT_EQ(ToHalfWidth(ToFullWidth(all, kAllChars), kAllChars), all);
  for (char first : chars) {
    for (char second : chars) {
      // Braces make a string of the two characters; parentheses would mean `first` copies of
      // `second`.
      const Cp932String pair(std::string{first, second});
      const Cp932String full = ToFullWidth(pair, kAllChars);
      ASSERT_EQ(ToHalfWidth(full, kAllChars), pair) << full.ToUtf8();
    }
  }
}

}  // namespace
}  // namespace app
