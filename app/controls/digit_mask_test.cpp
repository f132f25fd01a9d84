/*
 * Checks the digit mask on a table of single-byte cases and on one text with double-byte
 * characters.
 */
#include "app/controls/digit_mask.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(DigitMaskTest, FillsTheGroupsWithTheDigitRunsOfTheText) {
  struct Case {
    const char* text;
    const char* mask;
    const char* masked;
  };
  // In "12345678901" the mask's nine places are used up after the 9, so 0 and 1 are dropped; in
  // "a1b2" the letter ends the first run, so each digit gets its own group.
  const Case cases[] = {
      {"12-345", "000-000-000", "012-345-000"},
      {"1234567890", "000-000-000", "123-456-789"},
      {"12345678901", "000-000-000", "123-456-789"},
      {"", "000-000-000", "000-000-000"},
      {"a1b2", "000-000-000", "001-002-000"},
      {"9:5", "00:00:00", "09:05:00"},
      {"123456", "00:00:00", "12:34:56"},
      {"1234", "00000000", "00001234"},
      {"7", "(00)", "(07)"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " under " + c.mask);
    EXPECT_EQ(ApplyDigitMask(Cp932String(c.text), Cp932String(c.mask)).bytes(), c.masked);
  }
}

TEST(DigitMaskTest, DoubleByteCharactersAreCopiedOrSkippedWhole) {
  const Cp932String mask = Cp932String::FromUtf8("00年00");
  // The full-width １ is not a digit to the mask and is skipped.
  EXPECT_EQ(ApplyDigitMask(Cp932String::FromUtf8("１2年3"), mask), Cp932String::FromUtf8("02年03"));
}

}  // namespace
}  // namespace app
