// The block cache: lookups and reuse order, the pool of spare blocks, and
// how the cache writes, grows and shrinks around transactions.

#include "engine/storage/files/block_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/storage/files/cache_core.h"
#include "engine/storage/files/cache_core.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/testing/blob_test_support.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::BlobFileTest;
using testing::Pattern;

TEST_F(BlobFileTest, CacheFindsBlocksAndReusesTheLeastRecentlyUsedCleanOne) {
  CreateBlobFile();
  for (std::uint32_t id = 1; id <= 5; ++id) Save(0, id, Pattern(100, id));  // blocks 1-5
  Reopen();
  TBlock* block = nullptr;
  for (std::uint32_t n : {3u, 1u, 5u, 2u, 4u}) {
    ASSERT_TRUE(file->GetBlock(cursor.get(), n, 1, false, block));
    file->ReleaseBlock(block);
  }
  EXPECT_EQ(file->GetReadsDone(), 5u);
  // Using 3 again and changing 1 leave 5 as the least recently used clean
  // block.
  ASSERT_TRUE(file->GetBlock(cursor.get(), 3, 1, false, block));
  file->ReleaseBlock(block);
  ASSERT_TRUE(file->GetBlock(cursor.get(), 1, 1, false, block));
  block->SetTotalSize(99);
  file->ReleaseBlock(block);
  EXPECT_EQ(file->GetReadsDone(), 5u) << "hits read nothing";
  EXPECT_EQ(file->GetCacheHits(), 2u);
  ASSERT_TRUE(file->EvictBlock());
  // 5 was the oldest clean block: reading it again goes to the disk.
  ASSERT_TRUE(file->GetBlock(cursor.get(), 5, 1, false, block));
  file->ReleaseBlock(block);
  EXPECT_EQ(file->GetReadsDone(), 6u);
}

TEST(BlockStackTest, KeepsAtMostThirtyTwoClearedSpares) {
  constexpr std::size_t kCapacity = 32;
  TItemPool<TBlock> pool(kCapacity);
  std::vector<std::unique_ptr<TBlock>> blocks;
  for (int i = 0; i < 40; ++i) blocks.push_back(TakeBlock(pool, nullptr, 494));
  blocks[0]->WriteData(0, 3, "abc");
  TBlock* first = blocks[0].get();
  for (auto& block : blocks) pool.Give(std::move(block));
  EXPECT_EQ(pool.Count(), kCapacity);
  std::unique_ptr<TBlock> again;
  for (std::size_t i = 0; i < kCapacity; ++i) again = TakeBlock(pool, nullptr, 494);
  EXPECT_EQ(again.get(), first) << "spares come back last in, first out";
  EXPECT_EQ(again->GetBytesUsed(), 0);
  EXPECT_FALSE(again->IsModified());
  EXPECT_EQ(again->GetData()[0], 0);
  EXPECT_EQ(pool.Count(), 0u);
  pool.Give(std::move(again));
  EXPECT_EQ(TakeBlock(pool, nullptr, 1000)->GetDataSize(), 1000u)
      << "a spare of another size is not used";
}

TEST_F(BlobFileTest, FlushWritesModifiedBlocksInRunsAndLeavesHeldOnes) {
  CreateBlobFile();
  for (std::uint32_t id = 1; id <= 5; ++id) Save(0, id, Pattern(100, id));
  TBlock* held = nullptr;
  ASSERT_TRUE(file->GetBlock(cursor.get(), 4, 1, false, held));
  EXPECT_TRUE(file->FlushBlocks());
  EXPECT_EQ(StoredBlock(3).blob_id, 3u);
  EXPECT_EQ(StoredBlock(4).blob_id, 0u) << "held, so not written";
  EXPECT_EQ(StoredBlock(5).blob_id, 5u);
  EXPECT_TRUE(held->IsModified());
  file->ReleaseBlock(held);
  EXPECT_TRUE(file->FlushBlocks());
  EXPECT_FALSE(file->FlushBlocks()) << "nothing left to write";
  EXPECT_EQ(StoredBlock(4).blob_id, 4u);
  Reopen();
  for (std::uint32_t id = 1; id <= 5; ++id) EXPECT_EQ(Load(id, id), Pattern(100, id));
}

TEST_F(BlobFileTest, OutsideTransactionsTheCacheStaysWithinItsLimit) {
  CreateBlobFile(512);
  const std::uint32_t first = Save(0, 1, Pattern(100 * 494, 1));
  EXPECT_EQ(file->GetCacheCapacity(), 64u);
  EXPECT_LE(file->GetCachedBlockCount(), 64u);
  EXPECT_GT(StoredBytes().size(), 512u) << "blocks were written to make room";
  Reopen();
  EXPECT_EQ(Load(first, 1), Pattern(100 * 494, 1));
}

TEST_F(BlobFileTest, InTransactionsTheCacheGrowsInsteadOfWriting) {
  CreateBlobFile(512);
  owner->transaction_lock = true;
  const std::uint32_t first = Save(0, 1, Pattern(100 * 494, 1));
  EXPECT_EQ(file->GetCachedBlockCount(), 100u);
  EXPECT_EQ(file->GetCacheCapacity(), 128u) << "64 grown twice by 32";
  EXPECT_EQ(StoredBytes().size(), 512u) << "nothing reaches the disk";
  EXPECT_FALSE(file->EvictBlock()) << "every block is changed; none may be written yet";
  EXPECT_EQ(StoredBytes().size(), 512u);

  // Commit writes everything and trims the cache back to its limit.
  EXPECT_TRUE(file->FlushBlocks());
  file->TrimBlockCache();
  EXPECT_EQ(file->GetCachedBlockCount(), 64u);
  EXPECT_EQ(file->GetCacheCapacity(), 64u);
  owner->transaction_lock = false;
  Reopen();
  EXPECT_EQ(Load(first, 1), Pattern(100 * 494, 1));
}

// Reading ahead past the end of the file reaches only blocks appended since
// the last flush, which the cache holds. The block asked for must be on disk,
// unless the table may hold blocks not written yet (in a transaction); then
// a block that is nowhere is a damaged chain.
TEST_F(BlobFileTest, ReadPastTheEndOfTheFile) {
  for (bool transaction : {true, false}) {
    SCOPED_TRACE(transaction);
    CreateBlobFile(512);
    Save(0, 1, Pattern(900, 1));  // blocks 1, 2
    Reopen();
    owner->transaction_lock = transaction;
    owner->written = true;
    Save(0, 2, Pattern(1400, 2));  // blocks 3-5, only in the cache
    TBlock* block = nullptr;
    ASSERT_TRUE(file->GetBlock(cursor.get(), 1, 5, true, block));
    EXPECT_EQ(block->GetBlobID(), 1u);
    file->ReleaseBlock(block);
    EXPECT_EQ(Load(3, 2), Pattern(1400, 2)) << "the cached blocks kept their contents";

    file->ReleaseBlocks();  // blocks 3-5 are now nowhere
    EXPECT_EQ(RaisedCode([&] { file->GetBlock(cursor.get(), 4, 1, false, block); }),
              transaction ? KURA_MEMOCORRUPT : KURA_READERR);
    owner->transaction_lock = false;
    file->CloseFile();
  }
}

}  // namespace
}  // namespace kura
