/*
 * Pins down which texts count as amounts, and that the plain, shown and triangle forms lead back
 * to the same number. The first test runs a table through ReadAmount and AmountValue, the second
 * goes from number to text and back, and the third covers the display of text as typed, including
 * text that is not an amount.
 */
#include "app/core/amount_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace app {
namespace {

Cp932String AmountSjis(const char* utf8) { return Cp932String::FromUtf8(utf8); }

TEST(AmountText, ReadsWhatIsTypedOrShownAndRefusesTheRest) {
  struct Case {
    const char* text;  // UTF-8
    std::optional<Yen> value;
    // Rows that leave the fault out expect None, which covers both readable amounts and empty
    // texts.
    TAmountFault fault = TAmountFault::None;
  };
  // The oversized rows reach different checks. "14411518807586" is one yen over the limit and
  // "922337203685477" has 15 digits, so both are parsed and then refused by value; the long run of
  // nines is refused by its digit count before any parsing.
  const Case cases[] = {
      {"500", 500},
      {"-500", -500},
      {"1,000", 1000},
      {"-1,234,567", -1234567},
      {"△500", -500},
      {"△1,200", -1200},
      {"▲500", -500},
      {"１２３", 123},
      {"－１，２００", -1200},
      {"  700　", 700},
      {"0", 0},
      {"-0", 0},
      {"000120", 120},
      {"14,411,518,807,585", kLargestAmount},
      {"-14411518807585", -kLargestAmount},
      // Nothing typed is no amount, which is not 0.
      {"", std::nullopt},
      {"　 ", std::nullopt},
      {"abc", std::nullopt, TAmountFault::NotAnAmount},
      {"12a", std::nullopt, TAmountFault::NotAnAmount},
      {"5-00", std::nullopt, TAmountFault::NotAnAmount},
      {"500-", std::nullopt, TAmountFault::NotAnAmount},
      {"--500", std::nullopt, TAmountFault::NotAnAmount},
      {"-", std::nullopt, TAmountFault::NotAnAmount},
      {"△", std::nullopt, TAmountFault::NotAnAmount},
      {"+500", std::nullopt, TAmountFault::NotAnAmount},
      {"12.5", std::nullopt, TAmountFault::NotAnAmount},
      {"500.", std::nullopt, TAmountFault::NotAnAmount},
      {",500", std::nullopt, TAmountFault::NotAnAmount},
      {"500,", std::nullopt, TAmountFault::NotAnAmount},
      {"1,,000", std::nullopt, TAmountFault::NotAnAmount},
      {"5 00", std::nullopt, TAmountFault::NotAnAmount},
      {"５００円", std::nullopt, TAmountFault::NotAnAmount},
      {"14411518807586", std::nullopt, TAmountFault::TooLarge},
      {"-14411518807586", std::nullopt, TAmountFault::TooLarge},
      {"500,000,000,000,000", std::nullopt, TAmountFault::TooLarge},
      {"922337203685477", std::nullopt, TAmountFault::TooLarge},
      {"99999999999999999999999", std::nullopt, TAmountFault::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TAmountReading reading = ReadAmount(AmountSjis(c.text));
    EXPECT_EQ(reading.Value, c.value);
    EXPECT_EQ(reading.Fault, c.fault);
    // AmountValue drops the fault, so empty and unreadable texts both give nothing here, though
    // ReadAmount tells them apart.
    EXPECT_EQ(AmountValue(AmountSjis(c.text)), c.value);
  }
}

TEST(AmountText, EveryFormShownReadsBackToTheSameAmount) {
  struct Case {
    Yen amount;
    const char* plain;
    const char* shown;
  };
  // 999 and 1000 stand on either side of the first separator, and -300 and -123456 check that no
  // comma follows the sign when the digits fill whole groups.
  const Case cases[] = {
      {0, "0", "0"},
      {999, "999", "999"},
      {1000, "1000", "1,000"},
      {-300, "-300", "-300"},
      {-123456, "-123456", "-123,456"},
      {1234567, "1234567", "1,234,567"},
      {kLargestAmount, "14411518807585", "14,411,518,807,585"},
      {-kLargestAmount, "-14411518807585", "-14,411,518,807,585"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(AmountPlainText(c.amount).bytes(), c.plain);
    EXPECT_EQ(AmountShownText(c.amount).bytes(), c.shown);
    EXPECT_EQ(AmountValue(AmountPlainText(c.amount)), c.amount);
    EXPECT_EQ(AmountValue(AmountShownText(c.amount)), c.amount);
    // As the reports print a negative amount.
    if (c.amount < 0) {
      // The triangle is joined on as UTF-8 before the conversion; digits and commas have the same
      // bytes in UTF-8 and CP932, so the mixed string is valid input.
      EXPECT_EQ(AmountValue(AmountSjis(("△" + AmountShownText(-c.amount).bytes()).c_str())), c.amount);
    }
  }
  // This value lies far outside what ReadAmount accepts, so only its display is checked. Negating
  // it as a signed number would overflow.
  EXPECT_EQ(AmountShownText(std::numeric_limits<Yen>::min()).bytes(), "-9,223,372,036,854,775,808");
}

TEST(AmountText, ATypedTextIsShownGroupedOnlyWhenItIsAnAmount) {
  EXPECT_EQ(ShownAmountOfText(Cp932String("12000")).bytes(), "12,000");
  // The typed triangle comes back as "-", since the text is rebuilt from the value rather than
  // edited.
  EXPECT_EQ(ShownAmountOfText(AmountSjis("△1200")).bytes(), "-1,200");
  EXPECT_EQ(ShownAmountOfText(Cp932String(" ")).bytes(), "");
  EXPECT_EQ(ShownAmountOfText(Cp932String("12a")).bytes(), "12a");
  EXPECT_EQ(ShownAmountOfText(Cp932String("1,,0")).bytes(), "1,,0");
}

}  // namespace
}  // namespace app
