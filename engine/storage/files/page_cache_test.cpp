#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/storage/session/data_session.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/testing/index_file_fixture.h"
#include "engine/storage/testing/index_tree_check.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/raw_file.h"

namespace kura {
namespace {

using testing::CheckTree;
using testing::IndexFileTest;
using testing::PatchRawFile;
using testing::ReadRawFile;
using testing::TestDescriptor;
using testing::U32Bytes;
using Key = std::vector<std::uint8_t>;

// 522-byte keys: seven to a page, so a few dozen keys make a deep tree.
class PageCacheTest : public IndexFileTest {
 protected:
  void SetUp() override {
    IndexFileTest::SetUp();
    UseIndex(1, TestDescriptor("ix", kKeySize, true));
  }
  static Key NumberKey(std::uint32_t n) { return testing::NumberKey(n, kKeySize); }
  void InsertRange(std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t n = first; n <= last; ++n) cursor_->InsertKey(NumberKey(n).data(), n);
  }
  std::uint32_t Root() { return file_->GetRootPageNumber(1); }
  // Reads the pages from the root to a leaf, through the last child of each
  // page or the first; their types, top down.
  std::vector<std::uint8_t> Descend(bool through_last) {
    std::vector<std::uint8_t> types;
    std::uint32_t number = Root();
    for (int level = 0; level < 4; ++level) {
      TPage* page = nullptr;
      if (!file_->GetPage(*cursor_, number, false, page)) break;
      types.push_back(page->PageType());
      const bool leaf = page->IsLeaf();
      const std::uint32_t child = leaf ? 0 : page->GetNumber(through_last ? page->EntryCount() : 1);
      file_->ReleasePage(page);
      if (leaf) break;
      number = child;
    }
    return types;
  }

  static constexpr std::uint16_t kKeySize = 522;
};

TEST_F(PageCacheTest, CacheHoldsTwoPagesPerIndexAndCountsItsHits) {
  EXPECT_EQ(file_->CacheCapacity(1), 2u);  // 16384 / 8192
  // A split holds more pages at once than that: the cache grows meanwhile
  // and is trimmed back afterwards.
  InsertRange(1, 60);
  EXPECT_GT(file_->CacheCapacity(1), 2u);
  file_->TrimCaches();
  EXPECT_EQ(file_->CacheCapacity(1), 2u);
  EXPECT_EQ(file_->CachedPageCount(1), 2u);
  const TIndexFileStatistics before = file_->Statistics();
  TPage* page = nullptr;
  ASSERT_TRUE(file_->GetPage(*cursor_, Root(), false, page));
  file_->ReleasePage(page);
  ASSERT_TRUE(file_->GetPage(*cursor_, Root(), false, page));
  file_->ReleasePage(page);
  EXPECT_EQ(file_->Statistics().ReadsRequested, before.ReadsRequested + 2);
  EXPECT_GE(file_->Statistics().CacheHits, before.CacheHits + 1);
}

// A lookup reads the root, a page under it and a leaf, one after the other,
// in a cache of two pages: the pages below give way, so that the next
// lookup finds the root cached instead of reading it again.
TEST_F(PageCacheTest, ALookupsLowerPagesGiveWayBeforeTheRoot) {
  InsertRange(1, 60);
  file_->FlushPages(false);
  file_->TrimCaches();
  ASSERT_EQ(file_->CacheCapacity(1), 2u);
  for (int lookup = 0; lookup < 3; ++lookup) {
    SCOPED_TRACE(lookup);
    const TIndexFileStatistics before = file_->Statistics();
    // A different child each time: the last of the root's, then the first.
    const std::vector<std::uint8_t> types = Descend(lookup % 2 == 0);
    ASSERT_EQ(types.size(), 3u) << "the tree is three pages deep";
    EXPECT_EQ(types[0], ptRootInternal);
    if (lookup > 0) {
      EXPECT_EQ(file_->Statistics().CacheHits, before.CacheHits + 1) << "the root was read again";
    }
  }
}

// A commit cuts the cache back to its size; the pages it keeps are those
// high in the tree, as a full cache keeps them when it reads, so that the
// next change passes through cached upper pages and reads only its leaf.
// The root is the oldest page a change used and would otherwise go first.
TEST_F(PageCacheTest, TheCacheCutBackAfterAChangeKeepsTheUpperPages) {
  InsertRange(1, 60);
  file_->FlushPages(false);
  file_->TrimCaches();
  for (std::uint32_t n = 61; n <= 63; ++n) {
    SCOPED_TRACE(n);
    table_->SetTransactionLock(true);
    cursor_->InsertKey(NumberKey(n).data(), n);
    table_->SetTransactionLock(false);
    file_->FlushPages(false);
    file_->TrimCaches();
    ASSERT_EQ(file_->CachedPageCount(1), 2u);
    // The path of the highest key: the root, its last child, a leaf.
    const TIndexFileStatistics before = file_->Statistics();
    ASSERT_EQ(Descend(true).size(), 3u) << "the tree is three pages deep";
    EXPECT_EQ(file_->Statistics().CacheHits, before.CacheHits + 2)
        << "the root and the page under it were read again";
  }
  EXPECT_EQ(CheckTree(*cursor_).Entries.size(), 63u);
}

// Outside transactions the indexes of a table share their pages: an index
// read alone keeps the pages above its leaves in the room an idle index
// leaves, and gives that room back as soon as the other index reads again.
// Together they never hold more than their two shares; in a transaction
// each keeps to its own.
TEST_F(PageCacheTest, AnIndexReadAloneKeepsItsUpperPagesInTheRoomAnIdleIndexLeaves) {
  UseIndex(2, TestDescriptor("other", kKeySize, true));
  InsertRange(1, 60);
  cursor_->SetSlot(1);
  InsertRange(1, 60);
  file_->FlushPages(false);
  file_->TrimCaches();
  const auto held_together = [&] { return file_->CachedPageCount(1) + file_->CachedPageCount(2); };
  // One lookup down to the first or the last leaf; the pages it read.
  const auto lookup = [&](bool last) {
    const std::uint32_t before = file_->Statistics().ReadsDone;
    std::uint32_t number = file_->GetRootPageNumber(cursor_->GetActiveIndexNumber());
    for (;;) {
      TPage* page = nullptr;
      EXPECT_TRUE(file_->GetPage(*cursor_, number, false, page));
      const std::uint32_t child = page->IsLeaf() ? 0 : page->GetNumber(last ? page->EntryCount() : 1);
      file_->ReleasePage(page);
      EXPECT_LE(held_together(), 4u);
      if (child == 0) break;
      number = child;
    }
    return file_->Statistics().ReadsDone - before;
  };
  for (const bool transaction : {false, true}) {
    SCOPED_TRACE(transaction);
    table_->SetTransactionLock(transaction);
    file_->ReleasePages(false);
    cursor_->SetSlot(1);
    // Lookups in a run long enough for the index to be seen reading alone
    // (a few hundred pages).
    for (int n = 0; n < 120; ++n) {
      const std::uint32_t reads = lookup(n % 2 == 1);
      // Two leaves under two pages under the root: once it reads alone only
      // the leaf is read while the root and both pages above the leaves
      // stay; on its own share the page above the leaf is read too.
      if (n >= 110 && !transaction) {
        EXPECT_EQ(reads, 1u) << n;
      }
      if (n >= 110 && transaction) {
        EXPECT_GE(reads, 2u) << n;
      }
    }
    EXPECT_EQ(file_->CachedPageCount(1), transaction ? 2u : 4u);
    // The other index reads: the room goes back to it.
    cursor_->SetSlot(2);
    for (int n = 0; n < 4; ++n) lookup(n % 2 == 1);
    EXPECT_EQ(file_->CachedPageCount(1), 2u);
    EXPECT_EQ(file_->CachedPageCount(2), 2u);
  }
  table_->SetTransactionLock(false);
  cursor_->SetSlot(1);
  CheckTree(*cursor_);
}

TEST_F(PageCacheTest, DirtyPagesAreWrittenInRunsOfConsecutivePages) {
  table_->SetTransactionLock(true);  // keeps every page cached and unwritten
  InsertRange(1, 40);
  table_->SetTransactionLock(false);
  const std::uint32_t pages = file_->GetLastPageNumber(1);
  ASSERT_GT(pages, 5u);
  const std::uint32_t runs = file_->Statistics().WriteRuns;
  EXPECT_TRUE(file_->FlushPages(false));
  EXPECT_EQ(file_->Statistics().WriteRuns, runs + 1);  // pages 1 to n, one write
  EXPECT_FALSE(file_->FlushPages(false));

  // Two pages apart make two runs.
  TPage* page = nullptr;
  for (std::uint32_t number : {1u, 3u}) {
    ASSERT_TRUE(file_->GetPage(*cursor_, number, false, page));
    page->SetModified();
    file_->ReleasePage(page);
  }
  EXPECT_TRUE(file_->FlushPages(false));
  EXPECT_EQ(file_->Statistics().WriteRuns, runs + 3);

  // A long run goes out in writes of at most 64 pages.
  table_->SetTransactionLock(true);
  InsertRange(41, 500);
  const std::uint32_t last = file_->GetLastPageNumber(1);
  ASSERT_GT(last, 128u);
  for (std::uint32_t number = 1; number <= last; ++number) {
    ASSERT_TRUE(file_->GetPage(*cursor_, number, false, page));
    page->SetModified();
    file_->ReleasePage(page);
  }
  table_->SetTransactionLock(false);
  const std::uint32_t before_long = file_->Statistics().WriteRuns;
  EXPECT_TRUE(file_->FlushPages(false));
  EXPECT_EQ(file_->Statistics().WriteRuns, before_long + (last + 63) / 64);
  EXPECT_EQ(CheckTree(*cursor_).Entries.size(), 500u);
}

TEST_F(PageCacheTest, PagesInUseAreNeitherWrittenNorEvicted) {
  InsertRange(1, 30);
  file_->FlushPages(false);
  TPage* held = nullptr;
  ASSERT_TRUE(file_->GetPage(*cursor_, Root(), false, held));
  held->SetModified();
  EXPECT_FALSE(file_->FlushPages(false));
  // Reading every other page keeps the held one cached, and the same object.
  for (std::uint32_t n = 1; n <= file_->GetLastPageNumber(1); ++n) {
    TPage* page = nullptr;
    ASSERT_TRUE(file_->GetPage(*cursor_, n, false, page));
    file_->ReleasePage(page);
  }
  TPage* again = nullptr;
  ASSERT_TRUE(file_->GetPage(*cursor_, Root(), false, again));
  EXPECT_EQ(again, held);
  file_->ReleasePage(again);
  file_->ReleasePage(held);
  EXPECT_TRUE(file_->FlushPages(false));
}

TEST_F(PageCacheTest, TransactionGrowsTheCacheAndWritesNothing) {
  file_->WriteHeader(true);
  table_->SetTransactionLock(true);
  InsertRange(1, 80);
  EXPECT_EQ(file_->GetFileSize(), static_cast<std::int64_t>(kIndexHeaderSize));
  const std::uint32_t capacity = file_->CacheCapacity(1);
  EXPECT_GT(capacity, 2u);
  EXPECT_EQ((capacity - 2) % 4, 0u);  // grown 4 pages at a time
  EXPECT_EQ(file_->CachedPageCount(1), file_->GetLastPageNumber(1));

  // Trimming in the transaction evicts nothing it would have to write.
  file_->TrimCaches();
  EXPECT_FALSE(file_->EvictPage(1));
  EXPECT_EQ(file_->GetFileSize(), static_cast<std::int64_t>(kIndexHeaderSize));
  EXPECT_EQ(file_->CachedPageCount(1), file_->GetLastPageNumber(1));

  table_->SetTransactionLock(false);
  file_->FlushPages(false);
  file_->TrimCaches();
  EXPECT_EQ(file_->CachedPageCount(1), 2u);
  EXPECT_EQ(file_->CacheCapacity(1), 2u);
  EXPECT_EQ(CheckTree(*cursor_).Entries.size(), 80u);
}

// The pages a transaction changed stay cached to its end, but the pages it
// only reads are reused as before: reading a whole tree does not keep it.
TEST_F(PageCacheTest, TransactionReusesThePagesItOnlyRead) {
  for (std::uint32_t n = 2; n <= 800; n += 2) cursor_->InsertKey(NumberKey(n).data(), n);
  file_->FlushPages(false);
  file_->WriteHeader(true);
  file_->TrimCaches();
  const std::uint32_t pages = file_->GetLastPageNumber(1);
  table_->SetTransactionLock(true);
  for (std::uint32_t n = 1; n <= 800; n += 40) cursor_->InsertKey(NumberKey(n).data(), n);
  EXPECT_EQ(CheckTree(*cursor_).Entries.size(), 420u);
  EXPECT_LT(file_->CachedPageCount(1), static_cast<std::size_t>(pages) / 2);
  table_->SetTransactionLock(false);
  file_->FlushPages(false);
  file_->TrimCaches();
  EXPECT_EQ(file_->CachedPageCount(1), 2u);
  EXPECT_EQ(CheckTree(*cursor_).Entries.size(), 420u);
}

TEST_F(PageCacheTest, DiskReadsAskTheCursorAboutChangesUnlessDetectionIsStrict) {
  InsertRange(1, 30);
  Reopen();  // nothing cached
  TPage* page = nullptr;
  cursor_->ReportChanges(1);
  EXPECT_FALSE(file_->GetPage(*cursor_, Root(), false, page));
  EXPECT_EQ(page, nullptr);
  EXPECT_EQ(cursor_->BeginReadCalls(), 1);
  bool changed = false;
  cursor_->ReportChanges(1);
  EXPECT_FALSE(file_->GetRootPage(*cursor_, page, changed));
  EXPECT_TRUE(changed);
  // A descent that meets a change starts again from the root.
  cursor_->ReportChanges(2);
  EXPECT_TRUE(cursor_->FindExactKey(NumberKey(17).data()));

  table_->Session()->SetStrictChangeDetection(true);
  Reopen();
  const int calls = cursor_->BeginReadCalls();
  EXPECT_TRUE(cursor_->FindExactKey(NumberKey(3).data()));
  EXPECT_EQ(cursor_->BeginReadCalls(), calls);
}

TEST_F(PageCacheTest, PageNumbersOutsideTheFileAreRefused) {
  InsertRange(1, 10);
  TPage* page = nullptr;
  EXPECT_EQ(RaisedCode([&] { file_->GetPage(*cursor_, 0, false, page); }), KURA_INDEXCORRUPT);
  const std::uint32_t next = file_->GetNextPageNumber(1);
  EXPECT_EQ(RaisedCode([&] { file_->GetPage(*cursor_, next + 1, false, page); }),
            KURA_INDEXCORRUPT);
  // A next page number past the pages the file (or this program) holds
  // comes from a damaged header.
  file_->SetNextPageNumber(1, 5000);
  EXPECT_EQ(RaisedCode([&] { file_->AllocatePage(*cursor_); }), KURA_HEADERCORRUPT);
  // Pages must end within 4,000,000,000 bytes: 976,561 is the last.
  file_->SetNextPageNumber(1, 976562);
  EXPECT_EQ(RaisedCode([&] { file_->AllocatePage(*cursor_); }), KURA_TABLEFULL);
}

// A page that cannot be had half-way through an insertion (here a read
// that reports the table changed, which the tree takes for damage) leaves
// the cached pages as they were: nothing is left to write, and the tree is
// the one before. Every read of every insertion, splits at each level and
// of the root included, fails once.
TEST_F(PageCacheTest, AnInsertionThatFailsChangesNoPage) {
  InsertRange(1, 40);
  file_->FlushPages(false);
  file_->WriteHeader(false);
  std::vector<std::uint8_t> before = ReadRawFile(IndexPath());
  std::size_t levels = CheckTree(*cursor_).Levels.size();
  bool root_split = false;
  for (std::uint32_t n = 41; n <= 200; ++n) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(::testing::Message() << "key " << n << ", read " << k);
      file_->ReleasePages(false);  // every page comes from the disk
      cursor_->ReportChangeAtRead(k);
      const std::uint16_t code = RaisedCode([&] { cursor_->InsertKey(NumberKey(n).data(), n); });
      cursor_->ReportChangeAtRead(0);
      if (code == 0) break;
      ASSERT_EQ(code, KURA_INDEXCORRUPT);
      EXPECT_FALSE(file_->FlushPages(false)) << "a page was left changed";
      EXPECT_FALSE(file_->HeaderModified());
      ASSERT_EQ(ReadRawFile(IndexPath()), before);
      ASSERT_EQ(CheckTree(*cursor_).Entries.size(), n - 1);
    }
    file_->FlushPages(false);
    file_->WriteHeader(false);
    before = ReadRawFile(IndexPath());
    const std::size_t now = CheckTree(*cursor_).Levels.size();
    root_split = root_split || now > levels;
    levels = now;
  }
  EXPECT_TRUE(root_split);
}

// The entries of a compressed leaf read from disk are walked once, and not
// again while the cache lasts. A change by another program drops the cache
// and with it what was found, so a page damaged meanwhile is found damaged
// by the next read, even by a search that stops before the damage.
TEST_F(IndexFileTest, APageChangedElsewhereIsCheckedAgainWhenRead) {
  constexpr std::uint16_t kShortKey = 12;
  UseIndex(1, TestDescriptor("ix", kShortKey, true, kcDuplicateByte));
  for (std::uint32_t n = 1; n <= 5; ++n) {
    cursor_->InsertKey(testing::NumberKey(n, kShortKey).data(), n);
  }
  file_->FlushPages(false);
  file_->WriteHeader(false);
  const Key first = testing::NumberKey(1, kShortKey);
  file_->ReleasePages(false);
  ASSERT_TRUE(cursor_->FindExactKey(first.data()));
  // The second entry's prefix length, after the first entry's length byte,
  // key and record number, says more than the key holds.
  const std::size_t second = file_->GetRootPageNumber(1) * kIndexPageSize +
                             kIndexPageHeaderSize + 1 + kShortKey + 4;
  PatchRawFile(IndexPath(), second, {kShortKey + 1});
  file_->ReleasePages(false);
  EXPECT_EQ(RaisedCode([&] { cursor_->FindExactKey(first.data()); }), KURA_INDEXCORRUPT);
}

// Every page the cache holds saves to the bytes the file holds for it: what
// a failed change of the trees put back is the page as it was, byte for
// byte, whether the change split it, merged it, freed it or took it from
// the free chain.
::testing::AssertionResult CachedPagesMatchTheFile(TIndexFile& file, TIndexCursor& cursor,
                                                   const std::vector<std::uint8_t>& stored) {
  std::vector<std::uint8_t> image(kIndexPageSize);
  for (std::uint32_t n = 1; n < file.GetNextPageNumber(1); ++n) {
    TPage* page = nullptr;
    if (!file.GetPage(cursor, n, false, page)) return ::testing::AssertionFailure() << "page " << n;
    page->SaveToBuffer(image.data());
    file.ReleasePage(page);
    const std::size_t at = std::size_t{n} * kIndexPageSize;
    if (stored.size() < at + kIndexPageSize ||
        !std::equal(image.begin(), image.end(), stored.begin() + static_cast<std::ptrdiff_t>(at))) {
      return ::testing::AssertionFailure() << "page " << n << " differs from the file";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(PageCacheTest, AFailedChangePutsBackEveryPageItChanged) {
  // Leaves kept as stored and as decoded, and compressed leaves (whose keys
  // here share only their first bytes, so that they still split often).
  struct Kind {
    const char* name;
    std::uint8_t compression;
    bool unique;
  };
  const Kind kinds[] = {{"plain", kcNone, true},
                        {"compressed", kcDuplicateByte, false},
                        {"fully compressed", kcFull, false}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    file_->CloseFile();
    file_ = NewFile();
    file_->CreateFile();
    cursor_->SetFile(file_.get());
    UseIndex(1, TestDescriptor("ix", kKeySize, kind.unique, kind.compression));
    const auto key = [&](std::uint32_t n) {
      Key k = NumberKey(n);
      for (std::size_t i = 4; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(n * 7 + i);
      return k;
    };
    for (std::uint32_t n = 1; n <= 40; ++n) cursor_->InsertKey(key(n).data(), n);
    struct Phase {
      const char* name;
      std::vector<std::uint32_t> keys;
      bool insert;
    };
    std::vector<std::uint32_t> growing;  // splits and new pages up to a new root
    for (std::uint32_t n = 41; n <= 80; ++n) growing.push_back(n);
    std::vector<std::uint32_t> thinning;  // merges, rebalancing, freed pages
    for (std::uint32_t n = 2; n <= 80; n += 2) thinning.push_back(n);
    for (std::uint32_t n = 1; n <= 80; n += 4) thinning.push_back(n);
    std::vector<std::uint32_t> refilling;  // pages taken from the free chain
    for (std::uint32_t n = 2; n <= 80; n += 2) refilling.push_back(n);
    const Phase phases[] = {{"insert", growing, true},
                            {"remove", thinning, false},
                            {"insert again", refilling, true}};
    std::size_t expected = 40;
    for (const Phase& phase : phases) {
      for (std::uint32_t n : phase.keys) {
        file_->FlushPages(false);
        file_->WriteHeader(false);
        const std::vector<std::uint8_t> before = ReadRawFile(IndexPath());
        // Pages stay cached between the attempts: the change finds some of
        // them in the cache and reads the others.
        for (int k = 1;; ++k) {
          SCOPED_TRACE(::testing::Message() << phase.name << " key " << n << ", read " << k);
          cursor_->ReportChangeAtRead(k);
          const std::uint16_t code = RaisedCode([&] {
            if (phase.insert) {
              cursor_->InsertKey(key(n).data(), n);
            } else {
              cursor_->RemoveKey(key(n).data());
            }
          });
          cursor_->ReportChangeAtRead(0);
          if (code == 0) break;
          ASSERT_EQ(code, KURA_INDEXCORRUPT);
          EXPECT_FALSE(file_->HeaderModified());
          ASSERT_TRUE(CachedPagesMatchTheFile(*file_, *cursor_, before));
          EXPECT_FALSE(file_->FlushPages(false)) << "a page was left changed";
          ASSERT_EQ(ReadRawFile(IndexPath()), before);
        }
        expected = phase.insert ? expected + 1 : expected - 1;
      }
      ASSERT_EQ(CheckTree(*cursor_).Entries.size(), expected) << phase.name;
    }
  }
}

TEST_F(PageCacheTest, AFailedChangePutsBackPagesAFlushWroteDuringIt) {
  InsertRange(1, 40);
  file_->FlushPages(false);
  file_->WriteHeader(false);
  const std::vector<std::uint8_t> before = ReadRawFile(IndexPath());
  // A change that writes part of itself (its pages then clean and free to
  // leave the cache) and fails later: the pages and header put back are
  // written over what reached the file.
  const std::uint16_t code = RaisedCode([&] {
    TIndexFile::TTreeChange change(*file_, 1);
    InsertRange(41, 70);
    file_->FlushPages(false);
    file_->WriteHeader(false);
    for (std::uint32_t n = 2; n <= 60; n += 3) cursor_->RemoveKey(NumberKey(n).data());
    file_->FlushPages(false);
    // The written pages leave the cache.
    file_->TrimCaches();
    InsertRange(71, 90);
    file_->RaiseIndexError(KURA_INDEXCORRUPT);
  });
  ASSERT_EQ(code, KURA_INDEXCORRUPT);
  EXPECT_TRUE(file_->HeaderModified());
  file_->FlushPages(false);
  file_->WriteHeader(false);
  const std::vector<std::uint8_t> after = ReadRawFile(IndexPath());
  // The update counter in the header moved on (other programs must see a
  // change); every page up to the old end is as it was.
  ASSERT_GE(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin() + kIndexHeaderSize, before.end(),
                         after.begin() + kIndexHeaderSize));
  EXPECT_EQ(file_->GetNextPageNumber(1), before.size() / kIndexPageSize);
  EXPECT_EQ(CheckTree(*cursor_).Entries.size(), 40u);
}

// Damaged trees on disk: each fails with 8965 and never hangs or crashes.
class DamagedTreeTest : public PageCacheTest {
 protected:
  void SetUp() override {
    PageCacheTest::SetUp();
    InsertRange(1, 60);  // three levels
    file_->FlushPages(false);
    file_->WriteHeader(false);
    root_ = Root();
    TPage* page = nullptr;
    EXPECT_TRUE(file_->GetPage(*cursor_, root_, false, page));
    child_ = page->GetNumber(1);
    file_->ReleasePage(page);
    file_->CloseFile();
  }
  std::size_t PageOffset(std::uint32_t number) const { return number * kIndexPageSize; }
  // Opens the damaged file again.
  void Open() {
    file_ = NewFile();
    file_->OpenFile();
    cursor_->SetFile(file_.get());
  }
  void ExpectIndexCorrupt() {
    EXPECT_EQ(RaisedCode([&] { cursor_->FindExactKey(NumberKey(1).data()); }), KURA_INDEXCORRUPT);
    // Key 0 goes down the first child of every page.
    EXPECT_EQ(RaisedCode([&] { cursor_->InsertKey(NumberKey(0).data(), 1); }),
              KURA_INDEXCORRUPT);
    EXPECT_FALSE(cursor_->VerifyIndexSubtree(root_, nullptr));
  }

  std::uint32_t root_ = 0;
  std::uint32_t child_ = 0;
};

TEST_F(DamagedTreeTest, ChildPointingBackToTheRoot) {
  // The first entry's child number follows its 522 key bytes.
  PatchRawFile(IndexPath(), PageOffset(root_) + kIndexPageHeaderSize + kKeySize, U32Bytes(root_));
  Open();
  ExpectIndexCorrupt();
  EXPECT_FALSE(cursor_->KeyPointsToRecord(NumberKey(1).data(), 1));
}

TEST_F(DamagedTreeTest, ChildPageOfUnknownKind) {
  PatchRawFile(IndexPath(), PageOffset(child_), {9});
  Open();
  ExpectIndexCorrupt();
}

TEST_F(DamagedTreeTest, ChildPageCountingBeyondThePage) {
  PatchRawFile(IndexPath(), PageOffset(child_) + 1, {8, 0});
  Open();
  ExpectIndexCorrupt();
}

TEST_F(DamagedTreeTest, EmptiedChildPage) {
  PatchRawFile(IndexPath(), PageOffset(child_) + 1, {0, 0});
  Open();
  ExpectIndexCorrupt();
}

TEST_F(DamagedTreeTest, ChildBeyondTheEndOfTheFile) {
  PatchRawFile(IndexPath(), PageOffset(root_) + kIndexPageHeaderSize + kKeySize,
               U32Bytes(5000));
  Open();
  ExpectIndexCorrupt();
}

// A page below the root that claims to be a root is damage, not a reason to
// grow the tree from the middle ("table full").
TEST_F(DamagedTreeTest, ChildPageOfARootKind) {
  const std::vector<std::uint8_t> sound = ReadRawFile(IndexPath());
  for (std::uint8_t kind : {ptRootInternal, ptRootLeaf}) {
    SCOPED_TRACE(int(kind));
    PatchRawFile(IndexPath(), 0, sound);
    PatchRawFile(IndexPath(), PageOffset(child_), {kind});
    Open();
    ExpectIndexCorrupt();
    file_->CloseFile();
  }
}

// Damage that leaves most lookups working: a root that is an ordinary page
// (as a half-done root split would leave), a broken sibling chain (as a
// half-written split would), keys out of order (a torn page). Only the check
// of the whole tree sees them.
TEST_F(DamagedTreeTest, DamageOnlyTheWholeTreeCheckSees) {
  Open();
  std::vector<std::uint32_t> leaves = CheckTree(*cursor_).Levels.back();
  ASSERT_GE(leaves.size(), 3u);
  file_->CloseFile();
  const std::vector<std::uint8_t> sound = ReadRawFile(IndexPath());
  struct Case {
    const char* name;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  };
  // The page header: type at 0, previous page at 3, next page at 7.
  const Case cases[] = {
      {"root is an internal page", PageOffset(root_), {ptInternal}},
      {"next link skips a page", PageOffset(leaves[0]) + 7, U32Bytes(leaves[2])},
      {"previous link names the wrong page", PageOffset(leaves[2]) + 3, U32Bytes(leaves[0])},
      {"first page has a previous page", PageOffset(leaves[0]) + 3, U32Bytes(leaves[1])},
      {"last page has a next page", PageOffset(leaves.back()) + 7, U32Bytes(leaves[0])},
      // A leaf entry is the key and the record number; the second key of
      // the second leaf made the lowest of all.
      {"keys out of order in a page", PageOffset(leaves[1]) + kIndexPageHeaderSize + kKeySize + 4,
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatchRawFile(IndexPath(), 0, sound);
    PatchRawFile(IndexPath(), c.offset, c.bytes);
    Open();
    EXPECT_FALSE(cursor_->VerifyIndexSubtree(root_, nullptr));
    file_->CloseFile();
  }
  PatchRawFile(IndexPath(), 0, sound);
  Open();
  EXPECT_TRUE(cursor_->VerifyIndexSubtree(root_, nullptr));
}

// Reading a page that the file does not have yet must not take that page
// number for a new page.
TEST_F(DamagedTreeTest, ChildAtTheNextPageNumber) {
  Open();
  const std::uint32_t next = file_->GetNextPageNumber(1);
  file_->CloseFile();
  PatchRawFile(IndexPath(), PageOffset(root_) + kIndexPageHeaderSize + kKeySize, U32Bytes(next));
  Open();
  ExpectIndexCorrupt();
  EXPECT_EQ(file_->GetNextPageNumber(1), next);
  EXPECT_FALSE(file_->HeaderModified());
}

TEST_F(DamagedTreeTest, FreeChainThatLeadsBackToItself) {
  Open();
  cursor_->RemoveKey(NumberKey(60).data());
  cursor_->RemoveKey(NumberKey(59).data());
  for (std::uint32_t n = 58; n > 40; --n) cursor_->RemoveKey(NumberKey(n).data());
  file_->FlushPages(false);
  file_->WriteHeader(false);
  const std::uint32_t head = file_->GetIndexDescriptor(1).FreePage;
  ASSERT_NE(head, 0u);
  file_->CloseFile();
  PatchRawFile(IndexPath(), PageOffset(head) + 7, U32Bytes(head));
  Open();
  EXPECT_EQ(RaisedCode([&] { InsertRange(100, 200); }), KURA_INDEXCORRUPT);
}

// A free chain that leads back to a page handed out before would give that
// page, now in the tree, out a second time.
TEST_F(DamagedTreeTest, FreeChainThatLeadsBackToAnEarlierPage) {
  Open();
  for (std::uint32_t n = 60; n > 40; --n) cursor_->RemoveKey(NumberKey(n).data());
  file_->FlushPages(false);
  file_->WriteHeader(false);
  const std::uint32_t head = file_->GetIndexDescriptor(1).FreePage;
  ASSERT_NE(head, 0u);
  TPage* page = nullptr;
  ASSERT_TRUE(file_->GetPage(*cursor_, head, false, page));
  const std::uint32_t second = page->NextPage();
  file_->ReleasePage(page);
  ASSERT_NE(second, 0u);
  file_->CloseFile();
  PatchRawFile(IndexPath(), PageOffset(second) + 7, U32Bytes(head));
  Open();
  // The first page taken goes into the tree and is given back; the chain
  // then leads to it again.
  TPage* first = file_->AllocatePage(*cursor_);
  EXPECT_EQ(first->PageNumber(), head);
  first->SetPageType(ptLeaf);
  first->SetNumber(first->InsertEntry(NumberKey(300).data(), 0), 300);
  file_->ReleasePage(first);
  file_->ReleasePage(file_->AllocatePage(*cursor_));
  EXPECT_EQ(RaisedCode([&] { file_->ReleasePage(file_->AllocatePage(*cursor_)); }),
            KURA_INDEXCORRUPT);
  // Whether the page is still cached or read again from the file.
  file_->FlushPages(false);
  file_->ReleasePages(false);
  EXPECT_EQ(RaisedCode([&] { file_->ReleasePage(file_->AllocatePage(*cursor_)); }),
            KURA_INDEXCORRUPT);
}

}  // namespace
}  // namespace kura
