#include "app/totals/text_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// Texts that differ only in their last byte, in length, or by a zero byte
// inside, many enough to grow the table several times: each keeps the
// position it was given, and texts never added are not found.
TEST(TextIndexTest, EachTextKeepsItsPositionThroughGrowth) {
  std::vector<std::string> texts = {"", std::string("a\0b", 3), std::string("a\0c", 3), "a", "ab"};
  for (int i = 0; i < 3000; ++i) texts.push_back("code" + std::to_string(i));
  TTextIndex index;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(index.FindOrAdd(texts[i]), static_cast<int>(i)) << i;
    ASSERT_EQ(index.FindOrAdd(texts[i]), static_cast<int>(i)) << i;
  }
  EXPECT_EQ(index.Size(), static_cast<int>(texts.size()));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(index.Find(texts[i]), static_cast<int>(i)) << i;
    EXPECT_EQ(index.Text(static_cast<int>(i)), texts[i]);
  }
  for (const std::string& absent :
       std::vector<std::string>{"code3000", "b", std::string("a\0", 2), std::string("code1\0", 6)})
    EXPECT_EQ(index.Find(absent), TTextIndex::kNone) << absent;
  EXPECT_EQ(TTextIndex().Find("a"), TTextIndex::kNone);
}

}  // namespace
}  // namespace app
