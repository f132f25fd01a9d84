#include "app/core/option_numbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace app {
namespace {

// What the forms' boxes may hold: blanks, signs, trailing letters and numbers
// past a million are not whole numbers.
TEST(OptionWholeTest, ReadsWholeNumbersWithinAMillion) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {{"5", 5},         {"-12", -12},       {"+7", 7},          {"1000000", 1000000},
               {"", std::nullopt}, {"5mm", std::nullopt}, {"1000001", std::nullopt}, {"1.5", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(OptionWhole(c.text), c.value) << c.text;
}

TEST(OptionWholeTest, RaisesTheConversionsErrorWithTheTextAsTyped) {
  EXPECT_EQ(OptionWholeOrRaise(std::string("8")), 8);
  EXPECT_EQ(OptionWholeOrRaise(platform::Cp932String("9")), 9);
  try {
    OptionWholeOrRaise(platform::Cp932String::FromUtf8("五"));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "'五' is not a valid integer value");
  }
}

}  // namespace
}  // namespace app
