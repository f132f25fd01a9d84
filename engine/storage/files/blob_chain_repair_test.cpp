// Damaged BLOB files: each fault gives its own error when used and its own
// log line (and repair) when verified, never a crash or an endless walk.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/cursor/blob_buffer.h"
#include "engine/storage/files/blob_file.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/testing/blob_test_support.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::BlobFileTest;
using testing::Pattern;
using testing::RawBlock;

// Appears in the tests as the "# 12" at the end of each chain finding.
constexpr std::uint32_t kRecord = 12;
constexpr std::uint32_t kId = 7;

// The data area is filled with all 494 pattern bytes whatever `used` says, so a load that ignores
// `used` returns extra bytes and fails the comparison. 494 is what a 512-byte block holds after
// its 18-byte header.
RawBlock Block(std::uint32_t previous, std::uint32_t next, std::uint16_t used,
               std::uint32_t blob_id, std::uint32_t total, std::uint32_t seed) {
  RawBlock block;
  block.previous = previous;
  block.next = next;
  block.used = used;
  block.blob_id = blob_id;
  block.total = total;
  block.data = Pattern(494, seed);
  return block;
}

class DamagedBlobTest : public BlobFileTest {
 protected:
  // A 512-byte-block file holding exactly these blocks.
  void Build(const std::vector<std::pair<std::uint32_t, RawBlock>>& blocks,
             std::uint32_t free_head = 0) {
    // The file is created empty and closed, and the blocks are then stored behind the engine's
    // back, since saving values normally would not produce such chains. The header is set last,
    // from the highest block number: blocks 1 and 3 give a next block number of 4, whatever order
    // they are listed in.
    CreateBlobFile(512);
    file->CloseFile();
    std::uint32_t last = 0;
    for (const auto& [number, block] : blocks) {
      StoreBlock(number, block);
      last = std::max(last, number);
    }
    ReopenWithHeader(last + 1, free_head);
  }

  // `first` is passed by reference because a repair sets it to 0 when the record must lose its
  // value. Findings are added to the cursor's log, so a test that runs several passes clears the
  // log in between or expects the findings of both.
  bool Verify(bool verify_only, std::uint32_t& first, bool adopt = false) {
    return file->VerifyBlobChain(cursor.get(), {.VerifyOnly = verify_only, .Adopt = adopt}, kRecord,
                                 kId, first);
  }

  // Cuts the same 494-byte pattern that Block() stores, so the result is what a block with `used`
  // equal to `bytes` should load as. Beyond 494 it would be padded with zeros.
  std::vector<std::uint8_t> Data(std::uint32_t seed, std::size_t bytes) {
    std::vector<std::uint8_t> data = Pattern(494, seed);
    data.resize(bytes);
    return data;
  }
};

// Each case runs twice on a fresh file, since a repair changes the bytes. Verifying must report
// the same findings as repairing, without the ", error fixed" ending, and must leave file and
// header as they were.
TEST_F(DamagedBlobTest, HeaderFaultsAreReportedAndRepaired) {
  struct Case {
    const char* name;
    std::uint32_t blocks;       // whole blocks in the file
    std::uint32_t extra_bytes;  // past them
    std::uint32_t next_block;
    std::uint32_t free_head;
    std::vector<std::string> findings;
  };
  const std::vector<Case> cases = {
      {"sound", 3, 0, 4, 3, {}},
      {"sound and empty", 0, 0, 1, 0, {}},
      // 512 + 3 x 512 + 100 bytes: cut back to 2048, next block number 4.
      {"misaligned", 3, 100, 4, 0, {"BLOB blocks not aligned on even block size boundaries"}},
      {"misaligned, wrong count", 3, 100, 6, 0,
       {"BLOB blocks not aligned on even block size boundaries",
        "Physical BLOB block count not correct"}},
      {"free head past the end", 3, 0, 4, 9, {"Invalid free BLOB block pointer in header"}},
      {"free head in a file without blocks", 0, 0, 1, 2,
       {"Invalid free BLOB block pointer in header"}},
      {"negative free head", 3, 0, 4, 0x80000001u, {"Invalid free BLOB block pointer in header"}},
  };
  for (const Case& c : cases) {
    for (bool verify_only : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.name << (verify_only ? ", verifying" : ", repairing"));
      CreateBlobFile(512);
      // A multiple of 494 bytes fills whole blocks: 3 x 494 = 1482 bytes take exactly 3 blocks, so
      // the file is 2048 bytes long before stray bytes are added.
      if (c.blocks > 0) Save(0, 1, Pattern(c.blocks * 494, 1));
      Commit();
      file->CloseFile();
      std::vector<std::uint8_t> bytes = StoredBytes();
      bytes.resize(bytes.size() + c.extra_bytes, 0xEE);
      StoreBytes(bytes);
      ReopenWithHeader(c.next_block, c.free_head);

      // The result is true just when nothing was found; a repair that succeeds still returns
      // false.
      EXPECT_EQ(file->VerifyHeader(cursor.get(), verify_only), c.findings.empty());
      std::vector<std::string> expected;
      for (const std::string& finding : c.findings) {
        expected.push_back(verify_only ? finding : finding + ", error fixed");
      }
      EXPECT_EQ(cursor->log, expected);
      const std::size_t whole = 512u + c.blocks * 512u;
      if (verify_only) {
        // The stray bytes must still be there: 2048 + 100 = 2148 in the misaligned cases.
        EXPECT_EQ(StoredBytes().size(), whole + c.extra_bytes);
        EXPECT_EQ(file->GetNextBlockNumber(), c.next_block);
        EXPECT_FALSE(file->IsHeaderModified());
      } else {
        Commit();
        EXPECT_EQ(StoredBytes().size(), whole);
        EXPECT_EQ(file->GetNextBlockNumber(), c.blocks + 1);
        // The head may be a block of the file or 0 for an empty chain, so its validity is checked
        // and not an exact number.
        EXPECT_TRUE(file->IsValidBlockNumber(file->GetFreeChainHead()));
        EXPECT_EQ(StoredBytes()[8], 5);
      }
      file->CloseFile();
    }
  }
}

TEST_F(DamagedBlobTest, StrayBytesWhoseCutFailsAreNotLoggedAsFixed) {
  CreateBlobFile(512);
  Save(0, 1, Pattern(2 * 494, 1));
  Commit();
  file->CloseFile();
  std::vector<std::uint8_t> bytes = StoredBytes();
  bytes.resize(bytes.size() + 100, 0xEE);
  StoreBytes(bytes);
  // Declared in this order so that the scope ends first, then the file list, then the fault
  // settings it refers to.
  testing::TFileFaults faults;
  testing::TFaultyFileList files(faults);
  testing::TDefaultFileListScope use(files);
  OpenBlobFile(512);
  // Armed after the file is open, so that the failure hits the cut made by the repair.
  faults.FailTruncate(1);
  EXPECT_EQ(RaisedCode([&] { file->VerifyHeader(cursor.get(), false); }), KURA_WRITEERR);
  EXPECT_TRUE(faults.Fired());
  // The finding is logged without ", error fixed" because the cut raised the error; the log must
  // not claim a repair that did not happen.
  EXPECT_THAT(cursor->log, ElementsAre("BLOB blocks not aligned on even block size boundaries"));
  EXPECT_EQ(StoredBytes(), bytes);
  // Cursor and file belong to the fixture and would outlive the local file list through which the
  // file was opened, so they are dropped while that list still exists.
  cursor.reset();
  file.reset();
}

// A chain that leads back into itself is refused when used and cut at the
// block that closes the loop when repaired, before its blocks are read again.
TEST_F(DamagedBlobTest, ChainLoops) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, RawBlock>> blocks;
    std::vector<std::uint32_t> kept;  // the blocks of the repaired chain
  };
  // The last block of each file belongs to another record, so the file
  // could hold the size the first block claims.
  const std::vector<Case> cases = {
      {"block pointing at itself",
       {{1, Block(0, 1, 494, kId, 900, 1)}, {2, Block(0, 0, 494, 99, 494, 2)}},
       {1}},
      {"longer loop",
       {{1, Block(0, 2, 494, kId, 1000, 1)},
        {2, Block(1, 1, 494, kId, 0, 2)},
        {3, Block(0, 0, 494, 99, 494, 3)}},
       {1, 2}},
  };
  const std::string recursive = "Recursive intra-block pointer in BLOB file for physical record # 12";
  const std::string mismatch = "BLOB size mismatch in BLOB file for physical record # 12";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.blocks);
    EXPECT_EQ(RaisedCode([&] { Load(1, kId); }), KURA_MEMOCORRUPT);
    std::uint32_t first = 1;
    // Free must walk the whole chain before it changes anything; freeing block by block would
    // already have put block 1 on the free chain when the loop shows up.
    EXPECT_EQ(RaisedCode([&] { Free(first, kId); }), KURA_MEMOCORRUPT);
    EXPECT_THAT(FreeChain(), IsEmpty()) << "nothing freed before the loop was seen";

    cursor->log.clear();
    // One loop gives two findings: the link is bad, and the bytes up to the cut differ from the
    // stated size, 494 against 900 or 988 against 1000.
    EXPECT_FALSE(Verify(true, first));
    EXPECT_THAT(cursor->log, ElementsAre(recursive, mismatch));
    cursor->log.clear();
    EXPECT_FALSE(Verify(false, first));
    EXPECT_THAT(cursor->log,
                ElementsAre(recursive + ", error fixed", mismatch + ", error fixed"));
    EXPECT_EQ(first, 1u);
    // Reopening makes the checks below read what the repair stored and not what was still cached.
    Reopen();
    // The chain now ends where the loop closed and its size says so.
    std::vector<std::uint8_t> expected;
    for (std::uint32_t seed : c.kept) {
      const std::vector<std::uint8_t> data = Data(seed, 494);
      expected.insert(expected.end(), data.begin(), data.end());
    }
    EXPECT_EQ(Load(1, kId), expected);
    cursor->log.clear();
    EXPECT_TRUE(Verify(true, first));
    EXPECT_THAT(cursor->log, IsEmpty());
    file->CloseFile();
  }
}

TEST_F(DamagedBlobTest, FirstBlockOfAnotherBlob) {
  // The block is sound in itself, 100 bytes used of 100, but carries ID 8 while the record asks
  // for 7.
  Build({{1, Block(0, 0, 100, 8, 100, 1)}});
  EXPECT_EQ(RaisedCode([&] { Load(1, kId); }), KURA_KEYORRECDELETED)
      << "the value belongs to another record now";

  std::uint32_t first = 1;
  EXPECT_FALSE(Verify(true, first));
  EXPECT_EQ(first, 1u);
  EXPECT_FALSE(Verify(false, first));
  EXPECT_EQ(first, 0u) << "the record loses its reference";
  EXPECT_THAT(cursor->log,
              ElementsAre("Invalid BLOB offset in BLOB file for physical record # 12",
                          "Invalid BLOB offset in BLOB file for physical record # 12, error fixed"));
}

TEST_F(DamagedBlobTest, AdoptingRestampsForeignBlocksOnlyWhenRepairing) {
  // The two blocks carry different foreign IDs, 8 and 9, and 494 + 106 matches the size of 600.
  // The owner is the one thing wrong, and with Adopt set that is no finding, so both passes return
  // true and log nothing.
  Build({{1, Block(0, 2, 494, 8, 600, 1)}, {2, Block(1, 0, 106, 9, 0, 2)}});
  std::uint32_t first = 1;
  EXPECT_TRUE(Verify(true, first, true));
  Reopen();
  EXPECT_EQ(StoredBlock(1).blob_id, 8u) << "verifying changes nothing";
  EXPECT_TRUE(Verify(false, first, true));
  Reopen();
  EXPECT_EQ(StoredBlock(1).blob_id, kId);
  EXPECT_EQ(StoredBlock(2).blob_id, kId);
  EXPECT_EQ(Load(1, kId).size(), 600u);
  EXPECT_THAT(cursor->log, IsEmpty());
}

TEST_F(DamagedBlobTest, ChainFaultsCutTheChainWhereTheyAreFound) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, RawBlock>> blocks;
    std::uint16_t load_error;
    std::vector<std::string> findings;
    std::uint32_t repaired_size;
  };
  const std::string record = " in BLOB file for physical record # 12";
  // Each case puts the fault at or right after block 1, so what remains is a prefix of block 1's
  // data. In the first case 494 + 494 + 12 makes up the stated 1000 bytes, which leaves the
  // foreign ID of block 2 as the sole fault. In the third, block 1 has a successor although it is
  // not full, so the chain ends after its 100 bytes.
  const std::vector<Case> cases = {
      {"block of another BLOB in the middle",
       {{1, Block(0, 2, 494, kId, 1000, 1)}, {2, Block(1, 3, 494, 8, 0, 2)},
        {3, Block(2, 0, 12, kId, 0, 3)}},
       KURA_KEYORRECDELETED,
       {"Invalid intra-block pointer" + record, "BLOB size mismatch" + record},
       494},
      {"link beyond the file",
       {{1, Block(0, 50, 494, kId, 1000, 1)}, {3, Block(0, 0, 0, 0, 0, 3)}},
       KURA_MEMOCORRUPT,
       {"Invalid intra-block pointer" + record, "BLOB size mismatch" + record},
       494},
      {"short block in the middle",
       {{1, Block(0, 2, 100, kId, 600, 1)}, {2, Block(1, 0, 106, kId, 0, 2)}},
       KURA_ENDOFBLOB,
       {"Invalid block size" + record, "BLOB size mismatch" + record},
       100},
      {"chain ends before the size",
       {{1, Block(0, 0, 494, kId, 1000, 1)}},
       KURA_ENDOFBLOB,
       {"BLOB size mismatch" + record},
       494},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.blocks);
    EXPECT_EQ(RaisedCode([&] { Load(1, kId); }), c.load_error);
    std::uint32_t first = 1;
    cursor->log.clear();
    EXPECT_FALSE(Verify(true, first));
    EXPECT_EQ(cursor->log, c.findings);
    cursor->log.clear();
    EXPECT_FALSE(Verify(false, first));
    // Stops here when the counts differ, because the loop below indexes the log by the number of
    // findings.
    ASSERT_EQ(cursor->log.size(), c.findings.size());
    for (std::size_t i = 0; i < c.findings.size(); ++i) {
      EXPECT_EQ(cursor->log[i], c.findings[i] + ", error fixed");
    }
    Reopen();
    EXPECT_EQ(Load(1, kId), Data(1, c.repaired_size));
    file->CloseFile();
  }
}

// A chain that holds no bytes at all is no value: repair drops the record's
// reference instead of leaving a first block that the next check rejects.
TEST_F(DamagedBlobTest, ChainWithoutBytesLosesItsReference) {
  struct Case {
    const char* name;
    RawBlock block;
  };
  // The second block claims 10 bytes and uses none, so cutting its size to the bytes present gives
  // 0, the same state as the first. Both must end with the reference cleared.
  for (const Case& c : {Case{"total size 0", Block(0, 0, 0, kId, 0, 1)},
                        Case{"no byte used", Block(0, 0, 0, kId, 10, 1)}}) {
    SCOPED_TRACE(c.name);
    Build({{1, c.block}});
    std::uint32_t first = 1;
    cursor->log.clear();
    EXPECT_FALSE(Verify(false, first));
    EXPECT_EQ(first, 0u);
    EXPECT_THAT(cursor->log,
                ElementsAre("BLOB size mismatch in BLOB file for physical record # 12, error fixed"));
    file->CloseFile();
  }
}

TEST_F(DamagedBlobTest, ReferenceBeyondTheFileIsAFindingNotACrash) {
  Build({{1, Block(0, 0, 10, kId, 10, 1)}});
  // The file has one block, so 40 names nothing that can be read. Repair clears the reference,
  // while loading through the old number is still refused.
  std::uint32_t first = 40;
  EXPECT_FALSE(Verify(false, first));
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(RaisedCode([&] { Load(40, kId); }), KURA_MEMOCORRUPT);
}

TEST_F(DamagedBlobTest, ImpossibleSizeIsRefusedBeforeAllocating) {
  // The size is 4294967280, so near the 32-bit limit that adding 493 to round up to whole blocks
  // would wrap to 477 and give 0 blocks. A one-block file holds 494 bytes.
  Build({{1, Block(0, 0, 494, kId, 0xFFFFFFF0u, 1)}});
  EXPECT_EQ(RaisedCode([&] { Load(1, kId); }), KURA_ENDOFBLOB);
}

TEST_F(DamagedBlobTest, SizeThatADamagedHeaderAllowsTakesNoMemoryBeyondTheChain) {
  // Found by fuzzing: the header counts 2952790024 blocks and the only block
  // claims 4294967196 bytes, which the check against the header lets through.
  Build({{1, Block(0, 0, 494, kId, 0xFFFFFF9Cu, 1)}});
  // The claimed size needs 8694266 blocks of 494 bytes, far below the count in this header, so the
  // walk along the chain has to find the shortage.
  ReopenWithHeader(0xB0000009u, 0);
  // The buffer is used directly because its size must be looked at after the load has failed.
  TBlobBuffer buffer(cursor.get());
  buffer.SetFirstBlock(1);
  buffer.SetBlobID(kId);
  EXPECT_EQ(RaisedCode([&] { buffer.Load(); }), KURA_ENDOFBLOB);
  // The buffer may have grown by the one block that was read, but not to the claimed size.
  EXPECT_LE(buffer.GetSize(), 494u);
}

// Record A's chain 1 -> 2 was damaged to lead into record B's block 3.
// Whether A's new value would write over block 3 or free it as surplus,
// B's value stays as it was.
TEST_F(DamagedBlobTest, SaveAndFreeNeverTakeAnotherBlobThroughADamagedLink) {
  struct Case {
    const char* name;
    std::uint32_t new_size;  // 0: the value is freed
    std::uint32_t new_id;
  };
  // The old chain is stamped 7 and the new ID is 10 in three of the cases, so the ownership check
  // cannot simply compare blocks with the new ID. 900 bytes need a second block and would write
  // over block 3; 100 bytes need one and would free it as surplus; size 0 would free the chain.
  for (const Case& c : {Case{"longer value overwrites", 900, 10},
                        Case{"shorter value frees the tail", 100, 10},
                        Case{"freed under a new ID", 0, 10},
                        Case{"freed under its own ID", 0, kId}}) {
    SCOPED_TRACE(c.name);
    Build({{1, Block(0, 3, 494, kId, 900, 1)},
           {2, Block(1, 0, 406, kId, 0, 2)},
           {3, Block(0, 0, 50, 9, 50, 3)}});
    EXPECT_EQ(RaisedCode([&] { Save(1, c.new_id, Pattern(c.new_size, 10)); }), KURA_MEMOCORRUPT);
    EXPECT_THAT(FreeChain(), IsEmpty());
    // Block 3 is loaded under its own ID 9, which shows that neither its data nor its header was
    // touched.
    EXPECT_EQ(Load(3, 9), Data(3, 50));
    file->CloseFile();
  }
}

TEST_F(DamagedBlobTest, SaveNeverFreesBlocksOfTheNewValue) {
  // The old value's tail leads back to its first block.
  Build({{1, Block(0, 2, 494, kId, 1000, 1)},
         {2, Block(1, 3, 494, kId, 0, 2)},
         {3, Block(2, 1, 12, kId, 0, 3)}});
  // 600 bytes need two blocks, so blocks 1 and 2 are reused and block 3 is surplus. Freeing from
  // there would follow its link to block 1, which by then holds the start of the new value.
  EXPECT_EQ(RaisedCode([&] { Save(1, 10, Pattern(600, 10)); }), KURA_MEMOCORRUPT);
  EXPECT_THAT(FreeChain(), IsEmpty()) << "block 1 least of all";
}

TEST_F(DamagedBlobTest, FreeChainLoopingOnItselfIsNotHandedOutTwice) {
  // Block 2 is the head and its own successor: handing it out would leave it as the head for the
  // next call.
  Build({{1, Block(0, 0, 10, kId, 10, 1)}, {2, Block(0, 2, 0, 0, 0, 2)}}, 2);
  EXPECT_EQ(RaisedCode([&] { file->AllocateBlock(cursor.get()); }), KURA_MEMOCORRUPT);
}

TEST_F(DamagedBlobTest, FreeChainLoopIsNotHandedOutTwiceToOneValue) {
  // Free blocks 2 and 3 point at each other; a three-block value would get
  // block 2 twice and run in a circle.
  Build({{1, Block(0, 0, 10, 8, 10, 1)}, {2, Block(0, 3, 0, 0, 0, 2)},
         {3, Block(0, 2, 0, 0, 0, 3)}},
        2);
  EXPECT_EQ(RaisedCode([&] { Save(0, kId, Pattern(3 * 494, kId)); }), KURA_MEMOCORRUPT);
  // The refused save must not have harmed the value that is not part of the loop.
  EXPECT_EQ(Load(1, 8), Data(1, 10));
}

TEST_F(DamagedBlobTest, FreeChainRunningIntoAHeldBlockIsRefused) {
  // Block 2 is the head and leads to block 1, so the first allocation succeeds and makes block 1
  // the next candidate.
  Build({{1, Block(0, 0, 0, 0, 0, 1)}, {2, Block(0, 1, 0, 0, 0, 2)}}, 2);
  TBlock* first = file->AllocateBlock(cursor.get());
  EXPECT_EQ(first->GetNumber(), 2u);
  TBlock* held = nullptr;
  // Holding block 1 makes it a block in use. The next allocation must refuse it, since clearing it
  // for a new value would change it under its holder.
  ASSERT_TRUE(file->GetBlock(cursor.get(), 1, 1, false, held));
  EXPECT_EQ(RaisedCode([&] { file->AllocateBlock(cursor.get()); }), KURA_MEMOCORRUPT);
  // Both blocks are given back before the fixture closes the file.
  file->ReleaseBlock(held);
  file->ReleaseBlock(first);
}

TEST_F(DamagedBlobTest, FileShorterThanItsHeaderSaysIsAReadError) {
  Build({{1, Block(0, 2, 494, kId, 1000, 1)}});
  // The header now counts three blocks while the file has one. The link to block 2 and the size of
  // 1000 both pass against the header, so the fault shows when the block is read, hence a read
  // error and not a corruption error.
  ReopenWithHeader(4, 0);
  EXPECT_EQ(RaisedCode([&] { Load(1, kId); }), KURA_READERR);
}

// Random damage to block headers: every use of the file either works or
// raises an engine error, and after repair every value loads again.
TEST_F(DamagedBlobTest, RandomHeaderDamageNeverCrashesAndRepairs) {
  // The fixed seed lets a failing round be run again with the same damage.
  std::mt19937 random(7031);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // Small blocks give longer chains: 64 bytes less the 18-byte header leave 46, so a value of
    // 300 bytes takes 7 blocks.
    CreateBlobFile(64);
    struct Record {
      std::uint32_t first;
      std::uint32_t id;
    };
    std::vector<Record> records;
    for (std::uint32_t id = 1; id <= 6; ++id) {
      records.push_back({Save(0, id, Pattern(1 + random() % 300, id)), id});
    }
    Commit();
    file->CloseFile();
    std::vector<std::uint8_t> bytes = StoredBytes();
    const std::size_t blocks = (bytes.size() - 512) / 64;
    for (int hit = 0; hit < 3; ++hit) {
      // The hit lands in the first 18 bytes of some block, its header. The file header takes the
      // first 512 bytes whatever the block size and stays intact, as does the data.
      const std::size_t at = 512 + (random() % blocks) * 64 + random() % 18;
      bytes[at] = static_cast<std::uint8_t>(random());
    }
    StoreBytes(bytes);
    OpenBlobFile(64);

    for (Record& record : records) {
      // A damaged chain may refuse to load: what matters is the checks below.
      DropFailure<EKuraEngineError>([&] { Load(record.first, record.id); });
    }
    ASSERT_NO_THROW(file->VerifyHeader(cursor.get(), false));
    // The chains are repaired after the header, and `record.first` is passed by reference, so a
    // record whose value is dropped goes on with 0. Load and Free below must accept that.
    for (Record& record : records) {
      ASSERT_NO_THROW(
          file->VerifyBlobChain(cursor.get(), {.VerifyOnly = false}, 1, record.id, record.first));
    }
    Reopen();
    for (Record& record : records) {
      // A copy is passed, so that this pass cannot change the reference the load and the free
      // below rely on.
      std::uint32_t first = record.first;
      ASSERT_TRUE(file->VerifyBlobChain(cursor.get(), {.VerifyOnly = true}, 1, record.id, first));
      ASSERT_NO_THROW(Load(record.first, record.id));
    }
    // Repaired chains share no block: freeing them all lists each block once.
    for (Record& record : records) ASSERT_NO_THROW(Free(record.first, record.id));
    const std::vector<std::uint32_t> free_chain = FreeChain();
    // A set drops duplicates, so equal sizes mean that no block was freed twice.
    EXPECT_EQ(std::set<std::uint32_t>(free_chain.begin(), free_chain.end()).size(),
              free_chain.size());
    file->CloseFile();
  }
}

}  // namespace
}  // namespace kura
