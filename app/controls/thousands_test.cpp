#include "app/controls/thousands.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(ThousandsTest, InsertsSeparatorsBeforeEveryThirdDigitFromTheEnd) {
  struct Case {
    const char* plain;
    const char* grouped;
  };
  const Case cases[] = {
      {"1234567", "1,234,567"}, {"-123456", "-123,456"}, {"123", "123"},   {"-123", "-123"},
      {"1000", "1,000"},        {"", ""},                {"-", "-"},       {"12", "12"},
      {"100000", "100,000"},    {"-1234", "-1,234"},     {"1234567890", "1,234,567,890"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(InsertThousands(Cp932String(c.plain)).bytes(), c.grouped);
    EXPECT_EQ(RemoveThousands(Cp932String(c.grouped)).bytes(), c.plain);
  }
}

// Regrouping after a typed digit leaves the caret behind that digit.
TEST(ThousandsTest, RegroupKeepsTheCaretBehindTheTypedDigit) {
  struct Case {
    const char* typed;  // the text after the digit went in
    int caret;          // behind the typed digit
    const char* shown;
    int new_caret;
  };
  const Case cases[] = {
      {"129,345", 3, "129,345", 3},  // 9 typed after "12" of 12,345
      {"192,345", 2, "192,345", 2},  // after "1"
      {"12,3945", 5, "123,945", 5},  // after "3"
      {"1,2345", 6, "12,345", 6},    // at the end of 1,234
      {"91,234", 1, "91,234", 1},    // at the start
      {"1,23,456", 4, "123,456", 3}, // a separator removed before the caret
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const TextSelection regrouped = Regroup({Cp932String(c.typed), c.caret, c.caret});
    EXPECT_EQ(regrouped.Text.bytes(), c.shown);
    EXPECT_EQ(regrouped.SelStart, c.new_caret);
    EXPECT_EQ(regrouped.SelEnd, c.new_caret);
  }
}

TEST(ThousandsTest, RegroupKeepsASelectionMeasuredFromTheEnd) {
  const TextSelection regrouped = Regroup({Cp932String("1234567"), 1, 4});
  EXPECT_EQ(regrouped.Text.bytes(), "1,234,567");
  EXPECT_EQ(regrouped.SelStart, 3);
  EXPECT_EQ(regrouped.SelEnd, 6);
}

}  // namespace
}  // namespace app
