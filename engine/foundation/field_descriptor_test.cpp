#include "engine/foundation/field_descriptor.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/cp932.h"

namespace kura {
namespace {

// Every text field is cut at a character boundary: a double-byte character
// that does not fit is left out whole.
TEST(FieldDescriptorTest, CutsJapaneseTextsOnCharacterBoundaries) {
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += platform::Utf8ToCp932("表");  // 30 bytes
  TFieldDescriptor d;
  d.Name = "a" + fifteen;                            // 31 bytes into 30
  d.DefaultValue = "ab" + fifteen + fifteen;         // 62 bytes into 50
  d.Origin = fifteen + fifteen + fifteen + fifteen;  // 120 bytes into 100
  std::uint8_t image[kFieldDescriptorSize];
  EncodeFieldDescriptor(d, image);
  const TFieldDescriptor back = DecodeFieldDescriptor(image);
  EXPECT_EQ(back.Name, "a" + fifteen.substr(0, 28));
  EXPECT_EQ(back.DefaultValue, "ab" + (fifteen + fifteen).substr(0, 48));
  EXPECT_EQ(back.Origin, (fifteen + fifteen + fifteen + fifteen).substr(0, 100));
}

}  // namespace
}  // namespace kura
