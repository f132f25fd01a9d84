/*
 * Checks how texts, single characters and raw buffers are ordered and how case is mapped in place.
 * Under language 0 the bytes decide and case mapping touches ASCII letters, yet double-byte CP932
 * characters are kept whole; the English and German ids follow linguistic rules instead. Tables of
 * cases drive the larger tests, and RaisedCode turns an expected exception into its code, so that
 * refusals are compared like results.
 */
#include "engine/foundation/collation.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/engine_error.h"
#include "platform/os/cp932.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using platform::Utf8ToCp932;

// Language 0 selects the byte-wise rules; 1033 and 1031 below are the Windows ids of US English
// and German.
constexpr std::uint16_t kAnsi = 0;
constexpr std::uint16_t kEnglish = 1033;
constexpr std::uint16_t kGerman = 1031;
// An id without an installed locale, which the refusal tests depend on.
constexpr std::uint16_t kUnknownLanguage = 1234;

TEST(Collation, ComparesTexts) {
  struct Case {
    std::uint16_t language;
    std::string a;
    std::string b;
    bool case_insensitive;
    // -1 when a comes first, 0 when the two are equal, 1 when b comes first.
    int expected;
  };
  const Case cases[] = {
      {kAnsi, "abc", "abd", false, -1},
      {kAnsi, "abd", "abc", false, 1},
      {kAnsi, "ab", "abc", false, -1},  // the NUL takes part
      {kAnsi, "abc", "ab", false, 1},
      {kAnsi, "ABC", "abc", false, -1},
      {kAnsi, "ABC", "abc", true, 0},
      {kAnsi, "abc", "abd", true, -1},
      {kAnsi, "ab", "ABC", true, -1},
      {kAnsi, "\xC8", "z", false, 1},  // byte 200 after z
      {kAnsi, "", "", false, 0},
      {kEnglish, "r\xE9sum\xE9", "resume", false, 0},  // non-spacing marks ignored
      {kEnglish, "ABC", "abc", true, 0},
      {kEnglish, "ABC", "abc", false, 1},
      {kEnglish, "apple", "Banana", false, -1},
      {kGerman, "\xE4", "b", true, -1},
      // CP932 under language 0: trail bytes that equal ASCII letters are not
      // letters, so distinct characters never fold together.
      {kAnsi, Utf8ToCp932("越"), Utf8ToCp932("瓜"), true, 1},
      {kAnsi, Utf8ToCp932("瓜"), Utf8ToCp932("越"), true, -1},
      {kAnsi, Utf8ToCp932("ア"), Utf8ToCp932("ヂ"), true, -1},
      {kAnsi, Utf8ToCp932("表a"), Utf8ToCp932("表A"), true, 0},
      {kAnsi, Utf8ToCp932("越abc"), Utf8ToCp932("越ABC"), true, 0},
      {kAnsi, Utf8ToCp932("ｚ"), Utf8ToCp932("Ｚ"), true, 1},  // full-width letters by bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.language) + " '" + c.a + "' '" + c.b + "' " +
                 (c.case_insensitive ? "ci" : "cs"));
    // The length 0 compares up to the terminating NUL, so "ab" sorts before "abc".
    EXPECT_EQ(LocaleCompare(c.language, 0, c.a.c_str(), c.b.c_str(), 0, c.case_insensitive),
              c.expected);
  }
}

// The two kanji differ only in 7A and 5A, the ASCII codes of z and Z; a fold that went byte by
// byte would call them the same.
TEST(Collation, TellsEqualTextsIgnoringCase) {
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {"Current_Date", "CURRENT_DATE", true},
      {"abc", "abd", false},
      {"ab", "abc", false},
      {"", "", true},
      {Utf8ToCp932("越"), Utf8ToCp932("瓜"), false},  // 89 7A and 89 5A
      {Utf8ToCp932("越a"), Utf8ToCp932("越A"), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameTextIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

// A length other than 0 limits both texts: with 3, abcX and abcY are equal; with 4, X and Y take
// part and the result is -1.
TEST(Collation, ComparesGivenLengths) {
  EXPECT_EQ(LocaleCompare(kAnsi, 0, "abcX", "abcY", 3, false), 0);
  EXPECT_EQ(LocaleCompare(kAnsi, 0, "abcX", "ABCY", 3, true), 0);
  EXPECT_EQ(LocaleCompare(kAnsi, 0, "abcX", "abcY", 4, false), -1);
  EXPECT_EQ(LocaleCompare(kEnglish, 0, "abcX", "ABCY", 3, true), 0);
  // A key part ending in a lead byte: the fold stops at the given length.
  std::string a = "a" + Utf8ToCp932("越");
  // The bytes are 61 89 7A against 41 89 5A. The first two fold to equality; a length of 3 takes
  // in the trail bytes, and 7A above 5A gives 1.
  std::string b = "A" + Utf8ToCp932("瓜");
  EXPECT_EQ(LocaleCompare(kAnsi, 0, a.c_str(), b.c_str(), 2, true), 0);
  EXPECT_EQ(LocaleCompare(kAnsi, 0, a.c_str(), b.c_str(), 3, true), 1);
}

// Under language 0 the byte of a (97) is above that of B (66); under English the letters decide
// and a precedes B.
TEST(Collation, ComparesSingleCharacters) {
  EXPECT_EQ(LocaleCompareChar(kAnsi, 0, 'a', 'B'), 1);
  EXPECT_EQ(LocaleCompareChar(kAnsi, 0, '\xC8', 'z'), 1);
  EXPECT_EQ(LocaleCompareChar(kAnsi, 0, 'a', 'a'), 0);
  EXPECT_EQ(LocaleCompareChar(kEnglish, 0, 'a', 'B'), -1);
  EXPECT_EQ(LocaleCompareChar(kEnglish, 0, 'a', 'A'), -1);  // case is never ignored
  EXPECT_EQ(CompareChar(kEnglish, 0, 'e', '\xE9'), 0);
}

TEST(Collation, ComparesBuffers) {
  const unsigned char a[] = {1, 2, 3};
  const unsigned char b[] = {1, 2, 4};
  EXPECT_EQ(CompareBuffers(a, b, 0, false), 0);
  EXPECT_EQ(CompareBuffers(a, b, 2, false), 0);
  EXPECT_EQ(CompareBuffers(a, b, 3, false), -1);
  EXPECT_EQ(CompareBuffers(b, a, 3, false), 1);
  // The last argument reverses the order: the same three bytes gave -1 without it.
  EXPECT_EQ(CompareBuffers(a, b, 3, true), 1);
  // A null first buffer gives 1 even without the reversal.
  EXPECT_EQ(CompareBuffers(nullptr, b, 3, false), 1);
  const unsigned char high[] = {0xFF};
  const unsigned char low[] = {0x01};
  EXPECT_EQ(CompareBuffers(high, low, 1, false), 1);  // unsigned
}

// The mapping keeps the length. A 7A that follows the lead byte 89 must stay, or the character
// would turn into another kanji.
TEST(Collation, MapsCaseWithoutTouchingTrailBytes) {
  struct Case {
    std::uint16_t language;
    bool upper;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {kAnsi, true, "abc xyz 123", "ABC XYZ 123"},
      {kAnsi, false, "ABC XYZ", "abc xyz"},
      {kAnsi, true, "\xE9", "\xE9"},  // language 0 maps ASCII only
      {kAnsi, true, Utf8ToCp932("越a瓜z表ｱ"), Utf8ToCp932("越A瓜Z表ｱ")},
      {kAnsi, false, Utf8ToCp932("瓜Aア"), Utf8ToCp932("瓜aア")},
      {kAnsi, true, "a\x89", "A\x89"},  // a lead byte without its trail byte
      {kEnglish, true, "abc\xE9", "ABC\xC9"},
      {kEnglish, false, "ABC\xC9", "abc\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.language) + " '" + c.text + "'");
    // A copy, because the mapping writes into the buffer it is given.
    std::string text = c.text;
    if (c.upper) {
      LocaleUpperCase(c.language, 0, text.data());
    } else {
      LocaleLowerCase(c.language, 0, text.data());
    }
    EXPECT_EQ(text, c.expected);
  }
}

// A failed locale comparison used to come back as "less than"; it must stop
// the operation instead.
TEST(Collation, RaisesWhenTheLanguageCannotCompare) {
  std::string text = "abc";
  EXPECT_EQ(RaisedCode([] { LocaleCompare(kUnknownLanguage, 0, "a", "b", 0, false); }),
            KURA_CANNOTLOADLDDRV);
  // English compares well elsewhere in these tests; the 7 beside it is what brings the refusal.
  EXPECT_EQ(RaisedCode([] { LocaleCompare(kEnglish, 7, "a", "b", 0, true); }),
            KURA_CANNOTLOADLDDRV);
  EXPECT_EQ(RaisedCode([] { LocaleCompareChar(kUnknownLanguage, 0, 'a', 'b'); }),
            KURA_CANNOTLOADLDDRV);
  EXPECT_EQ(RaisedCode([&] { LocaleUpperCase(kUnknownLanguage, 0, text.data()); }),
            KURA_CANNOTLOADLDDRV);
  // The refused mapping must leave the text as it was.
  EXPECT_EQ(text, "abc");
}

TEST(Collation, KnowsInstalledLocalesAndLeadBytes) {
  EXPECT_TRUE(IsLocaleInstalled(1033));
  // The low 16 bits, 0x0407, are 1031; the bit above them does not keep the locale from being
  // found.
  EXPECT_TRUE(IsLocaleInstalled(0x10407));
  EXPECT_FALSE(IsLocaleInstalled(1234));
  // Lead bytes depend on the language: 0x89 opens a double-byte character under 0 and 1041
  // (Japanese), but not under English.
  EXPECT_TRUE(IsLanguageLeadByte(kAnsi, 0x89));
  EXPECT_FALSE(IsLanguageLeadByte(kAnsi, 0xB1));  // half-width katakana
  EXPECT_FALSE(IsLanguageLeadByte(kEnglish, 0x89));
  EXPECT_TRUE(IsLanguageLeadByte(1041, 0x89));
}

}  // namespace
}  // namespace kura
