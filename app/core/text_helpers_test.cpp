#include "app/core/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

Cp932String Sjis(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// 表, ソ and 予 end in the byte 0x5C, the same as "\".
TEST(DbcsPosTest, NeverMatchesInsideADoubleByteCharacter) {
  struct Case {
    Cp932String sub, text;
    int position;
  };
  const Case cases[] = {
      {Sjis("\\"), Sjis("表\\"), 3},     {Sjis("\\"), Sjis("表ソ予"), 0},
      {Sjis("\\"), Sjis("ソa\\b"), 4},   {Sjis("表"), Sjis("予算表"), 5},
      {Sjis("\\表"), Sjis("表表"), 0},  // 0x5C 0x95 0x5C straddles two kanji
      {Sjis("\\表"), Sjis("予\\表"), 3}, {Sjis("b"), Sjis("abcb"), 2},
      {Sjis(""), Sjis("abc"), 0},        {Sjis("a"), Sjis(""), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub.ToUtf8() + " in " + c.text.ToUtf8());
    EXPECT_EQ(DbcsPos(c.sub, c.text), c.position);
  }
}

TEST(TextHelpersTest, TrimSpacesBySide) {
  struct Case {
    Cp932String text;
    const char* sides;
    Cp932String trimmed;
  };
  const Case cases[] = {
      {Sjis("　 a　b 　"), "", Sjis("a　b")},
      {Sjis("　 a 　"), "R", Sjis("　 a")},
      {Sjis("　 a 　"), "l", Sjis("a 　")},
      {Sjis("　 a 　"), "lr", Sjis("a")},
      {Sjis(" a "), "x", Sjis(" a ")},
      {Sjis("　 　"), "", Sjis("")},
      // 0x81 0x40 at the end, but 0x81 is the trail byte of "＝": no blank.
      {Cp932String("\x81\x81\x40"), "", Cp932String("\x81\x81\x40")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.ToUtf8() + " sides " + c.sides);
    EXPECT_EQ(TrimSpaces(c.text, c.sides), c.trimmed);
  }
}

TEST(TextHelpersTest, RemovesOrBlanksDoubleByteCharacters) {
  EXPECT_EQ(RemoveDoubleByteChars(Sjis("a表\\ｱ予b")), Sjis("a\\ｱb"));
  EXPECT_EQ(BlankDoubleByteChars(Sjis("a表\\ｱ予b")), Sjis("a  \\ｱ  b"));
  // A lead byte cut from its trail byte is no single-byte character either.
  EXPECT_EQ(RemoveDoubleByteChars(Cp932String("a\x95")), Cp932String("a"));
  EXPECT_EQ(BlankDoubleByteChars(Cp932String("a\x95")), Cp932String("a "));
}

TEST(TextHelpersTest, DeleteAllKeepsTrailBytes) {
  EXPECT_EQ(DeleteAll(Sjis("\\"), Sjis("表\\a\\ソ")), Sjis("表aソ"));
  EXPECT_EQ(DeleteAll(Sjis(","), Sjis("1,234,567")), Sjis("1234567"));
  EXPECT_EQ(DeleteAll(Sjis("予算"), Sjis("予算表予算")), Sjis("表"));
  EXPECT_EQ(DeleteAll(Sjis(""), Sjis("abc")), Sjis("abc"));
}

TEST(TextHelpersTest, NumericText) {
  struct Case {
    Cp932String text;
    const char* number;
  };
  const Case cases[] = {
      {Sjis("-1,234.5.6"), "-1234.56"},
      {Sjis("abc"), "0"},
      {Sjis(""), "0"},
      {Sjis("-"), "0"},
      {Sjis("1.2.3"), "1.23"},
      {Sjis("￥1,000-"), "-1000"},
      {Sjis("１２3"), "3"},
      {Sjis(" 0.50 "), "0.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.ToUtf8());
    EXPECT_EQ(NumericText(c.text).bytes(), c.number);
  }
}

}  // namespace
}  // namespace app
