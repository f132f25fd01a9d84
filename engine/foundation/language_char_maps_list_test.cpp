/*
 * Exercises the maps at three levels: BuildCharMap directly, a list with its cache, and the cache
 * reached through the engine library. Count serves as the probe that shows whether a request was
 * answered from a kept entry or added one.
 */
#include "engine/foundation/language_char_maps_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/foundation/engine_library.h"
#include "engine/foundation/engine_error.h"

namespace kura {
namespace {

// Yields 256 when the byte is absent, which cannot happen in a permutation of all byte values.
int PositionOf(const TCharMap& map, char c) {
  return static_cast<int>(std::find(map.begin(), map.end(), static_cast<unsigned char>(c)) -
                          map.begin());
}

TEST(LanguageCharMaps, LanguageZeroIsTheIdentity) {
  TLanguageCharMapsList maps;
  TCharMap map{};
  maps.GetCharMap(0, 0, map);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(map[i], i);
}

TEST(LanguageCharMaps, BuildsEachMapOnce) {
  TLanguageCharMapsList maps;
  TCharMap first{};
  TCharMap second{};
  maps.GetCharMap(1033, 0, first);
  EXPECT_EQ(maps.Count(), 1u);
  maps.GetCharMap(1033, 0, second);
  EXPECT_EQ(maps.Count(), 1u);
  EXPECT_EQ(first, second);
  maps.GetCharMap(0, 0, second);
  EXPECT_EQ(maps.Count(), 2u);
}

TEST(LanguageCharMaps, SortsBytesInTheLocaleOrder) {
  TCharMap map{};
  TLanguageCharMapsList::BuildCharMap(1033, 0, map);
  // Sorting a copy must give back 0 to 255, which proves that no byte was lost or repeated.
  TCharMap sorted = map;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(sorted[i], i);  // a permutation
  // Plain byte order puts 'B' (66) before 'a' (97), so an identity map would fail here.
  EXPECT_LT(PositionOf(map, 'a'), PositionOf(map, 'B'));
  EXPECT_LT(PositionOf(map, 'B'), PositionOf(map, 'c'));
  EXPECT_LT(PositionOf(map, '1'), PositionOf(map, 'a'));
}

TEST(LanguageCharMaps, RaisesForALanguageThatCannotCompare) {
  TLanguageCharMapsList maps;
  TCharMap map{};
  EXPECT_THROW(maps.GetCharMap(1234, 0, map), EKuraEngineError);
  EXPECT_EQ(maps.Count(), 0u);
}

TEST(LanguageCharMaps, ProcessMapsNeedTheRunningEngineLibrary) {
  TCharMap map{};
  // Stopping first makes the outcome independent of whether an earlier test left the library
  // running.
  StopEngineLibrary();
  try {
    GetLanguageCharMap(0, 0, map);
    ADD_FAILURE() << "no error raised";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_NOTINITIALIZED);
  }
  StartEngineLibrary();
  GetLanguageCharMap(1033, 0, map);
  // One entry, from the 1033 request; the call that raised added none.
  EXPECT_EQ(RunningEngineLibrary()->LanguageCharMaps().Count(), 1u);
  StopEngineLibrary();
}

TEST(LanguageCharMaps, EngineLibrariesKeepTheirOwnCaches) {
  TEngineLibrary first;
  TEngineLibrary second;
  TCharMap map{};
  first.LanguageCharMaps().GetCharMap(0, 0, map);
  EXPECT_EQ(first.LanguageCharMaps().Count(), 1u);
  EXPECT_EQ(second.LanguageCharMaps().Count(), 0u);
}

}  // namespace
}  // namespace kura
