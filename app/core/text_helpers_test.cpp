#include "app/core/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

Cp932String HelperSjis(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// 表, ソ and 予 end in the byte 0x5C, the same as "\".
TEST(DbcsPosTest, NeverMatchesInsideADoubleByteCharacter) {
  struct Case {
    Cp932String sub, text;
    int position;
  };
  const Case cases[] = {
      {HelperSjis("\\"), HelperSjis("表\\"), 3},     {HelperSjis("\\"), HelperSjis("表ソ予"), 0},
      {HelperSjis("\\"), HelperSjis("ソa\\b"), 4},   {HelperSjis("表"), HelperSjis("予算表"), 5},
      {HelperSjis("\\表"), HelperSjis("表表"), 0},  // 0x5C 0x95 0x5C straddles two kanji
      {HelperSjis("\\表"), HelperSjis("予\\表"), 3}, {HelperSjis("b"), HelperSjis("abcb"), 2},
      {HelperSjis(""), HelperSjis("abc"), 0},        {HelperSjis("a"), HelperSjis(""), 0},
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
      {HelperSjis("　 a　b 　"), "", HelperSjis("a　b")},
      {HelperSjis("　 a 　"), "R", HelperSjis("　 a")},
      {HelperSjis("　 a 　"), "l", HelperSjis("a 　")},
      {HelperSjis("　 a 　"), "lr", HelperSjis("a")},
      {HelperSjis(" a "), "x", HelperSjis(" a ")},
      {HelperSjis("　 　"), "", HelperSjis("")},
      // 0x81 0x40 at the end, but 0x81 is the trail byte of "＝": no blank.
      {Cp932String("\x81\x81\x40"), "", Cp932String("\x81\x81\x40")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.ToUtf8() + " sides " + c.sides);
    EXPECT_EQ(TrimSpaces(c.text, c.sides), c.trimmed);
  }
}

TEST(TextHelpersTest, RemovesOrBlanksDoubleByteCharacters) {
  EXPECT_EQ(RemoveDoubleByteChars(HelperSjis("a表\\ｱ予b")), HelperSjis("a\\ｱb"));
  EXPECT_EQ(BlankDoubleByteChars(HelperSjis("a表\\ｱ予b")), HelperSjis("a  \\ｱ  b"));
  // A lead byte cut from its trail byte is no single-byte character either.
  EXPECT_EQ(RemoveDoubleByteChars(Cp932String("a\x95")), Cp932String("a"));
  EXPECT_EQ(BlankDoubleByteChars(Cp932String("a\x95")), Cp932String("a "));
}

TEST(TextHelpersTest, DeleteAllKeepsTrailBytes) {
  EXPECT_EQ(DeleteAll(HelperSjis("\\"), HelperSjis("表\\a\\ソ")), HelperSjis("表aソ"));
  EXPECT_EQ(DeleteAll(HelperSjis(","), HelperSjis("1,234,567")), HelperSjis("1234567"));
  EXPECT_EQ(DeleteAll(HelperSjis("予算"), HelperSjis("予算表予算")), HelperSjis("表"));
  EXPECT_EQ(DeleteAll(HelperSjis(""), HelperSjis("abc")), HelperSjis("abc"));
}

TEST(TextHelpersTest, RemoveSpacesAndShortAccountName) {
  struct Case {
    Cp932String text;
    Cp932String without_spaces;
    Cp932String short_name;
  };
  const std::string a99(99, 'a');
  const Case cases[] = {
      {HelperSjis("資産　の部 合計"), HelperSjis("資産の部合計"), HelperSjis("資産　の部 合計")},
      {HelperSjis("本部／学生"), HelperSjis("本部／学生"), HelperSjis("学生")},
      {HelperSjis("本　部／学生"), HelperSjis("本部／学生"), HelperSjis("　学生")},
      {HelperSjis(" 本 部　／学　生"), HelperSjis("本部／学生"), HelperSjis("  　　学　生")},
      // Only the first "／" divides.
      {HelperSjis("a／b／c"), HelperSjis("a／b／c"), HelperSjis("b／c")},
      {HelperSjis("a／"), HelperSjis("a／"), HelperSjis("")},
      // 0x81 0x40 and 0x81 0x5E that straddle two characters are neither a
      // blank nor a slash: "＝" is 0x81 0x81.
      {Cp932String("\x81\x81\x40"), Cp932String("\x81\x81\x40"), Cp932String("\x81\x81\x40")},
      {Cp932String("\x81\x81\x5E"), Cp932String("\x81\x81\x5E"), Cp932String("\x81\x81\x5E")},
      // At most 100 bytes follow the slash, cut on a character boundary: a
      // lead byte at byte 100 goes with its character.
      {HelperSjis(("x／" + a99 + "表b").c_str()), HelperSjis(("x／" + a99 + "表b").c_str()),
       HelperSjis(a99.c_str())},
      {HelperSjis(("x／" + a99 + "bc").c_str()), HelperSjis(("x／" + a99 + "bc").c_str()),
       HelperSjis((a99 + "b").c_str())},
      {HelperSjis(""), HelperSjis(""), HelperSjis("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.ToUtf8());
    EXPECT_EQ(RemoveSpaces(c.text), c.without_spaces);
    EXPECT_EQ(ShortAccountName(c.text), c.short_name);
  }
}

TEST(TextHelpersTest, NumericText) {
  struct Case {
    Cp932String text;
    const char* number;
  };
  const Case cases[] = {
      {HelperSjis("-1,234.5.6"), "-1234.56"},
      {HelperSjis("abc"), "0"},
      {HelperSjis(""), "0"},
      {HelperSjis("-"), "0"},
      {HelperSjis("1.2.3"), "1.23"},
      {HelperSjis("￥1,000-"), "-1000"},
      {HelperSjis("１２3"), "3"},
      {HelperSjis(" 0.50 "), "0.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.ToUtf8());
    EXPECT_EQ(NumericText(c.text).bytes(), c.number);
  }
}

}  // namespace
}  // namespace app
