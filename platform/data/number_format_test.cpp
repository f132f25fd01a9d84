#include "platform/data/number_format.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct NumberFormatCase {
  const char* format;
  double value;
  const char* expected;
};

// More formats than the analysed ones kept, each met twice, so that a
// format analysed again after others took its place gives the same text.
constexpr NumberFormatCase kNumberFormatCases[] = {
    {"#,##0", 1234567, "1,234,567"},
    {"#,##0", -1234567, "-1,234,567"},
    {"#,##0;(#,##0)", -1234, "(1,234)"},
    {"#,##0;(#,##0);\"zero\"", 0, "zero"},
    {"#,##0;;\"zero\"", -0.2, "zero"},
    {"0.00", 2.5, "2.50"},
    {"###,###,###,###,##0.####", 1234567.5, "1,234,567.5"},
    {"0", 0.5, "1"},
    {"#,##0", 2.5, "3"},
    {"#", 0, ""},
    {"000", 7, "007"},
    // The largest whole numbers a double holds exactly, and past them.
    {"#,##0", 9007199254740991.0, "9,007,199,254,740,991"},
    {"#,##0", 9007199254740992.0, "9,007,199,254,740,992"},
    {"#,##0", 1e20, "100,000,000,000,000,000,000"},
    // Digits padded, grouped and cut as the placeholders ask.
    {"#,###", 0, ""},
    {"#,###", -1000, "-1,000"},
    {"00,000", 12, "00,012"},
    {"#.##", 0.5, ".5"},
    {"0.000", 0.007, "0.007"},
    {"0.0#", 0.004, "0.0"},
    {"#,##0.00", 1234.5, "1,234.50"},
    {"#,##0.##", 999999.999, "1,000,000"},
};

TEST(NumberFormatTest, FormatsAsTheFormatSays) {
  for (int round = 0; round < 2; ++round) {
    for (const NumberFormatCase& c : kNumberFormatCases) {
      EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
    }
  }
}

}  // namespace
}  // namespace platform
