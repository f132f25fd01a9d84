#include "engine/storage/files/index_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/records_bitmap.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/testing/index_file_fixture.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::IndexFileTest;
using testing::TestDescriptor;
using Bytes = std::vector<std::uint8_t>;
using Image = std::array<std::uint8_t, kIndexPageSize>;

Bytes PageHex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  std::string item;
  while (in >> item) bytes.push_back(static_cast<std::uint8_t>(std::stoul(item, nullptr, 16)));
  return bytes;
}

struct Entry {
  Bytes key;
  std::uint32_t number;
  std::uint32_t count = 0;
};

// A page of the given kind for an index of key size k, holding `entries`.
TPage MakePage(std::uint8_t type, std::uint16_t k, bool unique, std::uint8_t compression,
               const std::vector<Entry>& entries, bool no_counts = false) {
  TPage page;
  page.AssignDescriptor(1, TestDescriptor("ix", k, unique, compression, {.NoCounts = no_counts}));
  page.SetPageType(type);
  for (const Entry& e : entries) {
    const std::uint32_t pos = page.InsertEntry(e.key.data(), page.EntryCount());
    page.SetNumber(pos, e.number);
    page.SetCount(pos, e.count);
  }
  page.UpdateCompression();
  return page;
}

Bytes StoredBody(TPage& page, std::size_t length) {
  Image image{};
  page.SaveToBuffer(image.data());
  return Bytes(image.begin() + kIndexPageHeaderSize,
               image.begin() + static_cast<long>(kIndexPageHeaderSize + length));
}

TEST(IndexPageTest, StoredEntriesOfEachCompressionKind) {
  const Bytes a6 = PageHex("01 02 03 00 00 00");
  const Bytes b6 = PageHex("01 02 04 00 00 00");
  struct Case {
    const char* name;
    std::uint16_t k;
    bool unique;
    std::uint8_t compression;
    std::vector<Entry> entries;
    std::string body;
    std::uint16_t bytes_used;
  } cases[] = {
      {"none", 6, true, kcNone, {{a6, 7}, {b6, 8}},
       "01 02 03 00 00 00 07 00 00 00 01 02 04 00 00 00 08 00 00 00", 0},
      // p, then the key from p on and the record number.
      {"duplicate-byte", 6, true, kcDuplicateByte, {{a6, 7}, {b6, 8}},
       "00 01 02 03 00 00 00 07 00 00 00 02 04 00 00 00 08 00 00 00", 20},
      // s, then the key without its s trailing zeros.
      {"trailing-byte", 6, true, kcTrailingByte, {{a6, 7}, {b6, 8}},
       "03 01 02 03 07 00 00 00 03 01 02 04 08 00 00 00", 16},
      // The record ID of a non-unique key keeps its zeros.
      {"trailing-byte non-unique", 8, false, kcTrailingByte,
       {{PageHex("41 00 00 00 00 00 00 05"), 9}}, "03 41 00 00 00 05 09 00 00 00", 10},
      {"full", 6, true, kcFull, {{a6, 7}, {b6, 8}},
       "00 03 01 02 03 07 00 00 00 02 03 04 08 00 00 00", 16},
      {"full non-unique", 8, false, kcFull,
       {{PageHex("41 42 00 00 00 00 00 01"), 1}, {PageHex("41 42 43 00 00 00 00 02"), 2}},
       "00 02 41 42 00 00 00 01 01 00 00 00 02 01 43 00 00 00 02 02 00 00 00", 23},
      // With 4 or fewer bytes after the prefix, nothing is dropped.
      {"full non-unique short rest", 8, false, kcFull,
       {{PageHex("41 42 43 44 00 00 00 01"), 1}, {PageHex("41 42 43 44 00 00 00 02"), 2}},
       "00 00 41 42 43 44 00 00 00 01 01 00 00 00 07 00 02 02 00 00 00", 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPage page = MakePage(ptRootLeaf, c.k, c.unique, c.compression, c.entries);
    EXPECT_EQ(page.BytesUsed(), c.bytes_used);
    const Bytes expected = PageHex(c.body);
    EXPECT_EQ(StoredBody(page, expected.size() + 4), [&] {
      Bytes padded = expected;
      padded.resize(expected.size() + 4, 0);  // the rest of the page is zero
      return padded;
    }());
    Image image{};
    page.SaveToBuffer(image.data());
    EXPECT_EQ(image[0], ptRootLeaf);
    EXPECT_EQ(GetU16(image.data() + 1), c.entries.size());
    EXPECT_EQ(GetU16(image.data() + 11), c.bytes_used);
  }
}

TEST(IndexPageTest, InternalEntriesCarryChildAndCountUnlessCountsAreOff) {
  const Bytes key = PageHex("0A 0B");
  TPage counted = MakePage(ptInternal, 2, true, kcFull, {{key, 5, 300}});
  EXPECT_EQ(StoredBody(counted, 12), PageHex("0A 0B 05 00 00 00 2C 01 00 00 00 00"));
  TPage uncounted = MakePage(ptInternal, 2, true, kcFull, {{key, 5, 300}}, true);
  EXPECT_EQ(StoredBody(uncounted, 8), PageHex("0A 0B 05 00 00 00 00 00"));
}

TEST(IndexPageTest, HeaderFieldsAndFreePages) {
  TPage page = MakePage(ptLeaf, 4, true, kcNone, {{PageHex("01 02 03 04"), 9}});
  page.SetPrevPage(0x01020304);
  page.SetNextPage(0x0A0B0C0D);
  Image image{};
  page.SaveToBuffer(image.data());
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 13),
            PageHex("02 01 00 04 03 02 01 0D 0C 0B 0A 00 00"));
  EXPECT_FALSE(page.Modified());
  // A free page keeps its type and links but stores no entries.
  page.SetFree(true);
  page.SaveToBuffer(image.data());
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 17),
            PageHex("02 00 00 04 03 02 01 0D 0C 0B 0A 00 00 00 00 00 00"));
}

// Random leaves of every kind survive a save and a load.
TEST(IndexPageTest, EntriesSurviveSaveAndLoad) {
  std::mt19937 rng(7);
  for (std::uint8_t compression : {kcNone, kcDuplicateByte, kcTrailingByte, kcFull}) {
    for (std::uint16_t k : {5, 10, 68, 254, 300, 522}) {
      for (bool unique : {true, false}) {
        SCOPED_TRACE(std::to_string(compression) + " k=" + std::to_string(k) +
                     (unique ? " unique" : ""));
        std::vector<Entry> entries;
        Bytes key(k, 0);
        const std::uint32_t fit = static_cast<std::uint32_t>(kIndexPageBodySize / (k + 6));
        for (std::uint32_t i = 0; i < fit; ++i) {
          // Rising keys with shared prefixes, inner and trailing zeros.
          const std::size_t at = rng() % k;
          key[at] = static_cast<std::uint8_t>(key[at] + 1 + rng() % 3);
          for (std::size_t j = at + 1; j < k; ++j) key[j] = rng() % 3 == 0 ? 0 : rng() % 256;
          for (std::size_t j = k - rng() % k; j < k; ++j) key[j] = 0;
          entries.push_back({key, static_cast<std::uint32_t>(rng())});
        }
        TPage page = MakePage(ptLeaf, k, unique, compression, entries);
        Image image{};
        page.SaveToBuffer(image.data());
        TPage loaded;
        loaded.AssignDescriptor(1, TestDescriptor("ix", k, unique, compression));
        loaded.LoadFromBuffer(image.data(), false);
        ASSERT_EQ(loaded.EntryCount(), entries.size());
        EXPECT_EQ(loaded.BytesUsed(), page.BytesUsed());
        for (std::uint32_t i = 1; i <= loaded.EntryCount(); ++i) {
          EXPECT_EQ(std::memcmp(loaded.GetKey(i), entries[i - 1].key.data(), k), 0) << i;
          EXPECT_EQ(loaded.GetNumber(i), entries[i - 1].number);
        }
      }
    }
  }
}

// Keeping the compressed form up to date entry by entry, as insertions and
// removals do, stores the same bytes as computing it for the whole page.
TEST(IndexPageTest, CompressionKeptUpEntryByEntryMatchesAFullRecomputation) {
  std::mt19937 rng(11);
  for (std::uint8_t compression : {kcDuplicateByte, kcTrailingByte, kcFull}) {
    SCOPED_TRACE(int(compression));
    std::vector<Bytes> keys;
    for (int i = 0; i < 120; ++i) {
      Bytes key(12, 0);
      for (std::size_t j = 0; j < 8; ++j) key[j] = rng() % 4 == 0 ? 0 : 'A' + rng() % 3;
      key[11] = static_cast<std::uint8_t>(i);
      keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    TPage grown = MakePage(ptLeaf, 12, false, compression, {});
    std::vector<Bytes> held;
    for (int step = 0; step < 400; ++step) {
      const bool insert = held.empty() || (held.size() < keys.size() && rng() % 3 != 0);
      if (insert) {
        Bytes key;
        do key = keys[rng() % keys.size()];
        while (std::find(held.begin(), held.end(), key) != held.end());
        const auto at = std::lower_bound(held.begin(), held.end(), key);
        const auto pos = static_cast<std::uint32_t>(at - held.begin());
        held.insert(at, key);
        grown.SetNumber(grown.InsertEntry(key.data(), pos), 1);
      } else {
        const std::uint32_t pos = rng() % held.size();
        held.erase(held.begin() + pos);
        grown.RemoveEntry(pos + 1);
      }
      grown.UpdateCompression();
      std::vector<Entry> entries;
      for (const Bytes& key : held) entries.push_back({key, 1});
      TPage fresh = MakePage(ptLeaf, 12, false, compression, entries);
      ASSERT_EQ(grown.BytesUsed(), fresh.BytesUsed()) << "step " << step;
      for (std::uint32_t i = 1; i <= fresh.EntryCount(); ++i) {
        ASSERT_EQ(grown.GetPrefixLength(i), fresh.GetPrefixLength(i)) << "step " << step;
        ASSERT_EQ(grown.GetSuffixLength(i), fresh.GetSuffixLength(i)) << "step " << step;
      }
    }
  }
}

TEST(IndexPageTest, EntriesPerPage) {
  struct Case {
    std::uint8_t type;
    std::uint16_t k;
    std::uint8_t compression;
    bool no_counts;
    std::uint16_t max;
  } cases[] = {
      {ptInternal, 10, kcNone, false, 226},  // 4083 / 18
      {ptRootInternal, 10, kcFull, true, 291},
      {ptLeaf, 10, kcNone, false, 291},  // 4083 / 14
      {ptRootLeaf, 522, kcNone, false, 7},
      {ptInternal, 522, kcNone, false, 7},
      {ptLeaf, 10, kcFull, false, 0xFFFF},  // limited by bytes instead
  };
  for (const Case& c : cases) {
    TPage page = MakePage(c.type, c.k, true, c.compression, {}, c.no_counts);
    EXPECT_EQ(page.GetMaxKeys(), c.max) << int(c.type) << " " << c.k;
  }
}

// A page image made by hand: header, then body bytes.
Image DamagedImage(std::uint8_t type, std::uint16_t count, std::uint16_t bytes_used,
                   const Bytes& body) {
  Image image{};
  image[0] = type;
  PutU16(image.data() + 1, count);
  PutU16(image.data() + 11, bytes_used);
  std::copy(body.begin(), body.end(), image.begin() + kIndexPageHeaderSize);
  return image;
}

// A damaged header or entry is found when the page is loaded.
TEST(IndexPageTest, DamagedPagesAreIndexErrors) {
  struct Case {
    const char* name;
    std::uint16_t k;
    bool unique;
    std::uint8_t compression;
    Image image;
  } cases[] = {
      {"unknown page kind", 10, true, kcNone, DamagedImage(7, 1, 0, {})},
      {"leaf count beyond the page", 10, true, kcNone, DamagedImage(ptLeaf, 292, 0, {})},
      {"internal count beyond the page", 10, true, kcNone, DamagedImage(ptInternal, 227, 0, {})},
      {"count of 65535", 10, true, kcNone, DamagedImage(ptRootLeaf, 0xFFFF, 0, {})},
      {"bytes used beyond the page", 10, true, kcFull, DamagedImage(ptLeaf, 1, 4084, {})},
      {"compressed entries past the page", 10, true, kcDuplicateByte,
       DamagedImage(ptLeaf, 1000, 100, Bytes(4083, 10))},
      {"prefix longer than the key", 10, true, kcDuplicateByte,
       DamagedImage(ptLeaf, 2, 30, PageHex("00 01 01 01 01 01 01 01 01 01 01 01 00 00 00 0B"))},
      {"suffix longer than the key", 10, true, kcTrailingByte,
       DamagedImage(ptLeaf, 1, 15, PageHex("0B 01 00 00 00"))},
      {"suffix into the record ID", 8, false, kcFull,
       DamagedImage(ptLeaf, 1, 10, PageHex("00 05 01 00 00 00 01 00 00 00"))},
      {"bytes used short of the entries", 10, true, kcDuplicateByte,
       DamagedImage(ptLeaf, 2, 20, PageHex("00 01 01 01 01 01 01 01 01 01 01 01 00 00 00 "
                                           "09 02 01 00 00 00"))},
      {"bytes used past the last entry", 10, true, kcDuplicateByte,
       DamagedImage(ptLeaf, 2, 25, PageHex("00 01 01 01 01 01 01 01 01 01 01 01 00 00 00 "
                                           "09 02 01 00 00 00"))},
      {"more bytes used than the entries can take", 10, true, kcTrailingByte,
       DamagedImage(ptLeaf, 1, 16, PageHex("00 01 01 01 01 01 01 01 01 01 01 01 00 00 00"))},
      {"entries but no bytes used", 10, true, kcDuplicateByte,
       DamagedImage(ptLeaf, 1, 0, PageHex("00 01 01 01 01 01 01 01 01 01 01 01 00 00 00"))},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPage page;
    page.AssignDescriptor(1, TestDescriptor("ix", c.k, c.unique, c.compression));
    EXPECT_EQ(RaisedCode([&] {
                page.LoadFromBuffer(c.image.data(), false);
                page.GetKey(page.EntryCount());
              }),
              KURA_INDEXCORRUPT);
  }
}

// Whatever bytes a page holds, loading it and reading its entries either
// works or raises 8965; what reads saves and loads again to the same entries.
TEST(IndexPageTest, RandomPageBytesNeverCrash) {
  std::mt19937 rng(99);
  for (int round = 0; round < 1500; ++round) {
    const std::uint8_t compression = static_cast<std::uint8_t>(rng() % 4);
    const std::uint16_t k = static_cast<std::uint16_t>(4 + rng() % 40);
    const bool unique = rng() % 2 == 0;
    Image image{};
    for (std::uint8_t& b : image) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : 0);
    image[0] = static_cast<std::uint8_t>(rng() % 6);
    PutU16(image.data() + 1, static_cast<std::uint16_t>(rng() % 400));
    PutU16(image.data() + 11, static_cast<std::uint16_t>(rng() % 4200));
    TPage page;
    page.AssignDescriptor(1, TestDescriptor("ix", k, unique, compression));
    try {
      page.LoadFromBuffer(image.data(), false);
      if (page.PageType() == ptData) continue;
      for (std::uint32_t i = 1; i <= page.EntryCount(); ++i) page.GetNumber(i);
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, KURA_INDEXCORRUPT);
      continue;
    }
    Image saved{};
    page.SaveToBuffer(saved.data());
    TPage again;
    again.AssignDescriptor(1, TestDescriptor("ix", k, unique, compression));
    again.LoadFromBuffer(saved.data(), false);
    ASSERT_EQ(again.EntryCount(), page.EntryCount());
    for (std::uint32_t i = 1; i <= page.EntryCount(); ++i) {
      ASSERT_EQ(std::memcmp(again.GetKey(i), page.GetKey(i), k), 0);
      ASSERT_EQ(again.GetNumber(i), page.GetNumber(i));
    }
  }
}

TEST(IndexPageTest, DataPagesKeepTheirBody) {
  Image image{};
  image[0] = ptData;
  for (std::size_t i = 0; i < kIndexPageBodySize; ++i) {
    image[kIndexPageHeaderSize + i] = static_cast<std::uint8_t>(i * 7);
  }
  PutU32(image.data() + 7, 12);
  TPage page;
  page.AssignDescriptor(kTextIndexSlot, TestDescriptor("t", 68, false, kcFull));
  page.LoadFromBuffer(image.data(), false);
  EXPECT_EQ(page.NextPage(), 12u);
  EXPECT_EQ(page.GetDataBody()[100], static_cast<std::uint8_t>(700));
  Image saved{};
  page.SaveToBuffer(saved.data());
  EXPECT_EQ(saved, image);
  // Data pages are no tree pages: searching one is an index error.
  EXPECT_THROW(page.GetKey(1), EKuraEngineError);
}

// Searches over a leaf with the keys 10, 20, 30 (records 1, 2, 3) and an
// internal page with the same keys whose children hold 5, 7 and 2 keys.
class IndexPageSearchTest : public IndexFileTest {
 protected:
  void SetUp() override {
    IndexFileTest::SetUp();
    UseIndex(1, TestDescriptor("ix", 2, true));
    leaf_ = MakePage(ptLeaf, 2, true, kcNone, {{Key(10), 1}, {Key(20), 2}, {Key(30), 3}});
    internal_ =
        MakePage(ptInternal, 2, true, kcNone, {{Key(10), 1, 5}, {Key(20), 2, 7}, {Key(30), 3, 2}});
  }
  static Bytes Key(std::uint8_t n) { return {0, n}; }

  TPage leaf_;
  TPage internal_;
};

TEST_F(IndexPageSearchTest, PositionsOfTheBinarySearches) {
  struct Case {
    std::uint8_t key;
    std::uint32_t insert, key_pos, nearest_leaf, nearest_internal, lower;
    bool exact;
  } cases[] = {
      {5, 0, 1, 1, 1, 1, false},  {10, 1, 1, 1, 1, 1, true},  {15, 1, 1, 2, 1, 1, false},
      {30, 3, 3, 3, 3, 3, true},  {35, 3, 3, 3, 3, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key));
    const Bytes key = Key(c.key);
    EXPECT_EQ(leaf_.FindInsertPosition(*cursor_, key.data()), c.insert);
    EXPECT_EQ(leaf_.FindKeyPosition(*cursor_, key.data()), c.key_pos);
    std::uint32_t pos = 0;
    EXPECT_EQ(leaf_.FindExactKey(*cursor_, key.data(), pos), c.exact);
    EXPECT_EQ(pos, c.key_pos);
    EXPECT_FALSE(internal_.FindExactKey(*cursor_, key.data(), pos));  // only leaves answer
    std::uint32_t running = 0;
    leaf_.FindNearestCounting(*cursor_, key.data(), pos, running);
    EXPECT_EQ(pos, c.nearest_leaf);
    EXPECT_EQ(running, pos - 1);
    running = 0;
    internal_.FindNearestCounting(*cursor_, key.data(), pos, running);
    EXPECT_EQ(pos, c.nearest_internal);
    EXPECT_EQ(running, internal_.KeysBefore(pos));
    running = 0;
    EXPECT_EQ(internal_.FindLowerCounting(*cursor_, key.data(), pos, running), c.exact);
    EXPECT_EQ(pos, c.lower);
    // FindKeyCounting: nearest picks the next leaf entry, else the lower one.
    running = 0;
    EXPECT_EQ(leaf_.FindKeyCounting(*cursor_, key.data(), true, pos, running), c.exact);
    EXPECT_EQ(pos, c.nearest_leaf);
    running = 0;
    leaf_.FindKeyCounting(*cursor_, key.data(), false, pos, running);
    EXPECT_EQ(pos, c.lower);
  }
}

// Keys compare by their bytes, the first that differs deciding, whatever
// their length: the searches read them eight bytes at a time, then four,
// then one by one, and a difference in any of those parts finds its place.
TEST_F(IndexPageSearchTest, KeysOfEveryLengthAreOrderedByTheirFirstDifferingByte) {
  for (const std::uint16_t size : {4, 5, 8, 12, 13, 17}) {
    UseIndex(1, TestDescriptor("ix", size, true));
    for (std::uint16_t at = 0; at < size; ++at) {
      SCOPED_TRACE(::testing::Message() << "key size " << size << ", differing byte " << at);
      // Bytes after the differing one are highest in the lowest key: only
      // the first difference may count.
      const auto key = [&](std::uint8_t value, std::uint8_t after) {
        Bytes bytes(size, 0x40);
        bytes[at] = value;
        for (std::size_t i = at + 1u; i < size; ++i) bytes[i] = after;
        return bytes;
      };
      const TPage leaf = MakePage(ptLeaf, size, true, kcNone,
                                  {{key(0x10, 0xFF), 1}, {key(0x20, 0x00), 2}, {key(0x30, 0x00), 3}});
      std::uint32_t pos = 0;
      EXPECT_TRUE(leaf.FindExactKey(*cursor_, key(0x20, 0x00).data(), pos));
      EXPECT_EQ(pos, 2u);
      EXPECT_EQ(leaf.FindInsertPosition(*cursor_, key(0x18, 0xFF).data()), 1u);
      EXPECT_EQ(leaf.FindInsertPosition(*cursor_, key(0x20, 0x01).data()), 2u);
      EXPECT_EQ(leaf.FindInsertPosition(*cursor_, key(0x0F, 0xFF).data()), 0u);
      EXPECT_EQ(leaf.FindInsertPosition(*cursor_, key(0x31, 0x00).data()), 3u);
    }
  }
}

TEST_F(IndexPageSearchTest, CountsBeforeAnEntry) {
  EXPECT_EQ(internal_.KeysBefore(1), 0u);
  EXPECT_EQ(internal_.KeysBefore(3), 12u);
  EXPECT_EQ(internal_.GetKeyTotal(), 14u);
  EXPECT_EQ(leaf_.KeysBefore(3), 2u);
  std::uint32_t running = 9;
  EXPECT_EQ(internal_.FirstPosition(running), 1u);
  EXPECT_EQ(running, 1u);
  running = 1;
  EXPECT_EQ(internal_.LastPosition(running), 3u);
  EXPECT_EQ(running, 13u);
}

TEST_F(IndexPageSearchTest, EmptyPagesAreIndexErrorsForTheExactSearches) {
  TPage empty = MakePage(ptLeaf, 2, true, kcNone, {});
  const Bytes key = Key(1);
  std::uint32_t pos = 0;
  std::uint32_t running = 0;
  EXPECT_THROW(empty.FindInsertPosition(*cursor_, key.data()), EKuraEngineError);
  EXPECT_THROW(empty.FindKeyCounting(*cursor_, key.data(), true, pos, running), EKuraEngineError);
  EXPECT_FALSE(empty.FindNearestCounting(*cursor_, key.data(), pos, running));
  EXPECT_EQ(pos, 1u);
  EXPECT_FALSE(empty.ScanForKey(*cursor_, key.data(), key.data(), false, pos, running));
  EXPECT_EQ(running, 0u);
}

TEST_F(IndexPageSearchTest, ScanWalksUpToTheKeyOrTheLimit) {
  struct Case {
    const char* name;
    bool leaf;
    std::uint8_t key, limit;
    bool keep_above;
    bool found;
    std::uint32_t pos, running;
  } cases[] = {
      {"leaf equal", true, 20, 99, false, true, 2, 1},
      {"leaf between steps back", true, 15, 99, false, false, 1, 0},
      {"leaf between kept above", true, 15, 99, true, false, 2, 1},
      {"leaf past the last", true, 35, 99, false, false, 3, 2},
      {"leaf stopped by the limit", true, 35, 25, false, false, 2, 1},
      {"internal equal", false, 20, 99, false, false, 2, 5},
      {"internal between", false, 25, 99, false, false, 2, 5},
      {"internal below all", false, 5, 99, false, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes key = Key(c.key);
    const Bytes limit = Key(c.limit);
    std::uint32_t pos = 0;
    std::uint32_t running = 0;
    TPage& page = c.leaf ? leaf_ : internal_;
    EXPECT_EQ(page.ScanForKey(*cursor_, key.data(), limit.data(), c.keep_above, pos, running),
              c.found);
    EXPECT_EQ(pos, c.pos);
    EXPECT_EQ(running, c.running);
  }
}

TEST_F(IndexPageSearchTest, ConsecutiveRecordNumbers) {
  TPage page = MakePage(ptLeaf, 2, true, kcNone,
                        {{Key(1), 7}, {Key(2), 8}, {Key(3), 9}, {Key(4), 20}, {Key(5), 21}});
  EXPECT_EQ(page.CountConsecutiveRecords(10, 1, 1), 3u);
  EXPECT_EQ(page.CountConsecutiveRecords(2, 1, 1), 2u);
  EXPECT_EQ(page.CountConsecutiveRecords(10, -1, 3), 3u);
  EXPECT_EQ(page.CountConsecutiveRecords(10, 1, 5), 1u);
  EXPECT_EQ(page.CountConsecutiveRecords(10, -1, 4), 1u);
}

TEST_F(IndexPageSearchTest, RecordNumbersUpToAKey) {
  TRecordsBitmap bitmap;
  bitmap.SetSize(10);
  bitmap.ClearAll();
  const Bytes stop = Key(25);
  EXPECT_FALSE(leaf_.CollectRecordNumbers(*cursor_, stop.data(), 1, bitmap));
  EXPECT_EQ(bitmap.CountBits(), 2);
  EXPECT_TRUE(bitmap.GetBit(1) && bitmap.GetBit(2));
  bitmap.ClearAll();
  const Bytes beyond = Key(99);
  EXPECT_TRUE(leaf_.CollectRecordNumbers(*cursor_, beyond.data(), 2, bitmap));
  EXPECT_EQ(bitmap.CountBits(), 2);
  EXPECT_TRUE(bitmap.GetBit(2) && bitmap.GetBit(3));
}


// A compressed leaf is searched in its stored form and decoded only as far
// as it is used. Whatever part of it is decoded, every search gives what it
// gives on the whole decoded page, and edits store the same bytes.
class PackedLeafTest : public IndexFileTest {
 protected:
  // Runs `check` for every compression, uniqueness, key size of `sizes` and
  // direction, with that leaf's index in use and its sorted keys.
  template <class Check>
  void ForEachLeafKind(std::initializer_list<std::uint16_t> sizes, std::mt19937& rng,
                       Check check) {
    for (std::uint8_t compression : {kcDuplicateByte, kcTrailingByte, kcFull}) {
      for (bool unique : {true, false}) {
        for (std::uint16_t k : sizes) {
          for (bool descending : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "compression " << int(compression) << " unique "
                                              << unique << " k " << k << " descending "
                                              << descending);
            const TIndexDescriptor d = TestDescriptor(
                "ix", k, unique, compression, {.NoCounts = false, .Descending = descending});
            UseIndex(1, d);
            check(d, k, LeafKeys(k, descending, rng));
          }
        }
      }
    }
  }

  // A page of the index `d` loaded from a copy of `image`.
  static TPage Loaded(const TIndexDescriptor& d, const Image& image) {
    TPage page;
    page.AssignDescriptor(1, d);
    page.LoadFromBuffer(Image(image).data(), false);
    return page;
  }

  // Makes `page` a leaf of as many of the sorted `keys` as it holds, entry
  // i with the record number i * step; returns those keys.
  static std::vector<Bytes> FillLeaf(TPage& page, const std::vector<Bytes>& keys,
                                     std::uint32_t step) {
    page.SetPageType(ptLeaf);
    std::vector<Bytes> kept;
    for (const Bytes& key : keys) {
      const std::uint32_t pos = page.InsertEntry(key.data(), page.EntryCount());
      page.SetNumber(pos, pos * step);
      page.UpdateCompression();
      if (page.IsOverfull()) {
        page.RemoveEntry(pos);
        page.UpdateCompression();
        break;
      }
      kept.push_back(key);
    }
    return kept;
  }

  // Sorted distinct keys with long shared prefixes, runs of zeros at the
  // end and before the record ID, and a byte of 254 shared ones for the
  // largest keys.
  static std::vector<Bytes> LeafKeys(std::uint16_t k, bool descending, std::mt19937& rng) {
    std::vector<Bytes> keys;
    for (int i = 0; i < 400; ++i) {
      Bytes key(k, 0);
      const std::size_t shared = k > 260 ? 256 : k / 2;
      for (std::size_t j = 0; j < k; ++j) {
        if (j < shared) {
          key[j] = static_cast<std::uint8_t>(j % 3);
        } else if (rng() % 3 != 0) {
          key[j] = static_cast<std::uint8_t>(rng() % 3);
        }
      }
      keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (descending) std::reverse(keys.begin(), keys.end());
    return keys;
  }

  // Probes: some 25 keys of the page (the first and last among them), keys
  // just beside each, and keys below and above all.
  static std::vector<Bytes> Probes(const std::vector<Bytes>& keys, std::uint16_t k) {
    std::vector<Bytes> probes = {Bytes(k, 0), Bytes(k, 0xFF)};
    std::vector<Bytes> sample;
    for (std::size_t i = 0; i < keys.size(); i += std::max<std::size_t>(keys.size() / 25, 1)) {
      sample.push_back(keys[i]);
    }
    sample.push_back(keys.back());
    for (const Bytes& key : sample) {
      probes.push_back(key);
      for (std::size_t j : {std::size_t{k} - 1, std::size_t{k} / 2, std::size_t{0}}) {
        Bytes up = key;
        up[j] = static_cast<std::uint8_t>(up[j] + 1);
        probes.push_back(up);
        Bytes down = key;
        down[j] = static_cast<std::uint8_t>(down[j] - 1);
        probes.push_back(down);
      }
    }
    return probes;
  }

  struct Found {
    std::uint32_t insert, exact_pos, nearest_pos, lower_pos, counting_pos, running;
    bool exact, nearest, lower;
    bool operator==(const Found&) const = default;
  };

  Found Search(const TPage& page, const Bytes& key) {
    Found f{};
    f.insert = page.FindInsertPosition(*cursor_, key.data());
    f.exact = page.FindExactKey(*cursor_, key.data(), f.exact_pos);
    f.nearest = page.FindNearestCounting(*cursor_, key.data(), f.nearest_pos, f.running);
    f.lower = page.FindLowerCounting(*cursor_, key.data(), f.lower_pos, f.running);
    page.FindKeyCounting(*cursor_, key.data(), false, f.counting_pos, f.running);
    return f;
  }
};

TEST_F(PackedLeafTest, SearchesAndEditsMatchTheDecodedPage) {
  std::mt19937 rng(2024);
  ForEachLeafKind({5, 12, 40, kMaxIndexKeyLength}, rng,
                  [&](const TIndexDescriptor& d, std::uint16_t k, const std::vector<Bytes>& all) {
    // As many keys as the page holds.
    TPage full;
    full.AssignDescriptor(1, d);
    const std::vector<Bytes> keys = FillLeaf(full, all, 7);
    ASSERT_GE(keys.size(), 2u);
    Image image{};
    full.SaveToBuffer(image.data());
    const auto load = [&](std::uint32_t decoded) {
      TPage page;
      page.AssignDescriptor(1, d);
      page.LoadFromBuffer(Image(image).data(), false);
      if (decoded > 0) page.GetKey(decoded);
      return page;
    };
    const std::uint32_t n = static_cast<std::uint32_t>(keys.size());
    TPage decoded = load(n);
    const std::vector<Bytes> probes = Probes(keys, k);
    for (std::uint32_t part : {0u, 1u, n / 2, n - 1}) {
      TPage packed = load(part);
      for (const Bytes& probe : probes) {
        ASSERT_EQ(Search(packed, probe), Search(decoded, probe)) << "decoded " << part;
      }
      // Keys in an order of their own: the page is decoded first.
      cursor_->SetTellsByteOrder(false);
      TPage custom = load(part);
      for (const Bytes& probe : probes) {
        ASSERT_EQ(Search(custom, probe), Search(decoded, probe)) << "decoded " << part;
      }
      cursor_->SetTellsByteOrder(true);
      // Edits at a few places store what they store on the decoded page.
      for (std::uint32_t at : {1u, part + 1, n / 2, n}) {
        if (at < 1 || at > n) continue;
        TPage edited = load(part);
        TPage reference = load(n);
        for (TPage* page : {&edited, &reference}) {
          page->SetNumber(at, 99);
          page->RemoveEntry(at);
          page->UpdateCompression();
          const std::uint32_t pos = page->InsertEntry(keys[at - 1].data(), at - 1);
          page->SetNumber(pos, 98);
          page->UpdateCompression();
        }
        EXPECT_EQ(edited.BytesUsed(), reference.BytesUsed()) << "at " << at;
        Image a{};
        Image b{};
        edited.SaveToBuffer(a.data());
        reference.SaveToBuffer(b.data());
        EXPECT_EQ(a, b) << "decoded " << part << " edited at " << at;
      }
      // Unchanged, the page stores as it was read.
      TPage moved = load(part);
      moved.SetNextPage(77);
      Image again{};
      moved.SaveToBuffer(again.data());
      Image expected = image;
      PutU32(expected.data() + 7, 77);
      EXPECT_EQ(again, expected) << "decoded " << part;
    }
  });
}

// A key searched for on a compressed leaf and inserted right after is
// spliced into the stored entries; the page then stores, searches and splits
// as the decoded page given the same key does.
TEST_F(PackedLeafTest, SearchedKeyInsertedInStoredFormMatchesTheDecodedPage) {
  std::mt19937 rng(77);
  ForEachLeafKind({5, 12, 40}, rng,
                  [&](const TIndexDescriptor& d, std::uint16_t k, const std::vector<Bytes>& all) {
    // Every other key on the page; the others are inserted.
    TPage page;
    page.AssignDescriptor(1, d);
    page.SetPageType(ptLeaf);
    std::vector<Bytes> kept;
    std::vector<Bytes> added;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (i % 2 == 1 && i + 1 < all.size()) {
        added.push_back(all[i]);
        continue;
      }
      const std::uint32_t pos = page.InsertEntry(all[i].data(), page.EntryCount());
      page.SetNumber(pos, pos);
      page.UpdateCompression();
      if (page.IsOverfull()) {
        page.RemoveEntry(pos);
        page.UpdateCompression();
        break;
      }
      kept.push_back(all[i]);
    }
    // Keys below and above all of them, and the empty key, too.
    added.push_back(Bytes(k, 0));
    added.push_back(Bytes(k, 0xFF));
    Image image{};
    page.SaveToBuffer(image.data());
    const auto load = [&](bool decoded) {
      TPage loaded;
      loaded.AssignDescriptor(1, d);
      loaded.LoadFromBuffer(Image(image).data(), false);
      if (decoded) loaded.GetKey(loaded.EntryCount());
      return loaded;
    };
    TPage packed = load(false);
    TPage reference = load(true);
    std::uint32_t number = 1000;
    for (const Bytes& key : added) {
      bool overfull = false;
      for (TPage* p : {&packed, &reference}) {
        std::uint32_t at = 0;
        if (p->FindExactKey(*cursor_, key.data(), at)) continue;
        const std::uint32_t pos =
            p->InsertEntry(key.data(), p->FindInsertPosition(*cursor_, key.data()));
        p->SetNumber(pos, number);
        p->UpdateCompression();
        overfull = p->IsOverfull();
      }
      ++number;
      ASSERT_EQ(packed.EntryCount(), reference.EntryCount());
      ASSERT_EQ(packed.BytesUsed(), reference.BytesUsed());
      if (overfull) break;
    }
    for (const Bytes& probe : Probes(kept, k)) {
      ASSERT_EQ(Search(packed, probe), Search(reference, probe));
    }
    // A page the last key overfilled splits first.
    ASSERT_EQ(packed.IsOverfull(), reference.IsOverfull());
    if (packed.IsOverfull()) {
      TPage halves[2];
      TPage* pages[2] = {&packed, &reference};
      for (int i = 0; i < 2; ++i) {
        halves[i].AssignDescriptor(1, d);
        pages[i]->Split(*cursor_, halves[i]);
      }
      Image c{};
      Image e{};
      halves[0].SaveToBuffer(c.data());
      halves[1].SaveToBuffer(e.data());
      EXPECT_EQ(c, e);
    }
    Image a{};
    Image b{};
    packed.SaveToBuffer(a.data());
    reference.SaveToBuffer(b.data());
    EXPECT_EQ(a, b);
  });
}

// A damaged entry or a wrong bytes used of a compressed leaf is found when
// the page is read, whatever a later search would reach: a damaged length
// misreads every entry after it, so a search stopping before the damage
// could otherwise miss a key without an error.
TEST_F(PackedLeafTest, DamagedEntriesAreFoundWhenThePageIsRead) {
  std::mt19937 rng(5);
  const std::uint16_t k = 12;
  const TIndexDescriptor d = TestDescriptor("ix", k, false, kcDuplicateByte);
  UseIndex(1, d);
  TPage full;
  full.AssignDescriptor(1, d);
  const std::vector<Bytes> keys = FillLeaf(full, LeafKeys(k, false, rng), 1);
  const std::uint32_t n = static_cast<std::uint32_t>(keys.size());
  ASSERT_GE(n, 20u);
  Image sound{};
  full.SaveToBuffer(sound.data());
  ASSERT_NO_THROW(Loaded(d, sound));
  // Where the stored form of entry `middle` starts: each entry takes its
  // prefix length byte, the key bytes after the prefix and the record number.
  const std::uint32_t middle = n / 2;
  std::size_t at = kIndexPageHeaderSize;
  for (std::uint32_t i = 1; i < middle; ++i) at += 1 + k - (i == 1 ? 0 : sound[at]) + 4;
  struct Case {
    const char* name;
    std::function<void(Image&)> damage;
  } cases[] = {
      {"prefix longer than the key", [&](Image& i) { i[at] = k + 1; }},
      {"prefix that runs the entries past bytes used", [&](Image& i) { i[at] = 0; }},
      {"bytes used one more", [&](Image& i) { PutU16(i.data() + 11, GetU16(i.data() + 11) + 1); }},
      {"bytes used one less", [&](Image& i) { PutU16(i.data() + 11, GetU16(i.data() + 11) - 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = sound;
    c.damage(image);
    EXPECT_EQ(RaisedCode([&] { Loaded(d, image); }), KURA_INDEXCORRUPT);
  }
}

// Whatever bytes the entries of a compressed leaf hold, searching it and
// inserting the searched key either works or raises 8965, and what it then
// writes loads again.
TEST_F(PackedLeafTest, SearchesOverRandomStoredEntriesNeverCrash) {
  std::mt19937 rng(31);
  for (int round = 0; round < 600; ++round) {
    const std::uint8_t compression = static_cast<std::uint8_t>(1 + rng() % 3);
    const std::uint16_t k = static_cast<std::uint16_t>(4 + rng() % 20);
    const bool unique = rng() % 2 == 0;
    const TIndexDescriptor d = TestDescriptor("ix", k, unique, compression);
    UseIndex(1, d);
    Image image{};
    for (std::size_t i = kIndexPageHeaderSize; i < image.size(); ++i) {
      image[i] = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() % (k + 2) : 0);
    }
    image[0] = ptLeaf;
    const std::uint16_t count = static_cast<std::uint16_t>(1 + rng() % 200);
    PutU16(image.data() + 1, count);
    PutU16(image.data() + 11, static_cast<std::uint16_t>(count * (6 + rng() % k)));
    Bytes key(k);
    for (std::uint8_t& b : key) b = static_cast<std::uint8_t>(rng() % 3);
    TPage page;
    page.AssignDescriptor(1, d);
    try {
      page.LoadFromBuffer(Image(image).data(), false);
      std::uint32_t pos = 0;
      if (!page.FindExactKey(*cursor_, key.data(), pos)) {
        pos = page.InsertEntry(key.data(), page.FindInsertPosition(*cursor_, key.data()));
        page.SetNumber(pos, 5);
        page.UpdateCompression();
      }
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, KURA_INDEXCORRUPT);
      continue;
    }
    if (page.IsOverfull()) continue;
    Image saved{};
    try {
      page.SaveToBuffer(saved.data());
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, KURA_INDEXCORRUPT);
      continue;
    }
    TPage again;
    again.AssignDescriptor(1, d);
    again.LoadFromBuffer(saved.data(), false);
    EXPECT_EQ(again.EntryCount(), page.EntryCount());
    EXPECT_EQ(again.BytesUsed(), page.BytesUsed());
  }
}

// A page that is not a compressed leaf is searched, read and edited in its
// stored form. Every search, read and edit of the loaded page, up to a full
// page splitting, gives what it gives on the same page built in memory.
class StoredPageTest : public PackedLeafTest {
 protected:
  struct Shape {
    const char* name;
    std::uint8_t type;
    bool unique;
    bool no_counts;
  };

  // As many sorted keys as the page holds: the all-zero key of empty fields
  // first, then values with runs of equal ones (told apart by the record ID
  // of a non-unique key, or by their last byte).
  static std::vector<Bytes> PageKeys(std::uint16_t k, std::uint32_t count, bool descending) {
    std::vector<Bytes> keys;
    for (std::uint32_t i = 0; i < count; ++i) {
      Bytes key(k, 0);
      if (i > 0) {
        const std::uint32_t value = i / 3 + 1;
        key[0] = static_cast<std::uint8_t>(value >> 8);
        key[1] = static_cast<std::uint8_t>(value);
        key[k - 1] = static_cast<std::uint8_t>(i % 3);
      }
      keys.push_back(key);
    }
    if (descending) std::reverse(keys.begin(), keys.end());
    return keys;
  }

  static void Fill(TPage& page, const std::vector<Bytes>& keys) {
    for (const Bytes& key : keys) {
      const std::uint32_t pos = page.InsertEntry(key.data(), page.EntryCount());
      page.SetNumber(pos, pos * 7);
      page.SetCount(pos, pos + 100);
    }
    page.UpdateCompression();
  }

  static Image Saved(TPage& page) {
    Image image{};
    page.SaveToBuffer(image.data());
    return image;
  }
};

TEST_F(StoredPageTest, SearchesReadsAndEditsMatchThePageBuiltInMemory) {
  const std::uint16_t k = 12;
  const Shape shapes[] = {
      {"unique leaf", ptLeaf, true, false},
      {"non-unique leaf", ptLeaf, false, false},
      {"root leaf", ptRootLeaf, true, false},
      {"internal page with counts", ptInternal, true, false},
      {"internal page without counts", ptInternal, false, true},
      {"root internal page", ptRootInternal, true, false},
  };
  for (const Shape& shape : shapes) {
    for (bool descending : {false, true}) {
      for (bool byte_order : {true, false}) {
        SCOPED_TRACE(::testing::Message() << shape.name << " descending " << descending
                                          << " byte order " << byte_order);
        const TIndexDescriptor d = TestDescriptor(
            "ix", k, shape.unique, kcNone, {.NoCounts = shape.no_counts, .Descending = descending});
        UseIndex(1, d);
        cursor_->SetTellsByteOrder(byte_order);
        TPage built;
        built.AssignDescriptor(1, d);
        built.SetPageType(shape.type);
        const std::vector<Bytes> keys = PageKeys(k, built.GetMaxKeys(), descending);
        Fill(built, keys);
        ASSERT_FALSE(built.IsOverfull());
        const Image image = Saved(built);
        const auto load = [&] { return Loaded(d, image); };
        TPage stored = load();
        const std::uint32_t n = stored.EntryCount();
        ASSERT_EQ(n, keys.size());
        EXPECT_EQ(stored.GetKeyTotal(), built.GetKeyTotal());
        for (std::uint32_t pos = 1; pos <= n; ++pos) {
          ASSERT_EQ(Bytes(stored.GetKey(pos), stored.GetKey(pos) + k), keys[pos - 1]);
          ASSERT_EQ(stored.GetNumber(pos), built.GetNumber(pos)) << pos;
          ASSERT_EQ(stored.GetCount(pos), built.GetCount(pos)) << pos;
          ASSERT_EQ(stored.KeysBefore(pos), built.KeysBefore(pos)) << pos;
          ASSERT_EQ(stored.GetPrefixLength(pos), built.GetPrefixLength(pos)) << pos;
        }
        for (const Bytes& probe : Probes(keys, k)) {
          ASSERT_EQ(Search(stored, probe), Search(built, probe));
          std::uint32_t pos_a = 0;
          std::uint32_t pos_b = 0;
          std::uint32_t running_a = 0;
          std::uint32_t running_b = 0;
          const Bytes& limit = keys.back();
          ASSERT_EQ(stored.ScanForKey(*cursor_, probe.data(), limit.data(), true, pos_a,
                                      running_a),
                    built.ScanForKey(*cursor_, probe.data(), limit.data(), true, pos_b,
                                     running_b));
          ASSERT_EQ(pos_a, pos_b);
          ASSERT_EQ(running_a, running_b);
        }
        // Unchanged, it stores as it was read.
        EXPECT_EQ(Saved(stored), image);

        // Edits at the first slot, the middle and the last slot.
        for (std::uint32_t at : {1u, n / 2, n}) {
          TPage edited = load();
          TPage reference;
          reference.Assign(built);
          for (TPage* page : {&edited, &reference}) {
            page->SetNumber(at, 99);
            page->SetCount(at, 5);
            page->SetKey(at, keys[at - 1].data());
            page->RemoveEntry(at);
            const std::uint32_t pos = page->InsertEntry(keys[at - 1].data(), at - 1);
            page->SetNumber(pos, 98);
            page->SetCount(pos, 6);
            page->UpdateCompression();
          }
          EXPECT_EQ(Saved(edited), Saved(reference)) << "edited at " << at;
        }

        // One more key overfills the page, which splits as the page built in
        // memory does.
        TPage grown = load();
        TPage reference;
        reference.Assign(built);
        TPage halves[2];
        TPage* pages[2] = {&grown, &reference};
        for (int i = 0; i < 2; ++i) {
          TPage& page = *pages[i];
          const std::uint32_t pos = page.InsertEntry(keys[n / 2].data(), n / 2);
          page.SetNumber(pos, 77);
          page.SetCount(pos, 3);
          page.UpdateCompression();
          ASSERT_TRUE(page.IsOverfull());
          halves[i].AssignDescriptor(1, d);
          page.Split(*cursor_, halves[i]);
          EXPECT_FALSE(page.IsOverfull());
        }
        EXPECT_EQ(Saved(grown), Saved(reference));
        EXPECT_EQ(Saved(halves[0]), Saved(halves[1]));
      }
    }
  }
  cursor_->SetTellsByteOrder(true);
}

// A cursor that tells its keys are in byte order has them compared by the
// page itself, eight bytes at a time: the searches find what the cursor's own
// comparison finds, with bytes above 127 and differences in the first eight
// bytes, at the eighth and ninth, and in the last.
TEST_F(StoredPageTest, ByteOrderComparesAsTheCursorDoes) {
  const std::uint16_t k = 11;
  std::vector<Bytes> keys;
  for (std::size_t at : {std::size_t{0}, std::size_t{3}, std::size_t{7}, std::size_t{8},
                         std::size_t{10}}) {
    for (std::uint8_t b : {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}) {
      Bytes key(k, 0x80);
      key[at] = b;
      keys.push_back(key);
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  for (bool descending : {false, true}) {
    SCOPED_TRACE(::testing::Message() << "descending " << descending);
    const TIndexDescriptor d =
        TestDescriptor("ix", k, true, kcNone, {.NoCounts = false, .Descending = descending});
    UseIndex(1, d);
    std::vector<Bytes> ordered = keys;
    if (descending) std::reverse(ordered.begin(), ordered.end());
    for (std::uint8_t type : {ptLeaf, ptInternal}) {
      TPage built;
      built.AssignDescriptor(1, d);
      built.SetPageType(type);
      Fill(built, ordered);
      const TPage stored = Loaded(d, Saved(built));
      for (const Bytes& probe : Probes(ordered, k)) {
        cursor_->SetTellsByteOrder(true);
        const Found by_page = Search(stored, probe);
        cursor_->SetTellsByteOrder(false);
        ASSERT_EQ(by_page, Search(stored, probe)) << "type " << int(type);
      }
    }
  }
  cursor_->SetTellsByteOrder(true);
}

}  // namespace
}  // namespace kura
