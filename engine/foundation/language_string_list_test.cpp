/*
 * Checks the list through small word sets: order and lookup ignoring case, prefix search from a
 * low bound, both duplicate modes, double-byte words and plain editing. Failed lookups are checked
 * for their index too, because Add inserts at the place Find reports.
 */
#include "engine/foundation/language_string_list.h"

#include <gtest/gtest.h>

#include "platform/os/cp932.h"

namespace kura {
namespace {

TLanguageStringList SortedList(std::initializer_list<const char*> items,
                               std::uint16_t language_id = 0) {
  TLanguageStringList list(language_id, 0);
  // The list is still unsorted here, so Add appends without looking for duplicates; the order
  // comes from SetSorted afterwards.
  for (const char* item : items) list.Add(item);
  list.SetSorted(true);
  return list;
}

TEST(LanguageStringList, SortsAndFindsIgnoringCase) {
  for (std::uint16_t language : {std::uint16_t{0}, std::uint16_t{1033}}) {
    SCOPED_TRACE(language);
    TLanguageStringList list = SortedList({"Cherry", "banana", "Apple"}, language);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Strings(0), "Apple");
    EXPECT_EQ(list.Strings(1), "banana");
    EXPECT_EQ(list.Strings(2), "Cherry");
    int index = -1;
    EXPECT_TRUE(list.Find("BANANA", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find("blueberry", index));
    // "blueberry" falls between "banana" and "Cherry", so its insertion place is 2; a text after
    // the last item gives Count().
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.Find("zucchini", index));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(list.Find("", index));
    EXPECT_EQ(index, 0);
  }
}

TEST(LanguageStringList, FindsPrefixes) {
  TLanguageStringList list = SortedList({"Apple", "banana", "bandana", "Cherry"});
  int index = 0;
  EXPECT_TRUE(list.FindPrefix("BAN", index, 3));
  EXPECT_EQ(index, 1);
  // With low at 2 the search never sees "banana" at 1, so the hit is "bandana".
  index = 2;  // searching from a low bound
  EXPECT_TRUE(list.FindPrefix("ban", index, 3));
  EXPECT_EQ(index, 2);
  index = 0;
  EXPECT_FALSE(list.FindPrefix("bz", index, 2));
  EXPECT_EQ(index, 3);
  index = 0;
  EXPECT_TRUE(list.FindPrefix("apple", index, 40));  // n beyond both texts
  EXPECT_EQ(index, 0);
}

TEST(LanguageStringList, HandlesDuplicates) {
  TLanguageStringList ignoring = SortedList({"b", "a"});
  EXPECT_EQ(ignoring.Add("A", 7), 0);  // equal to "a": not added
  EXPECT_EQ(ignoring.Count(), 2);
  EXPECT_EQ(ignoring.Objects(0), 0);

  TLanguageStringList accepting(0, 0);
  accepting.SetDuplicates(TDuplicates::dupAccept);
  accepting.SetSorted(true);
  // The third and fourth texts equal items already present and go in front of them, which leaves
  // "a", "A", "a", "b".
  for (const char* item : {"a", "b", "A", "a"}) accepting.Add(item);
  ASSERT_EQ(accepting.Count(), 4);
  int index = -1;
  EXPECT_TRUE(accepting.Find("a", index));
  EXPECT_EQ(accepting.Strings(index), "a");
  EXPECT_LE(index, 2);
}

TEST(LanguageStringList, KeepsCp932WordsApart) {
  TLanguageStringList list = SortedList({});
  list.Add(platform::Utf8ToCp932("越"), 1);
  // In code page 932 the two words share their lead byte and end in 0x7A and 0x5A, the codes of
  // "z" and "Z". Ignoring case byte by byte would make them equal, and this Add would return the
  // first word's index instead of inserting.
  list.Add(platform::Utf8ToCp932("瓜"), 2);
  EXPECT_EQ(list.Count(), 2);
  int index = -1;
  EXPECT_TRUE(list.Find(platform::Utf8ToCp932("越"), index));
  EXPECT_EQ(list.Objects(index), 1);
}

TEST(LanguageStringList, EditsItems) {
  TLanguageStringList list;
  list.Add("one", 1);
  list.Add("three", 3);
  list.Insert(1, "two", 2);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings(1), "two");
  list.SetObject(1, 22);
  EXPECT_EQ(list.Objects(1), 22);
  list.Delete(0);
  EXPECT_EQ(list.Strings(0), "two");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace kura
