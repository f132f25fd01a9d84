#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <random>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/testing/index_file_fixture.h"
#include "engine/storage/testing/index_tree_check.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::CheckTree;
using testing::IndexFileTest;
using testing::NumberKey;
using testing::TestDescriptor;
using testing::TTestIndexFlags;
using testing::TLeafEntry;
using testing::TTreeShape;
using Key = std::vector<std::uint8_t>;

// Keys in the order of the test cursor: unsigned bytes, reversed for a
// descending index.
struct KeyOrder {
  bool descending = false;
  bool operator()(const Key& a, const Key& b) const {
    return descending ? std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end())
                      : std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  }
};
using Model = std::map<Key, std::uint32_t, KeyOrder>;

struct TreeCase {
  const char* name;
  int slot;
  std::uint16_t key_size;
  bool unique;
  std::uint8_t compression;
  bool no_counts;
  bool descending;
  int ops;  // per batch
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class BTreeModelTest : public IndexFileTest, public ::testing::WithParamInterface<TreeCase> {
 protected:
  void SetUp() override {
    IndexFileTest::SetUp();
    const TreeCase& c = GetParam();
    if (c.slot == kRecordIdIndexSlot || c.slot == kTextIndexSlot) {
      cursor_->SetSlot(static_cast<std::uint8_t>(c.slot));
    } else {
      UseIndex(c.slot, TestDescriptor("ix", c.key_size, c.unique, c.compression,
                                      {.NoCounts = c.no_counts, .Descending = c.descending}));
    }
    cursor_->SetPhysicalRecordCount(kRecords);
    model_ = Model(KeyOrder{c.descending});
  }

  // Text-like keys over a small alphabet (long shared prefixes, inner and
  // trailing zeros); a non-unique key ends with a fresh record ID.
  Key MakeKey() {
    const TreeCase& c = GetParam();
    static constexpr std::uint8_t kAlphabet[] = {0x00, 0x01, 'A', 0x80, 0xFF};
    const std::size_t body = c.unique ? c.key_size : c.key_size - 4u;
    for (;;) {
      Key key(c.key_size, 0);
      const std::size_t length = rng_() % (body + 1);
      for (std::size_t i = 0; i < length; ++i) key[i] = kAlphabet[rng_() % 5];
      if (!c.unique) {
        const std::uint32_t id = next_id_++;
        for (int i = 0; i < 4; ++i) key[body + i] = static_cast<std::uint8_t>(id >> (8 * (3 - i)));
      }
      if (!model_.contains(key)) return key;
    }
  }

  void InsertOne() {
    const Key key = MakeKey();
    const std::uint32_t record = rng_() % kRecords + 1;
    cursor_->InsertKey(key.data(), record);
    model_[key] = record;
  }

  void RemoveOne() {
    auto it = model_.begin();
    std::advance(it, static_cast<long>(rng_() % model_.size()));
    cursor_->RemoveKey(it->first.data());
    model_.erase(it);
  }

  // The tree holds exactly the model, is sound, and answers the probes.
  TTreeShape ExpectTreeMatches() {
    TTreeShape shape = CheckTree(*cursor_);
    std::vector<TLeafEntry> expected;
    for (const auto& [key, record] : model_) expected.push_back({key, record});
    EXPECT_EQ(shape.Entries.size(), expected.size());
    const auto mismatch = std::mismatch(shape.Entries.begin(), shape.Entries.end(),
                                        expected.begin(), expected.end());
    EXPECT_TRUE(mismatch.first == shape.Entries.end())
        << "first difference at entry " << (mismatch.first - shape.Entries.begin());
    const int slot = GetParam().slot;
    const std::uint32_t root = file_->GetRootPageNumber(slot);
    EXPECT_EQ(root == 0, model_.empty());
    if (root == 0) return shape;
    EXPECT_TRUE(cursor_->VerifyIndexSubtree(root, nullptr));
    if (!GetParam().no_counts && slot != kTextIndexSlot) {
      TPage* page = nullptr;
      EXPECT_TRUE(file_->GetPage(*cursor_, root, false, page));
      EXPECT_EQ(page->GetKeyTotal(), model_.size());
      file_->ReleasePage(page);
    }
    for (int i = 0; i < 20; ++i) {
      auto it = model_.begin();
      std::advance(it, static_cast<long>(rng_() % model_.size()));
      EXPECT_TRUE(cursor_->FindExactKey(it->first.data()));
      EXPECT_TRUE(cursor_->KeyPointsToRecord(it->first.data(), it->second));
      EXPECT_FALSE(cursor_->KeyPointsToRecord(it->first.data(), it->second + 1));
    }
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(cursor_->FindExactKey(MakeKey().data()));
    return shape;
  }

  static constexpr std::uint32_t kRecords = 50000;
  std::mt19937 rng_{20240611};
  std::uint32_t next_id_ = 1;
  Model model_;
};

TEST_P(BTreeModelTest, RandomInsertsAndDeletesKeepTheTreeSound) {
  const TreeCase& c = GetParam();
  for (int batch = 0; batch < 4; ++batch) {
    for (int op = 0; op < c.ops; ++op) {
      if (model_.empty() || rng_() % 10 < 6) {
        InsertOne();
      } else {
        RemoveOne();
      }
    }
    ExpectTreeMatches();
    if (HasFailure()) return;
    file_->FlushPages(false);
    file_->WriteHeader(false);
  }

  // A reopened file reads the same tree.
  const TTreeShape before = ExpectTreeMatches();
  Reopen();
  EXPECT_EQ(CheckTree(*cursor_), before);

  // Emptied, the index has no root; refilled, it takes its freed pages back
  // before the file grows.
  while (!model_.empty()) RemoveOne();
  ExpectTreeMatches();
  EXPECT_EQ(file_->GetRootPageNumber(c.slot), 0u);
  const std::uint32_t next_page = file_->GetNextPageNumber(c.slot);
  for (int i = 0; i < c.ops / 4; ++i) InsertOne();
  ExpectTreeMatches();
  EXPECT_EQ(file_->GetNextPageNumber(c.slot), next_page);
}

INSTANTIATE_TEST_SUITE_P(
    KeyKinds, BTreeModelTest,
    ::testing::Values(TreeCase{"Unique10", 1, 10, true, kcNone, false, false, 1500},
                      TreeCase{"Duplicates10", 1, 10, false, kcDuplicateByte, false, false, 1500},
                      TreeCase{"Trailing12", 1, 12, false, kcTrailingByte, false, false, 1500},
                      TreeCase{"Full20", 1, 20, false, kcFull, false, false, 1500},
                      TreeCase{"TrailingUnique40Descending", 1, 40, true, kcTrailingByte, false,
                               true, 1200},
                      TreeCase{"DuplicatesNoCounts16", 1, 16, false, kcDuplicateByte, true, false,
                               1200},
                      TreeCase{"Largest522", 1, 522, false, kcFull, false, false, 600},
                      TreeCase{"LargestUnique522", 1, 522, true, kcNone, false, false, 600},
                      // 522 bytes of key fields and the record ID.
                      TreeCase{"LargestDuplicates526", 1, 526, false, kcFull, false, false, 600},
                      TreeCase{"LargestPlain526", 1, 526, false, kcNone, false, false, 600},
                      TreeCase{"RecordIds", kRecordIdIndexSlot, 5, false, kcNone, false, false,
                               1500},
                      TreeCase{"TextWords", kTextIndexSlot, 68, false, kcFull, true, false, 1000}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

// Fixed shapes.
class BTreeShapeTest : public IndexFileTest {
 protected:
  void UseKeys(std::uint16_t key_size, bool unique = true, std::uint8_t compression = kcNone) {
    key_size_ = key_size;
    UseIndex(1, TestDescriptor("ix", key_size, unique, compression));
  }
  void Insert(std::uint32_t n) { cursor_->InsertKey(NumberKey(n, key_size_).data(), n); }
  void Insert(const Key& key, std::uint32_t record = 1) { cursor_->InsertKey(key.data(), record); }
  void Remove(std::uint32_t n) { cursor_->RemoveKey(NumberKey(n, key_size_).data()); }

  // The page, its type, its entry count and its links.
  struct PageFacts {
    std::uint8_t type;
    std::uint32_t count;
    std::uint32_t prev;
    std::uint32_t next;
  };
  PageFacts Facts(std::uint32_t number) {
    TPage* page = nullptr;
    EXPECT_TRUE(file_->GetPage(*cursor_, number, false, page));
    PageFacts facts{page->PageType(), page->EntryCount(), page->PrevPage(), page->NextPage()};
    file_->ReleasePage(page);
    return facts;
  }
  std::uint32_t Root() { return file_->GetRootPageNumber(1); }
  std::vector<std::uint32_t> Children(std::uint32_t number) {
    TPage* page = nullptr;
    EXPECT_TRUE(file_->GetPage(*cursor_, number, false, page));
    std::vector<std::uint32_t> children;
    for (std::uint32_t i = 1; i <= page->EntryCount(); ++i) children.push_back(page->GetNumber(i));
    file_->ReleasePage(page);
    return children;
  }

  std::uint16_t key_size_ = 10;
};

TEST_F(BTreeShapeTest, FirstKeyMakesARootLeaf) {
  UseKeys(10);
  Insert(7);
  const PageFacts root = Facts(Root());
  EXPECT_EQ(root.type, ptRootLeaf);
  EXPECT_EQ(root.count, 1u);
}

TEST_F(BTreeShapeTest, LeavesAndInternalPagesSplitAtTheirLimits) {
  UseKeys(10);
  // 4083 / 14 = 291 keys fill the only leaf.
  for (std::uint32_t n = 1; n <= 291; ++n) Insert(n);
  EXPECT_EQ(Facts(Root()).type, ptRootLeaf);
  EXPECT_EQ(Facts(Root()).count, 291u);

  // The 292nd splits it into 146 and 146 under a new internal root.
  Insert(292);
  const std::uint32_t root = Root();
  EXPECT_EQ(Facts(root).type, ptRootInternal);
  const std::vector<std::uint32_t> leaves = Children(root);
  ASSERT_EQ(leaves.size(), 2u);
  const PageFacts left = Facts(leaves[0]);
  const PageFacts right = Facts(leaves[1]);
  EXPECT_EQ(left.type, ptLeaf);
  EXPECT_EQ(right.type, ptLeaf);
  EXPECT_EQ(left.count, 146u);
  EXPECT_EQ(right.count, 146u);
  EXPECT_EQ(left.prev, 0u);
  EXPECT_EQ(left.next, leaves[1]);
  EXPECT_EQ(right.prev, leaves[0]);
  EXPECT_EQ(right.next, 0u);

  // Rising keys add a leaf every 146 keys; the 227th child entry (4083 / 18
  // = 226 fit) splits the root into 114 and 113.
  std::uint32_t n = 292;
  while (Facts(Root()).count < 226) Insert(++n);
  EXPECT_EQ(Root(), root);
  while (Root() == root) Insert(++n);
  const std::vector<std::uint32_t> halves = Children(Root());
  ASSERT_EQ(halves.size(), 2u);
  EXPECT_EQ(Facts(halves[0]).type, ptInternal);
  EXPECT_EQ(Facts(halves[0]).count, 114u);
  EXPECT_EQ(Facts(halves[1]).count, 113u);
  CheckTree(*cursor_);
}

TEST_F(BTreeShapeTest, SmallestKeyBecomesTheFirstKeyOfThePathToTheRoot) {
  UseKeys(522);  // 7 keys a page: a few hundred keys make four levels
  for (std::uint32_t n = 10; n < 400; ++n) Insert(n);
  Insert(1);
  const Key smallest = NumberKey(1, 522);
  for (std::uint32_t page_number = Root();;) {
    TPage* page = nullptr;
    ASSERT_TRUE(file_->GetPage(*cursor_, page_number, false, page));
    EXPECT_EQ(std::memcmp(page->GetKey(1), smallest.data(), 522), 0) << "page " << page_number;
    const bool leaf = page->IsLeaf();
    const std::uint32_t child = leaf ? 0 : page->GetNumber(1);
    file_->ReleasePage(page);
    if (leaf) break;
    page_number = child;
  }
  CheckTree(*cursor_);
}

// Two leaves of 146 (even keys 2 to 584); the limit below which a leaf is
// joined to a neighbour is 291 / 2 = 145.
class BTreeDeleteTest : public BTreeShapeTest {
 protected:
  void SetUp() override {
    BTreeShapeTest::SetUp();
    UseKeys(10);
  }
  void EvenKeys(std::uint32_t last) {
    for (std::uint32_t n = 2; n <= last; n += 2) Insert(n);
  }
  std::vector<std::uint32_t> LeafCounts() {
    std::vector<std::uint32_t> counts;
    const std::uint32_t root = Root();
    if (Facts(root).type == ptRootLeaf) return {Facts(root).count};
    for (std::uint32_t leaf : Children(root)) counts.push_back(Facts(leaf).count);
    return counts;
  }
};

TEST_F(BTreeDeleteTest, LeafAtTheLimitStaysAsItIs) {
  EvenKeys(584);
  Remove(584);
  EXPECT_EQ(LeafCounts(), (std::vector<std::uint32_t>{146, 145}));
  CheckTree(*cursor_);
}

TEST_F(BTreeDeleteTest, LeafBelowTheLimitMergesIntoItsLeftNeighbourAndTheRootGivesWay) {
  EvenKeys(584);
  const std::uint32_t old_root = Root();
  Remove(584);
  Remove(582);
  EXPECT_EQ(LeafCounts(), (std::vector<std::uint32_t>{290}));
  const PageFacts root = Facts(Root());
  EXPECT_EQ(root.type, ptRootLeaf);
  EXPECT_EQ(root.prev, 0u);
  EXPECT_EQ(root.next, 0u);
  EXPECT_NE(Root(), old_root);
  CheckTree(*cursor_);
}

TEST_F(BTreeDeleteTest, LeafBelowTheLimitRebalancesWithAFullerLeftNeighbour) {
  EvenKeys(584);
  for (std::uint32_t n = 1; n < 120; n += 2) Insert(n);  // left leaf: 206
  Remove(584);
  Remove(582);
  // 206 + 144 = 350: the neighbour keeps the larger half.
  EXPECT_EQ(LeafCounts(), (std::vector<std::uint32_t>{175, 175}));
  CheckTree(*cursor_);
}

TEST_F(BTreeDeleteTest, FirstChildMergesIntoItsRightNeighbour) {
  EvenKeys(876);  // three leaves of 146
  Remove(2);
  Remove(4);
  EXPECT_EQ(LeafCounts(), (std::vector<std::uint32_t>{290, 146}));
  CheckTree(*cursor_);
}

TEST_F(BTreeDeleteTest, FirstChildRebalancesWithAFullerRightNeighbour) {
  EvenKeys(876);
  for (std::uint32_t n = 295; n < 405; n += 2) Insert(n);  // middle leaf: 201
  Remove(2);
  Remove(4);
  // 144 + 201 = 345: the page gets 172, the neighbour keeps 173.
  EXPECT_EQ(LeafCounts(), (std::vector<std::uint32_t>{172, 173, 146}));
  CheckTree(*cursor_);
}

TEST_F(BTreeDeleteTest, LastKeyFreesTheOnlyPage) {
  Insert(5);
  const std::uint32_t page = Root();
  Remove(5);
  EXPECT_EQ(Root(), 0u);
  EXPECT_EQ(file_->GetIndexDescriptor(1).FreePage, page);
  // The next key takes the freed page back.
  Insert(6);
  EXPECT_EQ(Root(), page);
  EXPECT_EQ(file_->GetIndexDescriptor(1).FreePage, 0u);
}

TEST_F(BTreeDeleteTest, RemovingAMissingKeyIsAnIndexError) {
  Insert(5);
  try {
    Remove(6);
    FAIL() << "nothing raised";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_INDEXCORRUPT);
    EXPECT_EQ(e.Index, "ix");
    EXPECT_EQ(e.Table, "orders");
  }
}

// A key that is not there is found missing before anything of the tree
// changes: the subtree counts on its path stay as they were, in trees of
// one level and more, plain and compressed, and the tree goes on working.
TEST_F(BTreeShapeTest, RemovingAMissingKeyLeavesEveryLevelAsItWas) {
  struct MissingCase {
    int slot;
    std::uint16_t key_size;
    std::uint8_t compression;
    std::uint32_t keys;  // the even numbers 2 to 2 * keys
    std::uint32_t missing;
    std::uint32_t present;  // removed afterwards
    std::size_t levels;
  };
  const MissingCase cases[] = {
      {1, 10, kcNone, 3, 3, 4, 1},           // a root leaf
      {2, 10, kcNone, 438, 1, 2, 2},         // two levels, before the first key
      {3, 10, kcNone, 438, 293, 294, 2},     // between two keys of the middle leaf
      {4, 10, kcNone, 438, 877, 876, 2},     // past the last key
      {5, 200, kcNone, 1500, 1501, 1502, 3}, // three levels or more
      {6, 20, kcFull, 3000, 2999, 3000, 2},  // compressed leaves
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.slot);
    UseIndex(c.slot, TestDescriptor("ix", c.key_size, true, c.compression));
    for (std::uint32_t n = 2; n <= 2 * c.keys; n += 2) {
      cursor_->InsertKey(NumberKey(n, c.key_size).data(), n);
    }
    const TTreeShape before = CheckTree(*cursor_);
    EXPECT_GE(before.Levels.size(), c.levels);
    try {
      cursor_->RemoveKey(NumberKey(c.missing, c.key_size).data());
      ADD_FAILURE() << "nothing raised";
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, KURA_INDEXCORRUPT);
      EXPECT_EQ(e.Index, "ix");
    }
    EXPECT_EQ(CheckTree(*cursor_), before);
    cursor_->RemoveKey(NumberKey(c.present, c.key_size).data());
    EXPECT_EQ(CheckTree(*cursor_).Entries.size(), before.Entries.size() - 1);
  }
}

// Descriptor values that no page can be laid out with come only from a
// damaged header: the first key refuses them instead of a later write.
TEST_F(BTreeShapeTest, DescriptorsNoPageCanFollowAreIndexErrors) {
  struct Case {
    const char* name;
    TIndexDescriptor descriptor;
  } cases[] = {
      {"compression kind 4", TestDescriptor("ix", 10, true, 4)},
      {"key of 523 bytes", TestDescriptor("ix", 523, true)},
      {"non-unique key shorter than its record ID", TestDescriptor("ix", 3, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseIndex(1, c.descriptor);
    const Key key(c.descriptor.KeySize, 1);
    EXPECT_EQ(RaisedCode([&] { cursor_->InsertKey(key.data(), 1); }), KURA_INDEXCORRUPT);
    EXPECT_EQ(Root(), 0u);
  }
}

// Full compression, unique 200-byte keys: a "tiny" key is 0x01, a two-byte
// counter and zeros (7 bytes stored), a "large" key 0x02 and 199 non-zero
// bytes (206 bytes stored; 205 after another large key).
Key TinyKey(std::uint32_t n) {
  Key key(200, 0);
  key[0] = 0x01;
  key[1] = static_cast<std::uint8_t>(n >> 8);
  key[2] = static_cast<std::uint8_t>(n);
  return key;
}

Key LargeKey(std::uint32_t n) {
  Key key(200, 0x41);
  key[0] = 0x02;
  key[1] = static_cast<std::uint8_t>(n);
  return key;
}

TEST_F(BTreeShapeTest, CompressedLeafHoldsManyMoreKeysThanItsSize) {
  UseKeys(200, true, kcFull);
  for (std::uint32_t n = 1; n <= 300; ++n) Insert(TinyKey(n));
  const PageFacts root = Facts(Root());
  EXPECT_EQ(root.type, ptRootLeaf);
  EXPECT_EQ(root.count, 300u);  // 4083 / 204 would be 20
  CheckTree(*cursor_);
}

TEST_F(BTreeShapeTest, CompressedLeafSplitByCountIsEvenedOutByBytes) {
  UseKeys(200, true, kcFull);
  for (std::uint32_t n = 1; n <= 21; ++n) Insert(TinyKey(n));
  for (std::uint32_t n = 1; n <= 19; ++n) Insert(LargeKey(n));
  EXPECT_EQ(Facts(Root()).type, ptRootLeaf);
  // 41 entries split 21 / 20, but 20 large keys do not fit one page: the
  // first of them moves back to the left page.
  Insert(LargeKey(20));
  const std::vector<std::uint32_t> leaves = Children(Root());
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(Facts(leaves[0]).count, 22u);
  EXPECT_EQ(Facts(leaves[1]).count, 19u);
  CheckTree(*cursor_);
}

// Pages that move to another slot when an index before them is removed are
// held as decoded entries again; the edits after it split, merge and
// rebalance them together with pages that keep their entries as stored.
TEST_F(BTreeShapeTest, PagesMovedToAnotherSlotMixWithStoredPagesInEdits) {
  file_->SetIndexDescriptor(1, TestDescriptor("gone", 10, true));
  UseIndex(2, TestDescriptor("ix", 10, true));
  // In a transaction every page stays cached, so every page moves.
  table_->SetTransactionLock(true);
  std::vector<std::uint32_t> numbers(3000);
  for (std::uint32_t i = 0; i < numbers.size(); ++i) numbers[i] = i + 1;
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
  std::map<std::uint32_t, bool> held;
  for (std::size_t i = 0; i < 1500; ++i) {
    Insert(numbers[i]);
    held[numbers[i]] = true;
  }
  file_->DeleteIndexDescriptor(1, true);
  cursor_->SetSlot(1);
  for (std::size_t i = 1500; i < numbers.size(); ++i) {
    Insert(numbers[i]);
    held[numbers[i]] = true;
  }
  for (std::size_t i = 0; i < numbers.size(); i += 3) {
    Remove(numbers[i]);
    held.erase(numbers[i]);
  }
  for (std::size_t i = 1; i < numbers.size(); i += 3) {
    if (i % 2 == 0) continue;
    Remove(numbers[i]);
    held.erase(numbers[i]);
  }
  // Back to its limit, the cache lets go of pages in the order of their use,
  // and finds the rest as before.
  table_->SetTransactionLock(false);
  file_->FlushPages(false);
  file_->TrimCaches();
  EXPECT_EQ(file_->CachedPageCount(1), file_->CacheCapacity(1));
  std::vector<TLeafEntry> expected;
  for (const auto& [n, unused] : held) expected.push_back({NumberKey(n, 10), n});
  EXPECT_EQ(CheckTree(*cursor_).Entries, expected);
  EXPECT_TRUE(cursor_->VerifyIndexSubtree(Root(), nullptr));
  Reopen();
  EXPECT_EQ(CheckTree(*cursor_).Entries, expected);
}


// A descent kept by FindKeyBeforeInsert serves the insert of the same key
// that follows it; anything else in between lets it go, and the insert takes
// its own descent. Either way the tree grows as plain inserts grow it.
// Keys that arrive in the order of the index go past the end of its last
// leaf one after another, which an insert remembers instead of descending
// again. The tree they build is the one single descents build (a cursor
// that remembers nothing), page for page, and every key is found.
TEST_F(BTreeShapeTest, KeysPastTheLastLeafBuildTheTreeSingleDescentsBuild) {
  struct AppendCase {
    const char* name;
    int slot;
    std::uint16_t key_size;
    bool unique;
    std::uint8_t compression;
    TTestIndexFlags flags;
    std::uint32_t keys;
  };
  const AppendCase cases[] = {
      {"Unique10", 1, 10, true, kcNone, {}, 2000},
      {"Unique522ManyLevels", 1, 522, true, kcNone, {}, 1200},
      {"Unique16NoCounts", 1, 16, true, kcNone, {.NoCounts = true}, 2000},
      {"Unique12Descending", 1, 12, true, kcNone, {.Descending = true}, 1500},
      {"Duplicates10", 1, 10, false, kcNone, {}, 1500},
      {"DuplicateBytes20", 1, 20, false, kcDuplicateByte, {}, 1500},
      {"RecordIds", kRecordIdIndexSlot, 0, false, kcNone, {}, 2000},
  };
  int file_number = 0;
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Two fresh files: one filled through one cursor, one through a new
    // cursor per key.
    auto open_fresh = [&](std::unique_ptr<TIndexFile>& file) {
      file = std::make_unique<TIndexFile>(table_.get());
      file->FileName = File("append" + std::to_string(++file_number) + ".IDX");
      file->CreateFile();
      if (c.slot != kRecordIdIndexSlot) {
        file->SetIndexDescriptor(
            c.slot, TestDescriptor("ix", c.key_size, c.unique, c.compression, c.flags));
        file->SetSecondaryIndexCount(static_cast<std::uint8_t>(c.slot));
      }
    };
    std::unique_ptr<TIndexFile> remembered;
    std::unique_ptr<TIndexFile> descended;
    open_fresh(remembered);
    open_fresh(descended);
    const std::uint16_t key_size = remembered->GetIndexDescriptor(c.slot).KeySize;
    testing::TIndexTestCursor cursor(remembered.get(), static_cast<std::uint8_t>(c.slot));
    // In the order of the index (falling numbers for a descending one),
    // even numbers: an odd one goes in the middle.
    auto key_of = [&](std::uint32_t i) {
      return NumberKey(2 * (c.flags.Descending ? c.keys + 1 - i : i), key_size);
    };
    auto middle_of = [&](std::uint32_t i) {
      return NumberKey(c.flags.Descending ? 2 * (c.keys + 1 - i / 2) + 1 : 2 * (i / 2) - 1,
                       key_size);
    };
    std::uint32_t middles = 0;
    for (std::uint32_t i = 1; i <= c.keys; ++i) {
      const Key key = key_of(i);
      if (c.unique && i % 13 == 4) {
        // A key checked past the end, then another inserted in the middle.
        ASSERT_FALSE(cursor.FindKeyBeforeInsert(key.data())) << i;
        const Key middle = middle_of(i);
        cursor.InsertKey(middle.data(), c.keys + i);
        testing::TIndexTestCursor fresh(descended.get(), static_cast<std::uint8_t>(c.slot));
        fresh.InsertKey(middle.data(), c.keys + i);
        ++middles;
      }
      if (c.unique) {
        ASSERT_FALSE(cursor.FindKeyBeforeInsert(key.data())) << i;
      }
      cursor.InsertKey(key.data(), i);
      // The last key, there now, is found by the check before an insert.
      if (c.unique && i % 97 == 0) {
        EXPECT_TRUE(cursor.FindKeyBeforeInsert(key.data())) << i;
      }
      testing::TIndexTestCursor fresh(descended.get(), static_cast<std::uint8_t>(c.slot));
      fresh.InsertKey(key.data(), i);
    }
    testing::TIndexTestCursor probe(descended.get(), static_cast<std::uint8_t>(c.slot));
    const TTreeShape shape = CheckTree(cursor);
    EXPECT_EQ(shape, CheckTree(probe));
    ASSERT_EQ(shape.Entries.size(), c.keys + middles);
    EXPECT_TRUE(cursor.VerifyIndexSubtree(remembered->GetRootPageNumber(c.slot), nullptr));
    for (std::uint32_t i = 1; i <= c.keys; ++i) {
      const Key key = key_of(i);
      EXPECT_TRUE(cursor.FindExactKey(key.data())) << i;
      EXPECT_TRUE(cursor.KeyPointsToRecord(key.data(), i)) << i;
    }
    if (std::string(c.name) == "Unique522ManyLevels") {
      EXPECT_GE(shape.Levels.size(), 5u);
    }
  }
}

// The remembered last leaf is used only while nothing else changed the
// index or moved its pages: after each interruption below, keys appended
// through the same cursor must still land where a descent puts them (and,
// under the sanitizers, no page object given back is touched).
TEST_F(BTreeShapeTest, RememberedLastLeafIsLetGoWhenTheIndexChangesOtherwise) {
  struct SizeCase {
    int slot;
    std::uint16_t key_size;
    std::uint32_t first;      // keys appended before the interruptions
    std::uint32_t per_round;  // keys appended after each
    std::uint32_t middle;     // keys another cursor puts in the middle
    std::uint32_t leaf_keys;  // the most a leaf holds
    bool big_cache;           // no page leaves the cache for another
  };
  // 291 keys a leaf; 7 keys a page (the interruptions then split pages of
  // the levels between the root and the last leaf).
  const SizeCase sizes[] = {{1, 10, 700, 450, 600, 291, false},
                            {2, 522, 160, 60, 60, 7, false},
                            {3, 522, 160, 60, 60, 7, true}};
  for (const SizeCase& size : sizes) {
    SCOPED_TRACE(size.slot);
    if (size.big_cache) {
      TDataSession& session = *table_->Session();
      session.SetBufferLimits(session.DataBufferSize(), session.DataBufferCount(), 8 << 20,
                              session.BlobBufferSize(), session.BlobBufferCount());
      Reopen();
    }
    UseKeys(size.key_size);
    UseIndex(size.slot, TestDescriptor("ix", size.key_size, true));
    const auto key_of = [&](std::uint32_t n) { return NumberKey(n, size.key_size); };
    std::map<std::uint32_t, std::uint32_t> model;
    std::uint32_t last = 0;
    // Numbers 64 apart, so that the middle has room.
    constexpr std::uint32_t kStep = 64;
    auto append = [&](std::uint32_t count) {
      for (std::uint32_t i = 0; i < count; ++i) {
        last += kStep;
        const Key key = key_of(last);
        ASSERT_FALSE(cursor_->FindKeyBeforeInsert(key.data())) << last;
        cursor_->InsertKey(key.data(), last);
        model[last] = last;
      }
    };
    auto other = [&] {
      return testing::TIndexTestCursor(file_.get(), static_cast<std::uint8_t>(size.slot));
    };
    struct Interruption {
      const char* name;
      std::function<void()> run;
    };
    const std::vector<Interruption> interruptions = {
        {"another cursor appends",
         [&] {
           auto cursor = other();
           last += kStep;
           cursor.InsertKey(key_of(last).data(), last);
           model[last] = last;
         }},
        {"another cursor removes the last key",
         [&] {
           auto cursor = other();
           cursor.RemoveKey(key_of(last).data());
           model.erase(last);
         }},
        {"the last leaves are emptied and freed",
         [&] {
           auto cursor = other();
           for (std::uint32_t i = 0; i < size.per_round && !model.empty(); ++i) {
             const std::uint32_t n = model.rbegin()->first;
             cursor.RemoveKey(key_of(n).data());
             model.erase(n);
           }
         }},
        {"keys below the last leaf split the pages above it",
         [&] {
           // The pages from the root to the last leaf; the last leaf's
           // parent must have another child, whose keys then split it, and
           // the last leaf room for the next key (and a key appended
           // since it was split, which the cursor remembers it by).
           auto right_edge = [&] {
             std::vector<TPage*> pages;
             for (std::uint32_t number = file_->GetRootPageNumber(size.slot);;) {
               TPage* page = nullptr;
               EXPECT_TRUE(file_->GetPage(*cursor_, number, false, page));
               pages.push_back(page);
               if (page->IsLeaf()) break;
               number = page->GetNumber(page->EntryCount());
             }
             return pages;
           };
           auto release = [&](const std::vector<TPage*>& pages) {
             for (TPage* page : pages) file_->ReleasePage(page);
           };
           for (;;) {
             const std::vector<TPage*> pages = right_edge();
             const bool shared = pages.size() >= 2 &&
                                 pages[pages.size() - 2]->EntryCount() >= 2 &&
                                 pages.back()->EntryCount() < size.leaf_keys &&
                                 pages.back()->EntryCount() > size.leaf_keys / 2 + 1;
             release(pages);
             if (shared) break;
             append(1);
           }
           const std::vector<TPage*> pages = right_edge();
           const std::uint8_t* first = pages.back()->GetKey(1);
           std::uint32_t below = 0;
           for (int i = 0; i < 4; ++i) below = below << 8 | first[i];
           release(pages);
           auto cursor = other();
           for (std::uint32_t n = below - 1; n > below - kStep * 4 && n > below - 1 - size.middle;
                --n) {
             if (model.contains(n)) break;
             cursor.InsertKey(key_of(n).data(), n);
             model[n] = n;
           }
         }},
        {"a change of the trees is put back",
         [&] {
           try {
             TIndexFile::TTreeChange change(*file_, size.slot);
             for (std::uint32_t i = 1; i <= size.per_round; ++i) {
               cursor_->InsertKey(key_of(last + 2 * i).data(), last + 2 * i);
             }
             file_->FlushPages(false);
             file_->TrimCaches();
             throw std::runtime_error("failed half-way");
           } catch (const std::runtime_error&) {
           }
         }},
        {"the pages are written and leave the cache",
         [&] {
           file_->FlushPages(false);
           while (file_->EvictPage(size.slot)) {
           }
         }},
        {"the cached pages are dropped",
         [&] {
           file_->FlushPages(false);
           file_->ReleasePages(false);
         }},
        {"the file is reopened", [&] { Reopen(); }},
    };
    append(size.first);
    for (const Interruption& interruption : interruptions) {
      SCOPED_TRACE(interruption.name);
      interruption.run();
      append(size.per_round);
      if (HasFailure()) return;
      const TTreeShape shape = CheckTree(*cursor_);
      ASSERT_EQ(shape.Entries.size(), model.size());
      std::size_t e = 0;
      for (const auto& [n, record] : model) {
        ASSERT_EQ(shape.Entries[e].Key, key_of(n)) << e;
        EXPECT_EQ(shape.Entries[e].Record, record) << e;
        ++e;
      }
      const std::uint32_t root_number = file_->GetRootPageNumber(size.slot);
      EXPECT_TRUE(cursor_->VerifyIndexSubtree(root_number, nullptr));
      TPage* root = nullptr;
      ASSERT_TRUE(file_->GetPage(*cursor_, root_number, false, root));
      EXPECT_EQ(root->GetKeyTotal(), model.size());
      file_->ReleasePage(root);
      // The key just appended is refused as a duplicate.
      EXPECT_TRUE(cursor_->FindKeyBeforeInsert(key_of(last).data()));
    }
    if (size.key_size == 522) {
      EXPECT_GE(CheckTree(*cursor_).Levels.size(), 4u);
    }
  }
}

TEST_F(BTreeShapeTest, AKeptDescentInsertsAsAPlainInsertDoes) {
  struct KeptCase {
    int slot;
    std::uint16_t key_size;
    std::uint8_t compression;
    std::uint32_t keys;
  };
  const KeptCase cases[] = {
      {1, 10, kcNone, 900},   // leaves split, two levels
      {2, 200, kcNone, 400},  // three levels or more
      {3, 20, kcFull, 1500},  // compressed leaves
  };
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.slot);
    // Keys in a shuffled order, each checked, then inserted through the kept
    // descent, except every seventh: a check of another key first (a kept
    // path for the wrong key), every eleventh: a check whose path is let go,
    // every thirteenth: a key removed in between (its change of the tree must
    // not meet a kept path).
    std::vector<std::uint32_t> order;
    for (std::uint32_t n = 1; n <= c.keys; ++n) order.push_back(n * 3);
    std::shuffle(order.begin(), order.end(), std::mt19937(c.slot));
    UseIndex(c.slot, TestDescriptor("ix", c.key_size, true, c.compression));
    std::map<std::uint32_t, bool> present;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::uint32_t n = order[i];
      const Key key = NumberKey(n, c.key_size);
      if (i % 7 == 3) {
        EXPECT_FALSE(cursor_->FindKeyBeforeInsert(NumberKey(n + 1, c.key_size).data()));
      } else {
        EXPECT_FALSE(cursor_->FindKeyBeforeInsert(key.data()));
      }
      if (i % 11 == 5) cursor_->ForgetInsertPath();
      if (i % 13 == 6 && !present.empty()) {
        const std::uint32_t gone = present.begin()->first;
        cursor_->RemoveKey(NumberKey(gone, c.key_size).data());
        present.erase(gone);
      }
      cursor_->InsertKey(key.data(), n);
      present[n] = true;
      // A key that is there is found, and keeps no path.
      if (i % 17 == 0) {
        EXPECT_TRUE(cursor_->FindKeyBeforeInsert(key.data()));
        cursor_->InsertKey(NumberKey(n + 2, c.key_size).data(), n + 2);
        present[n + 2] = true;
      }
    }
    const TTreeShape kept = CheckTree(*cursor_);
    ASSERT_EQ(kept.Entries.size(), present.size());
    std::size_t e = 0;
    for (const auto& [n, unused] : present) {
      EXPECT_EQ(kept.Entries[e].Record, n) << e;
      ++e;
    }
    for (const auto& [n, unused] : present) {
      EXPECT_TRUE(cursor_->FindExactKey(NumberKey(n, c.key_size).data())) << n;
    }
    // The pages the kept paths pinned were all given back: every page of
    // the slot can leave the cache.
    while (file_->EvictPage(c.slot)) {
    }
    EXPECT_EQ(file_->CachedPageCount(c.slot), 0u);
    EXPECT_EQ(CheckTree(*cursor_).Entries.size(), present.size());
  }
}

}  // namespace
}  // namespace kura
