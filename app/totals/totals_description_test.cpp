/*
 * Runs TotalsDescription over a table of CP932 texts and compares the results byte by byte: the
 * cut at the slash, the fallback for an empty result and the 40-byte limit.
 */
#include "app/totals/totals_description.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

using platform::Cp932String;

std::string Description(const std::string& cp932) { return TotalsDescription(Cp932String(cp932)).bytes(); }
std::string Cp932(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

TEST(TotalsDescriptionTest, TheDescriptionIsTheTextBeforeTheFirstSlashOnACharacterBoundary) {
  // One single-byte letter and 20 two-byte kana make 41 bytes, so the last kana takes bytes 40 and
  // 41.
  const std::string a_then_20_kana = "a" + [] {
    std::string text;
    for (int i = 0; i < 20; ++i) text += Cp932("あ");
    return text;
  }();
  // Leaving out the split kana keeps 1 + 19 * 2 = 39 bytes.
  const std::string a_then_19_kana = a_then_20_kana.substr(0, 39);
  const struct {
    const char* name;
    std::string text;
    std::string description;
  } cases[] = {
      {"the part before the slash", Cp932("会費／4月分"), Cp932("会費")},
      {"the first slash", Cp932("会費／4月分／追加"), Cp932("会費")},
      {"no slash", Cp932("授業料"), Cp932("授業料")},
      {"empty", "", Cp932("その他")},
      {"nothing before the slash", Cp932("／4月分"), Cp932("その他")},
      // "メ" ends in 0x81 and "^" is 0x5E: the pair looks like "／" but
      // starts on a trail byte.
      {"a trail byte never starts the slash", Cp932("メ^会費"), Cp932("メ^会費")},
      {"40 bytes stay whole", std::string(40, 'x'), std::string(40, 'x')},
      {"a character across byte 40 is left out", a_then_20_kana, a_then_19_kana},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Description(c.text), c.description);
  }
}

}  // namespace
}  // namespace app
