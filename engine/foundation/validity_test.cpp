/*
 * Puts each text to all four range tests at once, so a row shows which widths accept it and that
 * malformed texts fail in all of them.
 */
#include "engine/foundation/validity.h"

#include <gtest/gtest.h>

#include <string>

namespace kura {
namespace {

TEST(Validity, TellsIntegerTextsOfEachRange) {
  struct Case {
    std::string text;
    bool word;
    bool small_int;
    bool integer;
    bool large_int;
  };
  // Rows stand on the limits and just past them: 65535 fits the unsigned word but not SMALLINT, -1
  // the reverse, and 9223372036854775808 is one too large even for 64 bits. The later rows are
  // refused for their form: a missing digit, two signs, blanks, a fraction, an exponent or a hex
  // prefix.
  const Case cases[] = {
      {"0", true, true, true, true},
      {"+12", true, true, true, true},
      {"-1", false, true, true, true},
      {"65535", true, false, true, true},
      {"65536", false, false, true, true},
      {"70000", false, false, true, true},
      {"32767", true, true, true, true},
      {"-32768", false, true, true, true},
      {"-32769", false, false, true, true},
      {"2147483647", false, false, true, true},
      {"-2147483648", false, false, true, true},
      {"2147483648", false, false, false, true},
      {"9223372036854775807", false, false, false, true},
      {"-9223372036854775808", false, false, false, true},
      {"9223372036854775808", false, false, false, false},
      {"", false, false, false, false},
      {"+", false, false, false, false},
      {"-", false, false, false, false},
      {"+-1", false, false, false, false},
      {" 1", false, false, false, false},
      {"1 ", false, false, false, false},
      {"1.0", false, false, false, false},
      {"1e3", false, false, false, false},
      {"0x10", false, false, false, false},
      {"abc", false, false, false, false},
  };
  for (const Case& c : cases) {
    // The quotes make the empty text and outer blanks visible in a failure message.
    SCOPED_TRACE("'" + c.text + "'");
    EXPECT_EQ(IsValidWordText(c.text), c.word);
    EXPECT_EQ(IsValidSmallIntText(c.text), c.small_int);
    EXPECT_EQ(IsValidIntegerText(c.text), c.integer);
    EXPECT_EQ(IsValidLargeIntText(c.text), c.large_int);
  }
}

}  // namespace
}  // namespace kura
