// The ".BLB" file's header and block layout, opening, emptying and the
// block-level errors.

#include "engine/storage/files/blob_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/foundation/scrambler.h"
#include "engine/storage/cursor/blob_buffer.h"
#include "engine/storage/files/cache_core.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_file.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/testing/blob_test_support.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::BlobFileTest;
using testing::Pattern;
using testing::RawBlock;

// Block numbers start at 1, so 0 can stand for no block: the free chain head is 0 and the next
// number is 1 while the last is 0. Of each 512-byte block, 18 bytes go to the block's own header,
// which leaves 494 for data.
TEST_F(BlobFileTest, NewFileHasAnEmptyHeader) {
  CreateBlobFile();
  const std::vector<std::uint8_t> bytes = StoredBytes();
  ASSERT_EQ(bytes.size(), 512u);
  EXPECT_EQ(GetU32(&bytes[0]), 1u) << "one header write";
  EXPECT_EQ(bytes[8], 5);
  EXPECT_EQ(GetU32(&bytes[9]), 0u) << "free chain";
  EXPECT_EQ(GetU32(&bytes[13]), 1u) << "next block";
  EXPECT_FALSE(file->IsHeaderModified());
  EXPECT_TRUE(owner->written);
  EXPECT_EQ(file->GetDataBytesPerBlock(), 494u);
  EXPECT_EQ(file->GetLastBlockNumber(), 0u);
}

// The worked example: 1000 bytes in 512-byte blocks take three blocks used
// 494, 494 and 12 bytes, the first carrying the total size.
TEST_F(BlobFileTest, ThousandByteBlobInThreeBlocks) {
  CreateBlobFile(512);
  const std::vector<std::uint8_t> value = Pattern(1000, 1);
  const std::uint32_t first = Save(0, 77, value);
  Commit();

  EXPECT_EQ(first, 1u);
  const std::vector<std::uint8_t> bytes = StoredBytes();
  ASSERT_EQ(bytes.size(), 512u + 3 * 512);
  EXPECT_EQ(GetU32(&bytes[13]), 4u) << "next block number";
  EXPECT_EQ(GetU32(&bytes[9]), 0u) << "free chain";

  const RawBlock b1 = StoredBlock(1);
  const RawBlock b2 = StoredBlock(2);
  const RawBlock b3 = StoredBlock(3);
  // The entries refer to b1, b2 and b3 rather than copying them, so those must outlive the loop. A
  // previous or next of 0 marks an end of the chain.
  struct Expected {
    const RawBlock& block;
    std::uint32_t previous, next, used, total;
  };
  for (const Expected& e : {Expected{b1, 0, 2, 494, 1000}, Expected{b2, 1, 3, 494, 0},
                            Expected{b3, 2, 0, 12, 0}}) {
    EXPECT_EQ(e.block.previous, e.previous);
    EXPECT_EQ(e.block.next, e.next);
    EXPECT_EQ(e.block.used, e.used);
    EXPECT_EQ(e.block.total, e.total);
    EXPECT_EQ(e.block.blob_id, 77u);
  }
  std::vector<std::uint8_t> stored(b1.data.begin(), b1.data.end());
  stored.insert(stored.end(), b2.data.begin(), b2.data.end());
  // Only the first 12 bytes of the last block belong to the value (1000 - 2 x 494); the rest of
  // its data area must stay out of the comparison.
  stored.insert(stored.end(), b3.data.begin(), b3.data.begin() + 12);
  EXPECT_EQ(stored, value);

  Reopen();
  EXPECT_EQ(Load(first, 77), value);
}

// Creation stores counter 1 and the forced write stores 2. Marking the header changed raises it to
// 3 in memory, and writing that changed header raises it once more, so 4 is stored although 3
// never was.
TEST_F(BlobFileTest, HeaderWritesRaiseTheUpdateCounterOnlyWhenDue) {
  CreateBlobFile();
  EXPECT_FALSE(file->WriteHeader(false)) << "nothing modified";
  EXPECT_TRUE(file->WriteHeader(true));
  EXPECT_EQ(GetU32(&StoredBytes()[0]), 2u);
  file->MarkHeaderChanged();
  EXPECT_EQ(file->GetUpdateCounter(), 3u) << "raised in memory at once";
  EXPECT_TRUE(file->WriteHeader(false));
  EXPECT_EQ(GetU32(&StoredBytes()[0]), 4u);
}

TEST_F(BlobFileTest, StoredHeaderModifiedFlagIsIgnored) {
  CreateBlobFile();
  std::vector<std::uint8_t> bytes = StoredBytes();
  // Byte 17 holds the modified flag. It describes one program's unsaved header, so a value left in
  // the file must not make a freshly opened header look changed.
  bytes[17] = 1;
  StoreBytes(bytes);
  OpenBlobFile();
  EXPECT_FALSE(file->IsHeaderModified());
}

TEST_F(BlobFileTest, OpenRefusesAnotherVersionAndStaysClosed) {
  CreateBlobFile();
  // The last argument is the version stored in byte 8, here 4 where a new file has 5. The refusal
  // must also leave the file closed.
  EXPECT_EQ(RaisedCode([&] { ReopenWithHeader(1, 0, 4); }), KURA_OLDVERSION);
  EXPECT_FALSE(file->IsOpen());
}

TEST_F(BlobFileTest, ErrorsNameTheDatabaseAndTheTable) {
  CreateBlobFile();
  TBlock* block = nullptr;
  try {
    // Block 0 is refused before the cache or the disk is touched, so an empty file is enough to
    // raise the error.
    file->GetBlock(cursor.get(), 0, 1, false, block);
    FAIL() << "block 0 was handed out";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_MEMOCORRUPT);
    EXPECT_EQ(e.Table, "orders");
    EXPECT_EQ(e.Database, owner->Directory()->GetDatabaseName());
  }
}

TEST_F(BlobFileTest, OpenSizesCacheAndReadAheadFromTheBlockSize) {
  struct Case {
    std::uint16_t block_size;
    std::uint32_t capacity;
    std::uint32_t read_ahead;
  };
  // Default session limits: 32768 bytes and 8192 blocks of cache.
  for (const Case& c : {Case{512, 64, 32}, Case{1024, 32, 16}, Case{20000, 1, 1}}) {
    SCOPED_TRACE(c.block_size);
    CreateBlobFile(c.block_size);
    Reopen();
    EXPECT_EQ(file->GetCacheCapacity(), c.capacity);
    EXPECT_EQ(file->GetReadAheadLimit(), c.read_ahead);
  }
}

TEST_F(BlobFileTest, BlockSizeWithoutDataAreaIsRefused) {
  // The block header alone fills 18 bytes, leaving no data bytes per block, and the chain code
  // divides by that number.
  NewBlobFile(18);
  EXPECT_EQ(RaisedCode([&] { file->CreateFile(); }), KURA_BLOBLIMIT);
}

TEST_F(BlobFileTest, BlockNumberValidity) {
  CreateBlobFile();
  // 0 is valid as the reference of an empty value, even in a file without blocks.
  EXPECT_TRUE(file->IsValidBlockNumber(0));
  EXPECT_FALSE(file->IsValidBlockNumber(1)) << "no blocks yet";
  Save(0, 1, Pattern(1000, 1));
  EXPECT_TRUE(file->IsValidBlockNumber(3));
  EXPECT_FALSE(file->IsValidBlockNumber(4));
}

TEST_F(BlobFileTest, GetBlockRefusesNumbersOutsideTheFile) {
  CreateBlobFile();
  Save(0, 1, Pattern(600, 1));  // blocks 1 and 2
  TBlock* block = nullptr;
  EXPECT_EQ(RaisedCode([&] { file->GetBlock(cursor.get(), 0, 1, false, block); }),
            KURA_MEMOCORRUPT);
  // 600 bytes fill 494 and 106 bytes of blocks 1 and 2, so the next number is 3. Asking for 3
  // would append a block; 4 would leave a gap.
  EXPECT_EQ(RaisedCode([&] { file->GetBlock(cursor.get(), 4, 1, false, block); }),
            KURA_MEMOCORRUPT)
      << "only the block right after the last can be added";
  EXPECT_EQ(file->GetNextBlockNumber(), 3u);
}

TEST_F(BlobFileTest, FileMayNotGrowPastFourBillionBytes) {
  CreateBlobFile(512);
  // 512 + 7812499 x 512 = 4,000,000,000 exactly: block 7812499 still fits.
  // The file holds the blocks before it (sparse).
  ReopenWithHeader(7812499, 0);
  // The file must really reach up to block 7812498, or the new number would be refused as lying
  // beyond the file before the size limit could be tested.
  std::filesystem::resize_file(Path(), 512 + 7812498ULL * 512);
  TBlock* block = file->AllocateBlock(cursor.get());
  EXPECT_EQ(block->GetNumber(), 7812499u);
  file->ReleaseBlock(block);
  // Block 7812500 would end at 4,000,000,512. GetBlock checks this before it caches a block or
  // advances the next number, so the failed call leaves the counter alone.
  EXPECT_EQ(RaisedCode([&] { file->AllocateBlock(cursor.get()); }), KURA_TABLEFULL);
  EXPECT_EQ(file->GetNextBlockNumber(), 7812500u);
  // ReleaseBlocks discards cached blocks without writing them, so the appended block never reaches
  // the file.
  file->ReleaseBlocks();
}

// A damaged next block number would put the new block far past the end of
// the file; blocks this program appended but has not written yet (a
// transaction keeps them cached) still count.
TEST_F(BlobFileTest, ANextBlockNumberBeyondTheFileIsRefused) {
  CreateBlobFile(512);
  ReopenWithHeader(1000000, 0);
  const std::uintmax_t size = std::filesystem::file_size(Path());
  // Block 1000000 would end at 512,000,512, well under the size limit, so only the comparison with
  // the file's real length can refuse it.
  EXPECT_EQ(RaisedCode([&] { file->AllocateBlock(cursor.get()); }), KURA_HEADERCORRUPT);
  EXPECT_EQ(std::filesystem::file_size(Path()), size);

  ReopenWithHeader(1, 0);
  // Under the transaction lock, getting a block object never flushes to make room. From block 2
  // on, each number therefore lies past the end of a file that still holds just its header.
  owner->transaction_lock = true;
  for (std::uint32_t n = 1; n <= 40; ++n) {
    TBlock* block = file->AllocateBlock(cursor.get());
    EXPECT_EQ(block->GetNumber(), n);
    file->ReleaseBlock(block);
  }
  EXPECT_EQ(std::filesystem::file_size(Path()), 512u);
  file->ReleaseBlocks();
}

TEST_F(BlobFileTest, BlockDataLongerThanTheDataAreaIsRefused) {
  CreateBlobFile();
  TBlock* raw = file->AllocateBlock(cursor.get());
  // The pin takes over the use that AllocateBlock counted and gives it back when the test ends.
  TPin<TBlock> block(raw);
  std::vector<std::uint8_t> bytes(600);
  EXPECT_EQ(RaisedCode([&] { block->WriteData(0, 495, bytes.data()); }), KURA_INVALIDBLOBLEN);
  EXPECT_EQ(RaisedCode([&] { block->ReadData(0, 495, bytes.data()); }), KURA_INVALIDBLOBLEN);
  // Offset and length count together: 100 + 400 = 500 is over 494, though either alone would fit.
  EXPECT_EQ(RaisedCode([&] { block->WriteData(100, 400, bytes.data()); }), KURA_INVALIDBLOBLEN);
  EXPECT_EQ(block->WriteData(0, 494, bytes.data()), 494u);
  // A shorter write from offset 0 lowers the used count from 494 to 10. Reading more than is used
  // is no error as long as the request fits the data area.
  block->WriteData(0, 10, bytes.data());
  EXPECT_EQ(block->GetBytesUsed(), 10);
  EXPECT_EQ(block->ReadData(0, 494, bytes.data()), 10u) << "only the used bytes";
}

TEST_F(BlobFileTest, EmptyingCutsTheFileBackToItsHeader) {
  CreateBlobFile();
  Save(0, 1, Pattern(3000, 1));
  Commit();
  // The 3000 bytes took blocks 1 to 7. Those numbers are given out again after the cut, and the
  // cache finds blocks by number, so the old ones are dropped first.
  file->ReleaseBlocks();
  file->EmptyBlobFile();
  EXPECT_EQ(StoredBytes().size(), 512u);
  EXPECT_EQ(file->GetNextBlockNumber(), 1u);
  EXPECT_EQ(file->GetFreeChainHead(), 0u);
  EXPECT_TRUE(file->IsHeaderModified());
  EXPECT_EQ(Save(0, 2, Pattern(10, 2)), 1u) << "numbering starts again";
}

TEST_F(BlobFileTest, ValidateHeaderChecksVersionAndFreeChainHead) {
  struct Case {
    std::uint32_t next_block;
    std::uint32_t free_head;
    std::uint16_t error;
  };
  // A free chain head must be below the next block number: with next 4, head 3 is the last block
  // and 4 does not exist yet. A next number of 0 is refused because numbering starts at 1. Error 0
  // means nothing was raised.
  for (const Case& c : {Case{1, 0, 0}, Case{1, 1, KURA_HEADERCORRUPT}, Case{4, 3, 0},
                        Case{4, 4, KURA_HEADERCORRUPT}, Case{0, 0, KURA_HEADERCORRUPT}}) {
    SCOPED_TRACE(::testing::Message() << c.next_block << " " << c.free_head);
    CreateBlobFile();
    ReopenWithHeader(c.next_block, c.free_head);
    EXPECT_EQ(RaisedCode([&] { file->ValidateHeader(); }), c.error);
  }
}

TEST_F(BlobFileTest, EncryptedTableScramblesHeaderAndBlocks) {
  // Set before the file is created, so that the very first header write is already scrambled.
  owner->encrypted = true;
  CreateBlobFile();
  const std::vector<std::uint8_t> value = Pattern(700, 3);
  const std::uint32_t first = Save(0, 9, value);
  Commit();
  const std::vector<std::uint8_t> bytes = StoredBytes();
  EXPECT_NE(bytes[8], 5) << "header is not stored plain";
  const RawBlock raw = StoredBlock(1);
  EXPECT_NE(raw.blob_id, 9u);
  EXPECT_FALSE(std::equal(value.begin(), value.begin() + 494, raw.data.begin()));

  // Header and block header each scrambled whole from the start of the
  // key sequence, the data area separately from the start again.
  std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 512);
  UnscrambleBuffer(header.data(), header.size(), kIndexScrambleSeed1,
                   kIndexScrambleSeed2);
  EXPECT_EQ(header[8], 5);
  // 700 bytes take two blocks, of 494 and 206 bytes, so the next number is 3.
  EXPECT_EQ(GetU32(&header[13]), 3u);
  std::vector<std::uint8_t> block(bytes.begin() + 512, bytes.begin() + 1024);
  UnscrambleBuffer(block.data(), 18, kIndexScrambleSeed1, kIndexScrambleSeed2);
  UnscrambleBuffer(block.data() + 18, 494, kIndexScrambleSeed1,
                   kIndexScrambleSeed2);
  EXPECT_EQ(GetU32(&block[4]), 2u) << "next";
  EXPECT_EQ(GetU16(&block[8]), 494) << "used";
  EXPECT_EQ(GetU32(&block[10]), 9u) << "BLOB ID";
  EXPECT_EQ(GetU32(&block[14]), 700u) << "total";
  EXPECT_TRUE(std::equal(value.begin(), value.begin() + 494, block.begin() + 18));

  Reopen();
  EXPECT_EQ(file->GetNextBlockNumber(), 3u);
  EXPECT_EQ(Load(first, 9), value);
}

TEST_F(BlobFileTest, RemoteHeaderComesFromAReplyParameter) {
  CreateBlobFile();
  std::string param(512, '\0');
  param[8] = 5;
  param[13] = 7;
  // The flag arrives set and must still read as unmodified, just as when a header is read from the
  // file.
  param[17] = 1;
  file->ReadHeaderFromReply(param);
  EXPECT_EQ(file->GetNextBlockNumber(), 7u);
  EXPECT_FALSE(file->IsHeaderModified());
  // The first 100 bytes still contain the fields set above, so it is the short length itself that
  // is refused.
  EXPECT_EQ(RaisedCode([&] { file->ReadHeaderFromReply(param.substr(0, 100)); }),
            KURA_UNCOMPRESS);
}

TEST_F(BlobFileTest, HeldBlocksSurviveDroppingTheCache) {
  CreateBlobFile();
  const std::uint32_t first = Save(0, 5, Pattern(100, 5));
  TBlock* block = nullptr;
  // GetBlock counts a use, which makes ReleaseBlocks set the block aside as an orphan instead of
  // returning it to the pool.
  ASSERT_TRUE(file->GetBlock(cursor.get(), first, 1, false, block));
  file->ReleaseBlocks();
  EXPECT_EQ(file->GetCachedBlockCount(), 0u);
  EXPECT_EQ(block->GetBlobID(), 5u) << "still a live object";
  // This last release brings the use count to 0 and hands the orphan to the pool, so the pointer
  // must not be used afterwards.
  file->ReleaseBlock(block);
}

}  // namespace
}  // namespace kura
