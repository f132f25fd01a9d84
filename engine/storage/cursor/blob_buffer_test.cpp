// Open BLOB values: loading, saving over old chains, freeing, and the
// remote exchange.

#include "engine/storage/cursor/blob_buffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/testing/blob_test_support.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::BlobFileTest;
using testing::Pattern;

// SetSize touches only the buffer's own memory, so a null cursor is enough here.
TEST(BlobBufferSizeTest, SetSizeZeroFillsAndMarksOnlyRealChanges) {
  TBlobBuffer buffer(nullptr);
  buffer.SetSize(0);
  EXPECT_FALSE(buffer.IsModified());
  buffer.SetSize(4);
  EXPECT_TRUE(buffer.IsModified());
  buffer.GetData()[3] = 9;
  buffer.KeepOriginal();
  buffer.SetModified(false);
  buffer.SetSize(6);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.GetData(), buffer.GetData() + 6),
            (std::vector<std::uint8_t>{0, 0, 0, 9, 0, 0}));
  // The copy was taken at four bytes, so growing the value to six does not reach it.
  EXPECT_EQ(buffer.GetOriginalSize(), 4u);
  EXPECT_EQ(buffer.GetOriginalData()[3], 9);
  buffer.SetModified(false);
  buffer.SetSize(6);
  EXPECT_FALSE(buffer.IsModified());
}

// A first block of 0 means there is no chain, and LoadLocal returns before it asks the file for
// anything.
TEST_F(BlobFileTest, LoadOfAnEmptyBlobReadsNothing) {
  CreateBlobFile();
  EXPECT_THAT(Load(0, 1), IsEmpty());
  EXPECT_EQ(file->GetReadsRequested(), 0u);
}

TEST_F(BlobFileTest, SaveClearsTheModifiedFlag) {
  CreateBlobFile();
  TBlobBuffer buffer(cursor.get());
  buffer.SetBlobID(3);
  buffer.SetSize(50);
  ASSERT_TRUE(buffer.IsModified());
  buffer.Save();
  EXPECT_FALSE(buffer.IsModified());
  // The buffer had no chain, so the save allocated one and stored its number; the first block of a
  // new file is 1.
  EXPECT_EQ(buffer.GetFirstBlock(), 1u);
}

// A block holds 494 bytes of data here, so 2000 bytes need five blocks (four hold only 1976) and
// 600 bytes need two.
TEST_F(BlobFileTest, ShrinkingFreesTheSurplusBlocks) {
  CreateBlobFile();
  std::uint32_t first = Save(0, 1, Pattern(2000, 1));  // blocks 1-5
  ASSERT_THAT(Chain(first), ElementsAre(1, 2, 3, 4, 5));
  // Posting stamps a changed value with a new BLOB ID.
  first = Save(first, 2, Pattern(600, 2));
  EXPECT_THAT(Chain(first), ElementsAre(1, 2));
  // The last block freed stands first on the free chain, hence 5, 4, 3 for a tail that ran 3, 4,
  // 5.
  EXPECT_THAT(FreeChain(), ElementsAre(5, 4, 3));
  Reopen();
  EXPECT_EQ(Load(first, 2), Pattern(600, 2));
  EXPECT_EQ(StoredBlock(2).next, 0u) << "the chain ends at the last block written";
  EXPECT_EQ(StoredBlock(1).total, 600u);
}

TEST_F(BlobFileTest, GrowingReusesOldBlocksThenFreeOnesThenNewOnes) {
  CreateBlobFile();
  std::uint32_t a = Save(0, 1, Pattern(900, 1));   // blocks 1, 2
  std::uint32_t b = Save(0, 2, Pattern(900, 2));   // blocks 3, 4
  std::uint32_t c = Save(0, 3, Pattern(100, 3));   // block 5
  Free(b, 2);
  ASSERT_EQ(b, 0u);
  ASSERT_THAT(FreeChain(), ElementsAre(4, 3));
  // Five full blocks: the value keeps its own 1 and 2, takes 4 and 3 in the order of the free
  // chain, and only then extends the file with 6.
  a = Save(a, 4, Pattern(5 * 494, 4));
  EXPECT_THAT(Chain(a), ElementsAre(1, 2, 4, 3, 6));
  EXPECT_THAT(FreeChain(), IsEmpty());
  EXPECT_EQ(file->GetNextBlockNumber(), 7u);
  Reopen();
  EXPECT_EQ(Load(a, 4), Pattern(5 * 494, 4));
  EXPECT_EQ(Load(c, 3), Pattern(100, 3));
  // The previous links follow the new order.
  EXPECT_EQ(StoredBlock(3).previous, 4u);
  EXPECT_EQ(StoredBlock(6).previous, 3u);
}

// 1000 bytes are 12 more than two blocks hold (988), so the chain has three.
TEST_F(BlobFileTest, FreeingPutsTheWholeChainOnTheFreeChain) {
  CreateBlobFile();
  std::uint32_t first = Save(0, 1, Pattern(1000, 1));
  Free(first, 1);
  EXPECT_EQ(first, 0u);
  EXPECT_THAT(FreeChain(), ElementsAre(3, 2, 1));
  Reopen();
  EXPECT_THAT(FreeChain(), ElementsAre(3, 2, 1));
  // 512 bytes ahead of the blocks, then the three freed blocks at their full size.
  EXPECT_EQ(StoredBytes().size(), 512u + 3 * 512) << "files never shrink";
}

// The chain is stamped 1 but freed as 99. FreeLocal passes true as the third argument of
// FreeBlobChain, which accepts this; the next test passes false.
TEST_F(BlobFileTest, FreeingAdoptsBlocksStampedWithTheOldID) {
  CreateBlobFile();
  std::uint32_t first = Save(0, 1, Pattern(1000, 1));
  // Posting an emptied value frees it under the value's new ID.
  Free(first, 99);
  EXPECT_THAT(FreeChain(), ElementsAre(3, 2, 1));
}

TEST_F(BlobFileTest, FreeBlobChainWithoutAdoptRefusesAForeignChain) {
  CreateBlobFile();
  std::uint32_t first = Save(0, 1, Pattern(1000, 1));
  EXPECT_EQ(RaisedCode([&] { file->FreeBlobChain(cursor.get(), first, false, 7, 2); }),
            KURA_MEMOCORRUPT);
  // The refusal comes before anything is changed: the caller's first block is still 1 and no block
  // was freed. The same call with the matching ID then succeeds and sets it to 0.
  EXPECT_EQ(first, 1u);
  EXPECT_THAT(FreeChain(), IsEmpty());
  EXPECT_TRUE(file->FreeBlobChain(cursor.get(), first, false, 7, 1));
  EXPECT_EQ(first, 0u);
}

// SaveLocal returns on an empty value before it allocates, so the buffer gets no first block and
// the file does not grow.
TEST_F(BlobFileTest, SavingAnEmptyBufferWritesNothing) {
  CreateBlobFile();
  TBlobBuffer buffer(cursor.get());
  buffer.SetBlobID(1);
  buffer.Save();
  EXPECT_EQ(buffer.GetFirstBlock(), 0u);
  EXPECT_EQ(file->GetNextBlockNumber(), 1u);
}

// Values of random sizes around multiples of the data area, saved over each
// other, freed and reloaded, against a plain model of what each record holds.
TEST_F(BlobFileTest, RandomSizesAgainstAModel) {
  for (std::uint16_t block_size : {64, 512}) {
    SCOPED_TRACE(block_size);
    CreateBlobFile(block_size);
    const std::uint32_t per_block = file->GetDataBytesPerBlock();
    // The fixed seed repeats the same steps on each run, so a failing step can be reproduced.
    std::mt19937 random(20240601);
    struct Record {
      std::uint32_t first = 0;
      std::uint32_t id = 0;
      std::vector<std::uint8_t> value;
    };
    std::vector<Record> records(6);
    std::uint32_t next_id = 1;
    for (int step = 0; step < 400; ++step) {
      Record& record = records[random() % records.size()];
      const int action = static_cast<int>(random() % 10);
      // Of ten draws, seven save, one frees and two load and compare.
      if (action < 7) {
        // One byte short of, exactly at, or one byte past a block boundary.
        const std::int64_t blocks = random() % 8;
        const std::int64_t around = static_cast<std::int64_t>(random() % 3) - 1;
        // Signed arithmetic keeps 0 blocks minus one byte at -1, which is then raised to 0;
        // unsigned it would wrap to a huge size. With 494 bytes per block, one block gives 493,
        // 494 or 495.
        const auto size = static_cast<std::uint32_t>(std::max<std::int64_t>(0, blocks * per_block + around));
        record.id = next_id++;
        record.value = Pattern(size, record.id);
        record.first = Save(record.first, record.id, record.value);
        if (size == 0) {
          EXPECT_EQ(record.first, 0u);
        }
      } else if (action < 8) {
        Free(record.first, record.id);
        // The model must forget the bytes too, as a later load of this record is expected to be
        // empty.
        record.value.clear();
      } else {
        EXPECT_EQ(Load(record.first, record.id), record.value) << "step " << step;
      }
      // Steps 49, 99 and so on to 399 reopen the file, so later steps also work on chains saved
      // before a reopen.
      if (step % 50 == 49) Reopen();
    }
    Reopen();
    // Every value reads back, every chain is sound, and every block of the
    // file is either in exactly one chain or on the free chain.
    std::multiset<std::uint32_t> used;
    // A multiset keeps a block that turns up twice as two entries, which the checks below depend
    // on.
    for (Record& record : records) {
      EXPECT_EQ(Load(record.first, record.id), record.value);
      EXPECT_TRUE(
          file->VerifyBlobChain(cursor.get(), {.VerifyOnly = true}, 1, record.id, record.first));
      for (std::uint32_t n : Chain(record.first)) used.insert(n);
      // Rounds up: 495 bytes at 494 per block make 2 blocks, and an empty value makes 0.
      const std::uint64_t blocks = (record.value.size() + per_block - 1) / per_block;
      EXPECT_EQ(Chain(record.first).size(), blocks);
    }
    for (std::uint32_t n : FreeChain()) used.insert(n);
    // The count alone is not enough: of five blocks, one lost and one in two chains still add up
    // to five. The next check finds the double, and together they show that each block is used
    // exactly once.
    EXPECT_EQ(used.size(), file->GetLastBlockNumber());
    EXPECT_EQ(std::set<std::uint32_t>(used.begin(), used.end()).size(), used.size());
    EXPECT_THAT(cursor->log, IsEmpty());
    file->CloseFile();
  }
}

TEST_F(BlobFileTest, LoadStartsAgainWhenTheTableChangedOnDisk) {
  CreateBlobFile();
  const std::uint32_t first = Save(0, 4, Pattern(3000, 4));
  Reopen();
  // Each reported change makes TryLoadLocal return false and the load begin again from the first
  // block. Two are well within the 32 attempts that LoadLocal allows.
  cursor->changes_to_report = 2;
  EXPECT_EQ(Load(first, 4), Pattern(3000, 4));
  EXPECT_EQ(cursor->changes_to_report, 0);
}

TEST_F(BlobFileTest, TableThatNeverStopsChangingEndsTheLoadWithAnError) {
  CreateBlobFile();
  const std::uint32_t first = Save(0, 4, Pattern(3000, 4));
  Reopen();
  cursor->changes_to_report = 1000000;
  EXPECT_EQ(RaisedCode([&] { Load(first, 4); }), KURA_KEYORRECDELETED);
  // Far fewer calls than reported changes: the load ended at its limit of attempts, not because
  // the changes ran out.
  EXPECT_LT(cursor->begin_read_calls, 1000);
}

TEST_F(BlobFileTest, StrictChangeDetectionAsksNothingBeforeReads) {
  CreateBlobFile();
  const std::uint32_t first = Save(0, 4, Pattern(3000, 4));
  Reopen();
  owner->Session()->SetStrictChangeDetection(true);
  // These changes would restart the load if it asked for them; with strict detection on it never
  // asks.
  cursor->changes_to_report = 5;
  EXPECT_EQ(Load(first, 4), Pattern(3000, 4));
  EXPECT_EQ(cursor->begin_read_calls, 0);
}

// The total size stands in the first block, so TryLoadLocal asks for that one alone. Then it knows
// that 39 more are needed and passes that number as the read-ahead.
TEST_F(BlobFileTest, ReadAheadFetchesWhatTheChainStillNeeds) {
  CreateBlobFile(512);
  const std::uint32_t first = Save(0, 1, Pattern(40 * 494, 1));
  Reopen();
  EXPECT_EQ(Load(first, 1), Pattern(40 * 494, 1));
  // The first block alone, then 32 blocks (the read-ahead limit), then the
  // last 7.
  EXPECT_EQ(file->GetReadsDone(), 3u);
}

// One record posted with two BLOBs, outside a transaction: the first grows
// the file by blocks that are still only in the cache, and the second's
// chain, fragmented by reuse, is read ahead from the last block on disk
// into them. Only the block asked for has to be on disk.
TEST_F(BlobFileTest, ReadAheadIntoBlocksNotWrittenYetIsNoError) {
  CreateBlobFile();
  std::uint32_t a = Save(0, 1, Pattern(494, 1));  // block 1
  std::uint32_t b = Save(0, 2, Pattern(494, 2));  // block 2
  std::uint32_t c = Save(0, 3, Pattern(494, 3));  // block 3
  Free(b, 2);
  Free(c, 3);
  // Freeing 2 and then 3 left 3 at the head of the free chain, so the value grows into 3 first and
  // 2 after it.
  a = Save(a, 4, Pattern(3 * 494, 4));
  ASSERT_THAT(Chain(a), ElementsAre(1, 3, 2));
  Reopen();

  const std::uint32_t d = Save(0, 5, Pattern(2 * 494, 5));  // blocks 4, 5, in the cache
  ASSERT_THAT(Chain(d), ElementsAre(4, 5));
  // After block 1 the load still needs 988 bytes and asks for two blocks from 3 on. That span
  // covers 4, which belongs to the other value and is not on disk yet.
  EXPECT_EQ(Load(a, 4), Pattern(3 * 494, 4));
  // Saving over the chain reads ahead in the same way, by what is left of the old size.
  a = Save(a, 6, Pattern(3 * 494, 6));
  Reopen();
  EXPECT_EQ(Load(a, 6), Pattern(3 * 494, 6));
  EXPECT_EQ(Load(d, 5), Pattern(2 * 494, 5));
}

TEST_F(BlobFileTest, RemoteLoadTakesSizeAndBytesFromTheReply) {
  CreateBlobFile();
  cursor->remote = true;
  std::string size(4, '\0');
  PutU32(reinterpret_cast<std::uint8_t*>(size.data()), 3);
  // The order matters: LoadRemote takes the size parameter first, as four little-endian bytes, and
  // the value's bytes second.
  cursor->reply = {size, "abc"};
  TBlobBuffer buffer(cursor.get());
  buffer.Load();
  EXPECT_EQ(std::string(buffer.GetData(), buffer.GetData() + buffer.GetSize()), "abc");
  EXPECT_FALSE(buffer.IsModified());

  cursor->reply = {size, "abcd"};
  EXPECT_EQ(RaisedCode([&] { buffer.Load(); }), KURA_UNCOMPRESS) << "size and bytes disagree";
}

TEST_F(BlobFileTest, RemoteSaveAndFreeSendHandleFlagAndSize) {
  CreateBlobFile();
  cursor->remote = true;
  TBlobBuffer buffer(cursor.get());
  // Four different bytes, so that the expected request shows the little-endian order.
  buffer.SetRemoteHandle(0x01020304);
  buffer.SetInternal(1);
  buffer.SetSize(2);
  buffer.GetData()[0] = 'h';
  buffer.GetData()[1] = 'i';
  struct Case {
    std::int64_t server_version;
    bool save;
    std::vector<std::string> request;
  };
  const std::string handle("\x04\x03\x02\x01", 4);
  // The length is given because the zero bytes would otherwise end the string after its first
  // byte.
  const std::string size("\x02\0\0\0", 4);
  // 32700 is the first server version that is sent the internal flag; 32699 must get a request
  // without it. A free still sends the size, 2, but not the bytes.
  for (const Case& c : {Case{32700, true, {handle, "\x01", size, "hi"}},
                        Case{32699, true, {handle, size, "hi"}},
                        Case{32700, false, {handle, "\x01", size}}}) {
    SCOPED_TRACE(c.server_version);
    cursor->server_version = c.server_version;
    // Parameters add up in the request, so one case's would run into the next.
    cursor->request.clear();
    if (c.save) {
      buffer.Save();
    } else {
      buffer.Free();
    }
    EXPECT_EQ(cursor->request, c.request);
  }
  EXPECT_EQ(file->GetNextBlockNumber(), 1u) << "no local block touched";
}

}  // namespace
}  // namespace kura
