/*
 * Checks how a text is cut into counted words for an index, how character sets turn into strings
 * and back, and what a caller receives as default stop words and sets. The splitting cases go
 * through Split, which runs the splitter on a fresh sorted list and copies the outcome to a map,
 * so one comparison covers both the words and their counts. The stop word tests hand in lists that
 * differ in kind and content and look at what is left of those settings afterwards. The last test
 * covers the byte classes of the lexer, apart from the rest.
 */
#include "engine/foundation/text_index_words.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/foundation/char_classes.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

using platform::Utf8ToCp932;
using WordCounts = std::map<std::string, std::intptr_t>;

// The splitter leaves the number of occurrences in each item's object slot, and the map pairs it
// with the word. The map orders by bytes, so expectations do not depend on the order of the list.
// Language 0 serves the double-byte cases; a case that wants single bytes passes its own id.
WordCounts Split(std::string_view text, bool allow_wildcard = false,
                 std::uint16_t language_id = 0) {
  TLanguageStringList words(language_id, 0);
  words.SetSorted(true);
  SplitTextIndexWords(text, words, DefaultSpaceChars(), DefaultIncludeChars(), allow_wildcard);
  WordCounts counts;
  for (int i = 0; i < words.Count(); ++i) counts[words.Strings(i)] = words.Objects(i);
  return counts;
}

TEST(TextIndexWords, SplitsWithTheDefaultSets) {
  struct Case {
    std::string text;
    bool allow_wildcard;
    WordCounts expected;
  };
  // The apostrophe is dropped inside a word, so "Don't" gives "Dont", while the hyphen, the blank
  // and the period end one. The asterisk stays in a word only with wildcards allowed. The literal
  // "ab\xFF" "cd" is written in two parts because c and d are hex digits and would otherwise be
  // read into the escape.
  const Case cases[] = {
      {"Don't stop-the car.Now", false,
       {{"Dont", 1}, {"stop", 1}, {"the", 1}, {"car", 1}, {"Now", 1}}},
      {"data* base", true, {{"data*", 1}, {"base", 1}}},
      {"data* base", false, {{"data", 1}, {"base", 1}}},
      {"ab\xFF" "cd", false, {{"abcd", 1}}},  // byte 255 is dropped
      {"The the THE", false, {{"The", 3}}},    // equal ignoring case
      {"", false, {}},
      {" , ", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Split(c.text, c.allow_wildcard), c.expected);
  }
}

TEST(TextIndexWords, CutsLongWordsAndCapsCounts) {
  std::string long_word(70, 'a');
  std::string other_long(60, 'a');
  other_long += "bbbbbbbbbb";
  // Both words are 70 bytes long and differ only after byte 60, so once cut they are the same word
  // and count as 2.
  EXPECT_EQ(Split(long_word + " " + other_long), (WordCounts{{std::string(60, 'a'), 2}}));

  std::string many;
  for (int i = 0; i < 70000; ++i) many += "x ";
  // The count stops at 65535; a 16-bit counter that wrapped would show 70000 - 65536 = 4464.
  EXPECT_EQ(Split(many), (WordCounts{{"x", 65535}}));
}

// A trail byte can be 0x5C, a space character by default, or an ASCII
// letter; it must neither split a word nor join one to another.
TEST(TextIndexWords, KeepsDoubleByteCharactersWhole) {
  struct Case {
    std::string text;
    WordCounts expected;
  };
  // The trail bytes make these cases: 表, ソ, 能 and 十 end in 0x5C, the backslash. 越 is 89 7A and 瓜
  // is 89 5A, which differ only as z and Z do, so ignoring case byte by byte would merge them into
  // one word with count 3.
  const Case cases[] = {
      {Utf8ToCp932("予算\\ソフト 表"),
       {{Utf8ToCp932("予算"), 1}, {Utf8ToCp932("ソフト"), 1}, {Utf8ToCp932("表"), 1}}},
      {Utf8ToCp932("越 瓜 越"), {{Utf8ToCp932("越"), 2}, {Utf8ToCp932("瓜"), 1}}},
      {Utf8ToCp932("能力-十分"), {{Utf8ToCp932("能力"), 1}, {Utf8ToCp932("十分"), 1}}},
      {"a\x95", {{"a\x95", 1}}},  // a lead byte at the very end stands alone
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The index names the failing case because CP932 bytes do not print as readable UTF-8.
    EXPECT_EQ(Split(cases[i].text), cases[i].expected) << "case " << i;
  }
  // 31 double-byte characters keep 30 (60 bytes); after 59 letters a
  // double-byte character no longer fits and the word ends there.
  std::string hyou = Utf8ToCp932("表");
  std::string thirty_one;
  for (int i = 0; i < 31; ++i) thirty_one += hyou;
  // The 31 characters take 62 bytes; cutting at 60 falls on a character boundary here.
  EXPECT_EQ(Split(thirty_one), (WordCounts{{thirty_one.substr(0, 60), 1}}));
  // 59 + 2 = 61 bytes would pass the limit of 60. The b behind it would fit in the byte left over,
  // but must not be pulled into the word.
  EXPECT_EQ(Split(std::string(59, 'a') + hyou + "b"), (WordCounts{{std::string(59, 'a'), 1}}));
  // Under a single-byte language the same bytes are separate characters.
  EXPECT_EQ(Split("\x95\\x", false, 1033), (WordCounts{{"\x95", 1}, {"x", 1}}));
}

TEST(TextIndexWords, ConvertsCharacterSets) {
  // The string lists the members in ascending byte order, which is why the digits come first here
  // and byte 254 last.
  std::string include = CharSetToString(DefaultIncludeChars());
  EXPECT_EQ(include.substr(0, 10), "0123456789");
  EXPECT_EQ(static_cast<unsigned char>(include.back()), 254);
  EXPECT_EQ(StringToCharSet(""), TCharSet{});
  // The way there and back gives the same set only for sets without byte 0, since the string
  // leaves that byte out.
  EXPECT_EQ(StringToCharSet(include), DefaultIncludeChars());
  std::string space = CharSetToString(DefaultSpaceChars());
  EXPECT_EQ(space.size(), 32u + 13u);
  EXPECT_EQ(space.front(), '\x01');
  // The explicit length of 2 is needed: built from the bare literal, the string would end at the
  // NUL and be empty.
  TCharSet with_zero = StringToCharSet(std::string("\0a", 2));
  EXPECT_TRUE(with_zero.Contains(0));
  EXPECT_EQ(CharSetToString(with_zero), "a");  // byte 0 is never listed
}

TEST(TextIndexWords, GivesTheDefaultParameters) {
  TLanguageStringList stop_words;
  TCharSet space;
  TCharSet include;
  GetDefaultTextIndexParams(stop_words, space, include);
  ASSERT_EQ(stop_words.Count(), 22);
  // Positions 0, 13 and 21 sample the start, the middle and the end of the 22 words, so a lost or
  // moved word is likely to show.
  EXPECT_EQ(stop_words.Strings(0), "A");
  EXPECT_EQ(stop_words.Strings(13), "THE");
  EXPECT_EQ(stop_words.Strings(21), "WILL");
  EXPECT_EQ(space, DefaultSpaceChars());
  EXPECT_EQ(include, DefaultIncludeChars());
}

TEST(TextIndexWords, TheDefaultStopWordsKeepTheListsOwnKind) {
  struct Case {
    const char* Name;
    bool Sorted;
    TDuplicates Duplicates;
    const char* OwnWord;  // already in the list, or none
    int Count;
  };
  // BY is not among the defaults and makes 22 + 1 = 23 items. THE is one of them, and with
  // dupIgnore it is not added again, so the count stays 22.
  const Case cases[] = {
      {"an empty sorted list", true, TDuplicates::dupIgnore, nullptr, 22},
      {"an empty list in added order", false, TDuplicates::dupAccept, nullptr, 22},
      {"a sorted list with a word of its own", true, TDuplicates::dupIgnore, "BY", 23},
      {"a sorted list holding a default word", true, TDuplicates::dupIgnore, "THE", 22},
  };
  // Twice: the second time the defaults come from what the first built.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Name);
      TLanguageStringList stop_words(1033, 0);
      // The order and the duplicate rule are set before the list's own word goes in, so the list
      // already has its final kind when the defaults are asked for.
      stop_words.SetSorted(c.Sorted);
      stop_words.SetDuplicates(c.Duplicates);
      if (c.OwnWord != nullptr) stop_words.Add(c.OwnWord);
      TCharSet space;
      TCharSet include;
      GetDefaultTextIndexParams(stop_words, space, include);
      EXPECT_EQ(stop_words.Count(), c.Count);
      // The defaults must bring only their words: language, sort id, order and duplicate rule
      // remain those the caller chose.
      EXPECT_EQ(stop_words.LanguageId, 1033);
      EXPECT_EQ(stop_words.SortId, 0);
      EXPECT_EQ(stop_words.Sorted(), c.Sorted);
      EXPECT_EQ(stop_words.Duplicates(), c.Duplicates);
      int index = 0;
      if (c.Sorted) {
        EXPECT_TRUE(stop_words.Find("WHICH", index));
        if (c.OwnWord != nullptr) {
          EXPECT_TRUE(stop_words.Find(c.OwnWord, index));
        }
      }
      // A sorts before both BY and THE, so a sorted list with a word of its own still starts with
      // it.
      EXPECT_EQ(stop_words.Strings(c.OwnWord != nullptr && !c.Sorted ? 1 : 0), "A");
    }
  }
}

TEST(CharClasses, ClassifyLexerBytes) {
  struct Case {
    unsigned char c;
    bool ident_start, digit, ident, special, punctuation;
  };
  // In these rows a byte belongs to an identifier exactly when it can start one or is a digit.
  // 0x80 and 0xFE are the outer rows of the high range that counts as identifier start; 0xFF lies
  // beyond it and is in no class, like the parenthesis and the blank.
  const Case cases[] = {
      {'A', true, false, true, false, false},  {'z', true, false, true, false, false},
      {'_', true, false, true, false, false},  {'7', false, true, true, false, false},
      {0x80, true, false, true, false, false}, {0xFE, true, false, true, false, false},
      {0xFF, false, false, false, false, false}, {'!', false, false, false, true, false},
      {'$', false, false, false, true, false}, {'@', false, false, false, true, false},
      {'\\', false, false, false, false, true}, {'`', false, false, false, false, true},
      {'*', false, false, false, false, true}, {'(', false, false, false, false, false},
      {' ', false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // The cast makes the trace print a number, as bytes such as 0x80 have no readable character.
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(IsIdentStartChar(c.c), c.ident_start);
    EXPECT_EQ(IsDigitChar(c.c), c.digit);
    EXPECT_EQ(IsIdentChar(c.c), c.ident);
    EXPECT_EQ(IsSpecialChar(c.c), c.special);
    EXPECT_EQ(IsPunctuationChar(c.c), c.punctuation);
  }
}

}  // namespace
}  // namespace kura
