/*
 * Runs the text helpers over tables of small cases, many with characters whose trail byte equals
 * an ASCII character. Several helpers work in place, so the loops hand them a copy and keep the
 * table entry for the message. One table drives the first position, the last position and the
 * count together, and another checks a replaced text along with its predicted length, which keeps
 * the related functions in agreement.
 */
#include "engine/foundation/text_routines.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/cp932.h"

namespace kura {
namespace {

using platform::Utf8ToCp932;

// Copies the items in list order, so a vector comparison covers the count, the order and empty
// pieces at once.
std::vector<std::string> Items(const TLanguageStringList& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Strings(i));
  return items;
}

TEST(TextRoutines, SplitsWordLists) {
  TLanguageStringList list;
  // This item must be gone after the next call, which shows that the list is cleared and not
  // extended.
  list.Add("old");
  StringToWordList("a  b", list);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "", "b"}));
  StringToWordList("THE AND", list);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"THE", "AND"}));
  StringToWordList("", list);
  EXPECT_EQ(list.Count(), 0);
}

TEST(TextRoutines, SplitsAtTheFirstSeparator) {
  struct Case {
    std::string text;
    char separator;
    std::string head;
    std::string rest;
  };
  const Case cases[] = {
      {"a.b.c", '.', "a", "b.c"},
      {"abc", '.', "abc", ""},
      {".b", '.', "", "b"},
      {Utf8ToCp932("表\\ソ"), '\\', Utf8ToCp932("表"), Utf8ToCp932("ソ")},  // trail 0x5C skipped
  };
  for (const Case& c : cases) {
    // SplitFirst shortens its argument, so it works on a copy.
    std::string text = c.text;
    std::string head;
    SplitFirst(text, c.separator, head);
    EXPECT_EQ(head, c.head) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(TextRoutines, PadsAndCuts) {
  EXPECT_EQ(PadLeft("42", 5, '0'), "00042");
  EXPECT_EQ(PadLeft("123456", 5, '0'), "123456");
  EXPECT_EQ(LeftChars("abcdef", 2), "ab");
  EXPECT_EQ(RightChars("abcdef", 2), "ef");
  EXPECT_EQ(RightChars("ab", 5), "ab");
  std::string text = Utf8ToCp932("予算表");  // six bytes
  // Three bytes would cut the second character in half, so only the first one stays. RightChars
  // drops the half at the other side in the same way.
  EXPECT_EQ(LeftChars(text, 3), Utf8ToCp932("予"));
  EXPECT_EQ(RightChars(text, 3), Utf8ToCp932("表"));
  EXPECT_EQ(RightChars(text, 4), Utf8ToCp932("算表"));
}

TEST(TextRoutines, FindsOccurrencesOnCharacterBoundaries) {
  struct Case {
    std::string part;
    std::string text;
    // Positions are 1-based byte positions and 0 means absent, so a double-byte character moves
    // what follows by 2.
    std::size_t pos;
    std::size_t last_pos;
    std::size_t count;
  };
  const std::string hyou = Utf8ToCp932("表");  // 95 5C
  // In 瓜Z the byte 0x5A stands at offsets 1 and 2, but only the second is a character of its own,
  // so both positions are 3. In the last row 表 starts at offsets 1 and 3, reported as 2 and 4.
  const Case cases[] = {
      {"b", "abcabc", 2, 5, 2},
      {"aa", "aaaa", 1, 3, 2},  // non-overlapping count, last start at 3
      {"x", "abc", 0, 0, 0},
      {"", "abc", 0, 0, 0},
      {"a", "", 0, 0, 0},
      {"\\", hyou, 0, 0, 0},  // the trail byte of 表 is no backslash
      {"\\", hyou + "\\", 3, 3, 1},
      {"Z", Utf8ToCp932("瓜Z"), 3, 3, 1},  // 瓜 ends in 0x5A
      {hyou, "a" + hyou + hyou, 2, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.part + "' in '" + c.text + "'");
    EXPECT_EQ(PCharPos(c.part, c.text), c.pos);
    EXPECT_EQ(LastPos(c.part, c.text), c.last_pos);
    EXPECT_EQ(PCharCount(c.part, c.text), c.count);
  }
}

TEST(TextRoutines, Replaces) {
  struct Case {
    std::string old_part;
    std::string new_part;
    std::string text;
    std::string expected;
  };
  // "aa" in "aaa" is replaced once from the left and leaves the last a, so the length is 3 + 1 - 2
  // = 2. Replacing "a" by "aa" shows that inserted text is not searched again.
  const Case cases[] = {
      {"ab", "x", "abcab", "xcx"},
      {"a", "aa", "aba", "aabaa"},
      {"aa", "b", "aaa", "ba"},
      {"same", "same", "same", "same"},
      {"", "x", "abc", "abc"},
      {"\\", "/", Utf8ToCp932("予算\\ソフト"), Utf8ToCp932("予算/ソフト")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PCharReplace(c.old_part, c.new_part, c.text), c.expected);
    // PCharReplace reserves this length, so it has to equal the size of the real result.
    EXPECT_EQ(ReplacedLength(c.old_part, c.new_part, c.text), c.expected.size());
  }
}

TEST(TextRoutines, TrimsCharacterRuns) {
  struct Case {
    std::string text;
    char c;
    std::string left;
    std::string right;
    std::string both;
  };
  // In the last two rows the backslash stands next to a character that ends in 0x5C itself; only
  // the free-standing ones may go.
  const Case cases[] = {
      {"xxabcxx", 'x', "abcxx", "xxabc", "abc"},
      {"xxxx", 'x', "", "", ""},
      {"", 'x', "", "", ""},
      {"abc", 'x', "abc", "abc", "abc"},
      {Utf8ToCp932("\\表"), '\\', Utf8ToCp932("表"), Utf8ToCp932("\\表"), Utf8ToCp932("表")},
      {Utf8ToCp932("ソ\\\\"), '\\', Utf8ToCp932("ソ\\\\"), Utf8ToCp932("ソ"), Utf8ToCp932("ソ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string left = c.text;
    TrimCharLeft(left.data(), c.c);
    // Trimming moves the NUL but not the size the std::string holds, so the comparison goes by C
    // strings.
    EXPECT_STREQ(left.c_str(), c.left.c_str());
    std::string right = c.text;
    TrimCharRight(right.data(), c.c);
    EXPECT_STREQ(right.c_str(), c.right.c_str());
    std::string both = c.text;
    TrimChar(both.data(), c.c);
    EXPECT_STREQ(both.c_str(), c.both.c_str());
  }
}

TEST(TextRoutines, CleansLineBreaksAndQuotes) {
  EXPECT_EQ(RemoveLineBreaks("a\r\nb\nc\r"), "abc");
  struct Case {
    char quote;
    std::string text;
    std::string expected;
  };
  // A pair has to consist of two equal quotes: with '*' both kinds shrink, yet a double quote
  // followed by a single one stays. Four quotes are two pairs and leave two.
  const Case cases[] = {
      {'"', "a\"\"b", "a\"b"},
      {'"', "\"\"\"\"", "\"\""},
      {'"', "''", "''"},
      {'\'', "it''s", "it's"},
      {'*', "\"\"''", "\"'"},
      {'*', "\"'", "\"'"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    CollapseDoubledQuotes(c.quote, text);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(TextRoutines, ComparesStringLists) {
  TLanguageStringList a;
  TLanguageStringList b;
  // The lists differ only in letter case and must still be equal.
  StringToWordList("The And", a);
  StringToWordList("THE and", b);
  EXPECT_TRUE(SameStringLists(0, 0, &a, &b));
  EXPECT_FALSE(SameStringLists(0, 0, &a, nullptr));
  EXPECT_FALSE(SameStringLists(0, 0, nullptr, &b));
  b.Add("of");
  EXPECT_FALSE(SameStringLists(0, 0, &a, &b));
  // The counts are equal again here, so the difference has to come from the second item.
  StringToWordList("The Or", b);
  EXPECT_FALSE(SameStringLists(0, 0, &a, &b));
}

TEST(TextRoutines, AssignsListsExactly) {
  std::vector<int*> source;
  source.reserve(10);
  int one = 1;
  source.push_back(&one);
  // Two old elements show that the destination is replaced, not appended to.
  std::vector<int*> destination = {nullptr, nullptr};
  AssignList(source, destination);
  EXPECT_EQ(destination, source);
  // A vector may reserve more than it was asked for, so only the lower bound is certain.
  EXPECT_GE(destination.capacity(), 10u);
}

}  // namespace
}  // namespace kura
