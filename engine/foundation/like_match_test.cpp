/*
 * Runs tables of pattern, text and expected answer through MatchLike, first by byte, then under
 * language 1033, then with double-byte characters whose trail bytes look like ASCII or like a
 * wildcard.
 */
#include "engine/foundation/like_match.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/cp932.h"

namespace kura {
namespace {

using platform::Utf8ToCp932;

// The pattern comes first, as in the tables, while MatchLike takes the text first.
struct LikeCase {
  std::string pattern;
  std::string text;
  bool matches;
};

void ExpectMatches(std::uint16_t language_id, const LikeCase& c) {
  SCOPED_TRACE("'" + c.text + "' LIKE '" + c.pattern + "'");
  EXPECT_EQ(MatchLike(language_id, 0, c.text.c_str(), c.pattern.c_str()), c.matches);
}

TEST(LikeMatch, MatchesWildcards) {
  // "%c" on "abcabc" needs the retry: the first "c" matches with text left over, so "%" grows
  // until the last "c". "ab%%" on "ab" fails because only a single "%" may stand for nothing at
  // the end of the text.
  const LikeCase cases[] = {
      {"a%c", "abc", true},   {"a%c", "ac", true},    {"a%c", "abbc", true},
      {"a%c", "ab", false},   {"a_c", "abc", true},   {"a_c", "ac", false},
      {"%", "", true},        {"%b%", "abc", true},   {"ab", "ab", true},
      {"ab", "abc", false},   {"abc", "ab", false},   {"ABC", "abc", false},
      {"ab%%", "ab", false},  {"", "", true},         {"", "a", false},
      {"%c", "abcabc", true}, {"_", "", false},       {"a%", "a", true},
      {"%a%b", "xaxb", true},
  };
  for (const LikeCase& c : cases) ExpectMatches(0, c);
}

TEST(LikeMatch, ComparesUnderTheLanguage) {
  ExpectMatches(1033, {"r_sum_", "r\xE9sum\xE9", true});
  ExpectMatches(1033, {"resume", "r\xE9sum\xE9", true});  // non-spacing marks ignored
  ExpectMatches(1033, {"ABC", "abc", false});             // case still counts
  ExpectMatches(1033, {"a%c", "abbc", true});
}

// A trail byte can equal "\", "Z" or even "_"; matches must start on
// character boundaries and "_" must take a whole character.
TEST(LikeMatch, TreatsDoubleByteCharactersAsOne) {
  // In "__算%" the two "_" take 予 and 算, so 算 meets 表 and fails; taking bytes, they would use up 予
  // alone and match. ダ as a pattern must not act as its lead byte followed by "_", which would
  // accept ア.
  const LikeCase cases[] = {
      {Utf8ToCp932("%表%"), Utf8ToCp932("予算表"), true},
      {Utf8ToCp932("_算%"), Utf8ToCp932("予算表"), true},
      {Utf8ToCp932("__算%"), Utf8ToCp932("予算表"), false},
      {Utf8ToCp932("予算_"), Utf8ToCp932("予算表"), true},
      {"%\\%", Utf8ToCp932("表"), false},  // 表 ends in 0x5C
      {"%\\%", Utf8ToCp932("表\\"), true},
      {"%Z%", Utf8ToCp932("瓜"), false},   // 瓜 ends in 0x5A
      {"%Z", Utf8ToCp932("瓜Z"), true},
      {Utf8ToCp932("ダ"), Utf8ToCp932("ア"), false},  // ダ ends in 0x5F
      {Utf8ToCp932("ダ"), Utf8ToCp932("ダ"), true},
      {Utf8ToCp932("%ソ"), Utf8ToCp932("予算\\ソ"), true},
      {Utf8ToCp932("%越%"), Utf8ToCp932("瓜越z"), true},
  };
  for (const LikeCase& c : cases) ExpectMatches(0, c);
}

}  // namespace
}  // namespace kura
