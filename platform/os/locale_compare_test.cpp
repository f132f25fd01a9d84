/*
 * Checks the locale functions through their public interface, mostly with tables of cases that a
 * loop runs under a trace naming the failing row. Non-ASCII input is written as raw code page
 * bytes, or converted by Utf8ToCp932 for Japanese, since the functions take bytes of the locale's
 * code page and not UTF-8.
 */
#include "platform/os/locale_compare.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/cp932.h"

namespace platform {
namespace {

constexpr std::uint32_t kEnglish = 1033;
constexpr std::uint32_t kGerman = 1031;
// Sort id 1 above the German language id 0x0407 (1031).
constexpr std::uint32_t kGermanPhoneBook = 0x10407;
constexpr std::uint32_t kTurkish = 1055;
constexpr std::uint32_t kGreek = 1032;
constexpr std::uint32_t kJapanese = 1041;
// SORT_STRINGSORT has no effect on the result: CompareString masks it off before choosing a
// collator.
constexpr std::uint32_t kIgnoreAccents = NORM_IGNORENONSPACE | SORT_STRINGSORT;
constexpr std::uint32_t kIgnoreBoth = NORM_IGNORENONSPACE | NORM_IGNORECASE | SORT_STRINGSORT;

TEST(LocaleCompare, KnowsWhichLocalesExist) {
  struct Case {
    std::uint32_t locale;
    bool valid;
    unsigned code_page;
  };
  // 0x10409 shows that the code page is reported even for a locale that is not valid. 2052 is
  // 0x0804, whose primary language 0x04 has no entry in the code page switch, hence 0.
  const Case cases[] = {
      {kEnglish, true, 1252}, {kGerman, true, 1252},   {kGermanPhoneBook, true, 1252},
      {kTurkish, true, 1254}, {kJapanese, true, 932},  {1049, true, 1251},  // Russian
      {3098, true, 1251},                                                    // Serbian (Cyrillic)
      {2074, true, 1250},                                                    // Serbian (Latin)
      {1054, true, 874},                                                     // Thai
      {0x10409, false, 1252},  // English has no second sort order
      {1234, false, 0},        {0, false, 0},           {2052, false, 0},   // Chinese
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(IsValidLocale(c.locale), c.valid);
    EXPECT_EQ(LocaleCodePage(c.locale), c.code_page);
  }
}

TEST(LocaleCompare, ComparesUnderTheLocale) {
  struct Case {
    std::uint32_t locale;
    std::uint32_t flags;
    std::string a;
    std::string b;
    int expected;
  };
  // Plain German treats ä like a, so "Mädchen" and "Maedchen" part at d against e; the phone book
  // order expands ä to ae and finds them equal. 越 and 瓜 are 0x89 0x7A and 0x89 0x5A, which end in
  // the bytes of 'z' and 'Z', so folding case byte by byte would make them equal.
  const Case cases[] = {
      {kEnglish, kIgnoreAccents, "abc", "abd", CSTR_LESS_THAN},
      {kEnglish, kIgnoreAccents, "abd", "abc", CSTR_GREATER_THAN},
      {kEnglish, kIgnoreAccents, "ab", "abc", CSTR_LESS_THAN},
      {kEnglish, kIgnoreAccents, "r\xE9sum\xE9", "resume", CSTR_EQUAL},  // accents ignored
      {kEnglish, SORT_STRINGSORT, "r\xE9sum\xE9", "resume", CSTR_GREATER_THAN},
      {kEnglish, kIgnoreAccents, "ABC", "abc", CSTR_GREATER_THAN},        // case still counts
      {kEnglish, kIgnoreBoth, "ABC", "abc", CSTR_EQUAL},
      {kEnglish, NORM_IGNORECASE, "ABC", "abc", CSTR_EQUAL},
      {kEnglish, NORM_IGNORECASE, "\xE9", "e", CSTR_GREATER_THAN},        // only case ignored
      {kEnglish, kIgnoreBoth, "apple", "Banana", CSTR_LESS_THAN},         // not byte order
      {kEnglish, kIgnoreBoth, "co-op", "coop", CSTR_LESS_THAN},           // string sort
      {kGreek, kIgnoreBoth, "\xAA", "\xD2", CSTR_LESS_THAN},              // undecodable, distinct
      {kGreek, kIgnoreBoth, "\xAA", "\xAA", CSTR_EQUAL},
      {kGerman, kIgnoreBoth, "M\xE4" "dchen", "Maedchen", CSTR_LESS_THAN},
      {kGermanPhoneBook, kIgnoreBoth, "M\xE4" "dchen", "Maedchen", CSTR_EQUAL},
      {kJapanese, kIgnoreBoth, Utf8ToCp932("あい"), Utf8ToCp932("いあ"), CSTR_LESS_THAN},
      {kJapanese, kIgnoreBoth, Utf8ToCp932("越"), Utf8ToCp932("瓜"), CSTR_GREATER_THAN},
      {kJapanese, kIgnoreBoth, Utf8ToCp932("ａ"), Utf8ToCp932("Ａ"), CSTR_EQUAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.locale) + " '" + c.a + "' '" + c.b + "'");
    EXPECT_EQ(CompareString(c.locale, c.flags, c.a.c_str(), -1, c.b.c_str(), -1), c.expected);
  }
}

// X and Y lie past the length of 3 and must not count; at 4 they decide the result. The last call
// mixes an explicit length with -1.
TEST(LocaleCompare, HonoursLengths) {
  EXPECT_EQ(CompareString(kEnglish, kIgnoreBoth, "abcX", 3, "ABCY", 3), CSTR_EQUAL);
  EXPECT_EQ(CompareString(kEnglish, kIgnoreBoth, "abcX", 4, "ABCY", 4), CSTR_LESS_THAN);
  EXPECT_EQ(CompareString(kEnglish, kIgnoreBoth, "ab", 2, "abc", -1), CSTR_LESS_THAN);
}

TEST(LocaleCompare, FailsWithoutAValidLocale) {
  EXPECT_EQ(CompareString(1234, kIgnoreBoth, "a", -1, "b", -1), 0);
  EXPECT_EQ(CompareString(0x10409, kIgnoreBoth, "a", -1, "b", -1), 0);
  EXPECT_EQ(CompareString(kEnglish, kIgnoreBoth, nullptr, -1, "b", -1), 0);
  char text[] = "abc";
  EXPECT_FALSE(LCMapString(1234, LCMAP_UPPERCASE, text, -1));
  EXPECT_FALSE(LCMapString(kEnglish, 0, text, -1));
  // Both refused mappings must leave the buffer untouched.
  EXPECT_STREQ(text, "abc");
}

TEST(LocaleCompare, MapsCaseInPlaceKeepingTheLength) {
  struct Case {
    std::uint32_t locale;
    std::uint32_t flags;
    std::string text;
    std::string expected;
  };
  // The Turkish capital of i keeps its dot, 0xDD in windows-1254, where English rules would give a
  // plain I. In the Japanese rows the trail bytes of 越 and 瓜 equal 'z' and 'Z' and must survive
  // while the real letters change.
  const Case cases[] = {
      {kEnglish, LCMAP_UPPERCASE, "abc \xE9z1", "ABC \xC9Z1"},
      {kEnglish, LCMAP_LOWERCASE, "ABC \xC9Z1", "abc \xE9z1"},
      {kGerman, LCMAP_UPPERCASE, "stra\xDF" "e", "STRA\xDF" "E"},  // SS would not fit
      {kTurkish, LCMAP_UPPERCASE, "i", "\xDD"},                   // dotted capital I
      {kGreek, LCMAP_UPPERCASE, "\xAA" "\xE1", "\xAA" "\xC1"},     // undecodable kept
      {kJapanese, LCMAP_UPPERCASE, Utf8ToCp932("ａ越z表"), Utf8ToCp932("Ａ越Z表")},
      {kJapanese, LCMAP_LOWERCASE, Utf8ToCp932("Ａ瓜Z"), Utf8ToCp932("ａ瓜z")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.locale) + " '" + c.text + "'");
    // The mapping writes into its buffer, so it gets a copy; std::string supplies the NUL that -1
    // relies on.
    std::string text = c.text;
    EXPECT_TRUE(LCMapString(c.locale, c.flags, text.data(), -1));
    EXPECT_EQ(text, c.expected);
  }
}

TEST(LocaleCompare, MapsOnlyTheGivenLength) {
  char text[] = "abcd";
  EXPECT_TRUE(LCMapString(kEnglish, LCMAP_UPPERCASE, text, 2));
  EXPECT_STREQ(text, "ABcd");
}

}  // namespace
}  // namespace platform
