/*
 * Pins down the language table and the lookups built on it: entry positions, uniqueness, name
 * matching, the sort orders offered and the packing of ids. The lookup tests are tables of cases
 * that check the existence answer and the id together, because an id of 0 alone does not show
 * whether the name was found.
 */
#include "engine/foundation/language_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kura {
namespace {

TEST(LanguageList, HoldsEveryLanguageOnceWithItsWindowsId) {
  auto list = LanguageList();
  ASSERT_EQ(list.size(), 99u);
  EXPECT_EQ(list.front().Name, "ANSI Standard");
  EXPECT_EQ(list.front().LanguageId, 0);
  EXPECT_EQ(list.back().Name, "Vietnamese");
  // These two positions are the ones the sort order lookup relies on to recognise German.
  EXPECT_EQ(list[48].Name, "German (Standard)");
  EXPECT_EQ(list[52].Name, "German (Liechtenstein)");
  // Sets drop duplicates, so a size equal to the list's proves that no name or id occurs twice.
  std::set<std::string> names;
  std::set<std::uint16_t> ids;
  for (const TLanguageEntry& entry : list) {
    names.insert(std::string(entry.Name));
    ids.insert(entry.LanguageId);
  }
  EXPECT_EQ(names.size(), list.size());
  EXPECT_EQ(ids.size(), list.size());
}

TEST(LanguageList, LooksNamesUpIgnoringCase) {
  struct Case {
    const char* name;
    bool exists;
    std::uint16_t id;
  };
  // The near misses show that the whole name must match: a missing region, an added full stop or a
  // trailing space is enough to fail.
  const Case cases[] = {
      {"ANSI Standard", true, 0},
      {"german (swiss)", true, 2055},
      {"ENGLISH (USA)", true, 1033},
      {"Ukranian", true, 1058},          // stored misspelt
      {"Ukrainian", false, 0},
      {"Arabic (U.A.E)", true, 14337},   // no final full stop
      {"Arabic (U.A.E.)", false, 0},
      {"Faeroese", true, 1080},
      {"Norwegian (Bokmal)", true, 1044},
      {"Spanish (Puerto Rico)", true, 20490},
      {"Japanese", false, 0},
      {"Chinese", false, 0},
      {"Korean", false, 0},
      {"English", false, 0},
      {"German (Swiss) ", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LanguageExists(c.name), c.exists);
    EXPECT_EQ(GetLanguageId(c.name), c.id);
  }
}

TEST(LanguageList, OffersSortOrdersPerLanguage) {
  struct Case {
    std::uint16_t language_id;
    const char* name;
    bool exists;
    std::uint16_t sort_id;
  };
  // Ids 1031 and 5127 are the first and last German entries, so a bound that is off by one at
  // either end fails here.
  const Case cases[] = {
      {1031, "German Phone Book Order", true, kGermanPhoneBookSortOrderId},
      {5127, "german phone book order", true, kGermanPhoneBookSortOrderId},
      {1033, "German Phone Book Order", false, 0},
      {1033, "default order", true, 0},
      {0, "Default Order", true, 0},
      {0, "German Phone Book Order", false, 0},
      {1234, "Default Order", true, 0},  // not in the list: the default order only
      {1234, "German Phone Book Order", false, 0},
      {1031, "Dictionary Order", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.language_id) + " " + c.name);
    EXPECT_EQ(SortOrderExists(c.language_id, c.name), c.exists);
    EXPECT_EQ(GetSortOrderId(c.language_id, c.name), c.sort_id);
  }
}

TEST(LanguageList, BuildsLanguageAndLocaleIds) {
  // 7 | (2 << 10) is 7 + 2048 = 2055.
  EXPECT_EQ(MakeLanguageID(0x07, 0x02), 2055);
  EXPECT_EQ(MakeLanguageID(0x09, 0x01), 1033);
  EXPECT_EQ(MakeLanguageID(0x107, 0x102), MakeLanguageID(0x07, 0x02));  // bytes only
  // 1031 is 0x0407 and fills the low word; sort id 1 lands in the high word.
  EXPECT_EQ(MakeLocaleID(1031, 1), 0x00010407u);
  EXPECT_EQ(MakeLocaleID(1033, 0), 1033u);
  // Splits each id into its low ten bits and the rest, then rebuilds it: 20490 gives 10 and 20,
  // and 20 * 1024 + 10 is 20490 again. This also requires both parts to fit in a byte, as
  // MakeLanguageID masks them.
  for (const TLanguageEntry& entry : LanguageList()) {
    EXPECT_EQ(MakeLanguageID(entry.LanguageId & 0x3FF, entry.LanguageId >> 10), entry.LanguageId)
        << entry.Name;
  }
}

}  // namespace
}  // namespace kura
