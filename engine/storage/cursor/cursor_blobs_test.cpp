/*
 * Drives the cursor's BLOB calls directly on record buffers. Opening a BLOB puts a negative
 * reference into the buffer's field, reads and writes go through that reference, and the last free
 * puts back the first block of the stored value, or zero when nothing is stored. Changes stay with
 * the open BLOB until they are posted; freeing it earlier drops them. The BLOB file's next block
 * number and free chain head show when blocks are taken, given back and used again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/testing/blob_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::kNotesCode;
using testing::kNotesMemo;
using testing::kNotesPic;
using testing::kNotesTitle;
using testing::TextPattern;
using testing::TRecordBytes;

// Open mode for BLOBs that are to be written; the opens that pass 0 instead are followed by reads
// or frees, not by writes.
constexpr std::uint8_t kReadWrite = 2;

class CursorBlobsTest : public testing::BlobTableTest {
 protected:
  // Gives the tests the block counters: the next block number moves when the file grows, and a
  // free chain head of 0 means that no block is waiting for reuse.
  TBlobFile& Blobs() { return NotesTable().BlobFile(); }
};

TEST_F(CursorBlobsTest, AnOpenBlobIsReadAndWrittenThroughItsReference) {
  TRecordBytes record = AddNote(1);
  // Not zero, so that the check after the open proves the call has set the size.
  std::uint32_t size = 99;
  ASSERT_EQ(
      Notes().OpenBlob(kNotesPic, record.data(), kReadWrite, {.TableDescriptors = true}, size), 0);
  EXPECT_EQ(size, 0u);
  // An empty open BLOB: a negative reference, the field NULL.
  EXPECT_LT(FieldValue(record, kNotesPic), 0);
  // The null flag follows the length of the value, not whether a BLOB is open, so callers must not
  // use it to tell if a free is due.
  EXPECT_TRUE(FieldNull(record, kNotesPic));
  EXPECT_TRUE(Notes().IsValidBlobHandle(FieldValue(record, kNotesPic)));
  // A handle is accepted with either sign. Zero, the value of a field without a BLOB, is no
  // handle.
  EXPECT_TRUE(Notes().IsValidBlobHandle(-FieldValue(record, kNotesPic)));
  EXPECT_FALSE(Notes().IsValidBlobHandle(0));

  // Writing past the end fills the gap with zero bytes.
  ASSERT_EQ(Notes().PutBlob(kNotesPic, record.data(), 20, "12345", 5, true), 0);
  ASSERT_EQ(Notes().GetBlobSize(kNotesPic, record.data(), size, true), 0);
  // The value ends where the last write ended: offset 20 plus 5 bytes. Bytes 0 to 19 were never
  // written.
  EXPECT_EQ(size, 25u);
  EXPECT_FALSE(FieldNull(record, kNotesPic));
  // Filled with 'x' so that the 20 zero bytes compared below can only have come from the read.
  std::string all(25, 'x');
  std::uint32_t count = 0;
  ASSERT_EQ(Notes().GetBlob(kNotesPic, record.data(), 0, all.data(), 25, count, true), 0);
  EXPECT_EQ(all, std::string(20, '\0') + "12345");

  // Cut to nothing, the field reads NULL again while the BLOB stays open.
  ASSERT_EQ(Notes().TruncateBlob(kNotesPic, record.data(), 0, true), 0);
  EXPECT_TRUE(FieldNull(record, kNotesPic));
  EXPECT_LT(FieldValue(record, kNotesPic), 0);
  ASSERT_EQ(Notes().FreeBlob(kNotesPic, record.data(), true), 0);
  // Nothing was posted for this field, so there is no first block to put back and it returns to 0.
  EXPECT_EQ(FieldValue(record, kNotesPic), 0);
}

TEST_F(CursorBlobsTest, ReadsPastTheEndReturnTheBytesThereAre) {
  TRecordBytes record = AddNote(1);
  Write(record, kNotesPic, "0123456789");
  // One read and its expected outcome: the bytes delivered, whose number is also the expected
  // count, and the returned code.
  struct Read {
    std::uint32_t offset, length;
    std::string bytes;
    std::uint16_t code;
  };
  // A read that ends exactly at byte 10 succeeds, while one that starts there reports the end.
  // Offset 9 with length 4 delivers the single byte "9" along with KURA_ENDOFBLOB, so that code
  // does not mean an empty result. In the last row 8 + 4294967295 wraps to 7 in 32 bits; a limit
  // check on that sum would miss the end.
  for (const Read& r : {Read{0, 10, "0123456789", 0}, Read{3, 2, "34", 0},
                        Read{9, 4, "9", KURA_ENDOFBLOB}, Read{10, 4, "", KURA_ENDOFBLOB},
                        Read{4000000000u, 4, "", KURA_ENDOFBLOB},
                        Read{8, 4294967295u, "89", KURA_ENDOFBLOB}}) {
    SCOPED_TRACE(r.offset);
    // Ten bytes are enough even for the row with the huge length, because only bytes that exist
    // are copied.
    std::string target(10, '#');
    // A count that no row expects, so a read that delivers nothing must still set it to 0.
    std::uint32_t count = 77;
    EXPECT_EQ(
        Notes().GetBlob(kNotesPic, record.data(), r.offset, target.data(), r.length, count, true),
        r.code);
    EXPECT_EQ(count, r.bytes.size());
    EXPECT_EQ(target.substr(0, count), r.bytes);
  }
}

TEST_F(CursorBlobsTest, RefusalsCarryTheirCodes) {
  TRecordBytes record = AddNote(1);
  std::uint32_t size = 0;
  std::uint32_t count = 0;
  char byte = 0;
  // Not a BLOB field.
  EXPECT_EQ(
      Notes().OpenBlob(kNotesCode, record.data(), kReadWrite, {.TableDescriptors = true}, size),
      KURA_NOTABLOB);
  EXPECT_EQ(Notes().PutBlob(kNotesTitle, record.data(), 0, "x", 1, true), KURA_NOTABLOB);
  // No BLOB open in the field.
  EXPECT_EQ(Notes().GetBlob(kNotesMemo, record.data(), 0, &byte, 1, count, true),
            KURA_INVALIDBLOBHANDLE);
  // A write does not open the BLOB by itself: every access needs an OpenBlob on the same buffer
  // first.
  EXPECT_EQ(Notes().PutBlob(kNotesMemo, record.data(), 0, "x", 1, true), KURA_INVALIDBLOBHANDLE);
  EXPECT_EQ(Notes().TruncateBlob(kNotesMemo, record.data(), 0, true), KURA_INVALIDBLOBHANDLE);
  EXPECT_EQ(Notes().GetBlobSize(kNotesMemo, record.data(), size, true), KURA_INVALIDBLOBHANDLE);
  EXPECT_EQ(Notes().FreeBlob(kNotesMemo, record.data(), true), KURA_INVALIDBLOBHANDLE);

  // A reference that was freed is stale: a copy of the buffer still holds it.
  ASSERT_EQ(
      Notes().OpenBlob(kNotesMemo, record.data(), kReadWrite, {.TableDescriptors = true}, size), 0);
  // Copies the reference, not the BLOB. The free below resets the field in `record` only, so this
  // buffer goes on naming a handle that no longer exists.
  TRecordBytes stale = record;
  ASSERT_EQ(Notes().FreeBlob(kNotesMemo, record.data(), true), 0);
  // The code depends on the call: opening through a stale reference gives KURA_INVALIDBLOBOFFSET,
  // using one gives KURA_INVALIDBLOBHANDLE.
  EXPECT_EQ(
      Notes().OpenBlob(kNotesMemo, stale.data(), kReadWrite, {.TableDescriptors = true}, size),
      KURA_INVALIDBLOBOFFSET);
  EXPECT_EQ(Notes().GetBlobSize(kNotesMemo, stale.data(), size, true), KURA_INVALIDBLOBHANDLE);
  EXPECT_FALSE(Notes().IsValidBlobHandle(FieldValue(stale, kNotesMemo)));

  // A value that would end past 4 GiB.
  ASSERT_EQ(
      Notes().OpenBlob(kNotesMemo, record.data(), kReadWrite, {.TableDescriptors = true}, size), 0);
  // 4294967295 + 2 is 4294967297, which would wrap to 1 in 32 bits. The write is refused as a
  // whole, so the size checked below is still 0.
  EXPECT_EQ(Notes().PutBlob(kNotesMemo, record.data(), 4294967295u, "xy", 2, true),
            KURA_INVALIDBLOBLEN);
  ASSERT_EQ(Notes().GetBlobSize(kNotesMemo, record.data(), size, true), 0);
  EXPECT_EQ(size, 0u);

  // At most 128 BLOBs are open in one cursor.
  std::vector<TRecordBytes> copies(127, AddNote(2));
  // The memo opened above in `record` still holds one place, so these 127 bring the cursor to
  // exactly 128. The buffers are copies of one record, yet each open takes a place of its own,
  // since a BLOB is tied to the buffer's field and not to the record number.
  for (TRecordBytes& copy : copies) {
    ASSERT_EQ(
        Notes().OpenBlob(kNotesPic, copy.data(), kReadWrite, {.TableDescriptors = true}, size), 0);
  }
  TRecordBytes one_more = AddNote(3);
  EXPECT_EQ(
      Notes().OpenBlob(kNotesPic, one_more.data(), kReadWrite, {.TableDescriptors = true}, size),
      KURA_OPENBLOBLIMIT);
  // A refused open leaves the field as it was, so there is no reference to free.
  EXPECT_EQ(FieldValue(one_more, kNotesPic), 0);
  // Re-opening one that is open needs no new place.
  EXPECT_EQ(
      Notes().OpenBlob(kNotesPic, copies[0].data(), kReadWrite, {.TableDescriptors = true}, size),
      0);
}

// Opens of one field are counted. Two opens share one reference, and it stays valid until the
// second free.
TEST_F(CursorBlobsTest, EachOpenNeedsItsFree) {
  TRecordBytes record = AddNote(1);
  Write(record, kNotesMemo, "twelve bytes");
  ASSERT_TRUE(Post(record));
  // Taken while the BLOB is closed, because an open one has its reference in the field where the
  // first block is otherwise found.
  const std::uint32_t first = FirstBlock(record, kNotesMemo);
  ASSERT_NE(first, 0u);

  std::uint32_t size = 0;
  ASSERT_EQ(Notes().OpenBlob(kNotesMemo, record.data(), 0, {.TableDescriptors = true}, size), 0);
  const std::int32_t reference = FieldValue(record, kNotesMemo);
  ASSERT_EQ(Notes().OpenBlob(kNotesMemo, record.data(), 0, {.TableDescriptors = true}, size), 0);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(FieldValue(record, kNotesMemo), reference);
  ASSERT_EQ(Notes().FreeBlob(kNotesMemo, record.data(), true), 0);
  // One open is still outstanding, so the buffer must keep the reference.
  EXPECT_EQ(FieldValue(record, kNotesMemo), reference);
  ASSERT_EQ(Notes().FreeBlob(kNotesMemo, record.data(), true), 0);
  // The last free puts the stored first block back, so the buffer can be saved or opened again as
  // if it had not been touched.
  EXPECT_EQ(FirstBlock(record, kNotesMemo), first);
  EXPECT_FALSE(FieldNull(record, kNotesMemo));
  EXPECT_FALSE(Notes().IsValidBlobHandle(reference));
}

TEST_F(CursorBlobsTest, PostedBlobsGrowShrinkAndGiveTheirBlocksBack) {
  TRecordBytes record = AddNote(1);
  // Kept so that the stored record can be fetched and compared with the buffer after each posting.
  const std::uint32_t n = TDataCursor::GetRecordLink(record.data());
  // Blocks hold 46 bytes: 200 bytes take 5 blocks, 500 take 11.
  Write(record, kNotesMemo, TextPattern(200, 1));
  // 90 bytes take 2 blocks, since 2 x 46 is 92.
  Write(record, kNotesPic, TextPattern(90, 2));
  ASSERT_TRUE(Post(record));
  EXPECT_GT(FirstBlock(record, kNotesMemo), 0u);
  // Posting updates the buffer as well as the file: the references are replaced by first blocks
  // and both hold the same bytes.
  EXPECT_EQ(Stored(n), record);
  EXPECT_EQ(Read(record, kNotesMemo), TextPattern(200, 1));
  EXPECT_EQ(Read(record, kNotesPic), TextPattern(90, 2));
  const std::uint32_t blob_id = TDataCursor::GetBlobId(record.data(),
                                                       NotesTable().GetFieldDesc(kNotesMemo));
  EXPECT_NE(blob_id, 0u);

  // Growing: the chain takes more blocks; the value gets a new BLOB ID.
  Write(record, kNotesMemo, TextPattern(500, 3));
  ASSERT_TRUE(Post(record));
  EXPECT_NE(TDataCursor::GetBlobId(record.data(), NotesTable().GetFieldDesc(kNotesMemo)),
            blob_id);
  // The file at its largest in this test: 11 blocks for the memo and 2 for the picture. The free
  // chain is empty, so the five blocks of the old memo are all part of the new one.
  const std::uint32_t grown_end = Blobs().GetNextBlockNumber();
  EXPECT_EQ(Blobs().GetFreeChainHead(), 0u);

  // Shrinking gives the surplus back to the free chain.
  Write(record, kNotesMemo, TextPattern(30, 4));
  ASSERT_TRUE(Post(record));
  // 30 bytes need one block, so 10 of the 11 become free.
  EXPECT_NE(Blobs().GetFreeChainHead(), 0u);
  EXPECT_EQ(Read(record, kNotesMemo), TextPattern(30, 4));

  // Cut to nothing: NULL in the buffer at once; posting frees the blocks.
  std::uint32_t size = 0;
  ASSERT_EQ(
      Notes().OpenBlob(kNotesMemo, record.data(), kReadWrite, {.TableDescriptors = true}, size), 0);
  ASSERT_EQ(Notes().TruncateBlob(kNotesMemo, record.data(), 0, true), 0);
  EXPECT_TRUE(FieldNull(record, kNotesMemo));
  // The buffer reads NULL before this, but the last memo block is released only here.
  ASSERT_TRUE(Post(record));
  EXPECT_EQ(FirstBlock(record, kNotesMemo), 0u);
  EXPECT_TRUE(FieldNull(record, kNotesMemo));
  EXPECT_EQ(Stored(n), record);

  // The freed blocks are used again before the file grows.
  TRecordBytes other = AddNote(2);
  Write(other, kNotesMemo, TextPattern(500, 5));
  ASSERT_TRUE(Post(other));
  // 500 bytes need 11 blocks, just as many as the first record's memo gave back: 10 by shrinking
  // and 1 by being emptied.
  EXPECT_EQ(Blobs().GetNextBlockNumber(), grown_end);
  EXPECT_EQ(Read(other, kNotesMemo), TextPattern(500, 5));
  // The picture of the first record kept its own blocks through all the reuse.
  EXPECT_EQ(Read(record, kNotesPic), TextPattern(90, 2));
}

TEST_F(CursorBlobsTest, OnlyChangedBlobsArePostedAndUnpostedChangesAreDropped) {
  TRecordBytes record = AddNote(1);
  Write(record, kNotesMemo, "0123456789");
  ASSERT_TRUE(Post(record));
  const TRecordBytes posted = record;

  // Reading changes nothing.
  std::uint32_t size = 0;
  // Opened as an engine handle, so the posting that follows also closes it and the buffer can be
  // compared byte for byte.
  ASSERT_EQ(Notes().OpenBlob(kNotesMemo, record.data(), 0,
                             {.TableDescriptors = true, .Internal = true}, size),
            0);
  // False means that no BLOB was changed and nothing was written.
  EXPECT_FALSE(Post(record));
  EXPECT_EQ(record, posted);

  // Bytes overwritten in place, the size unchanged, are posted.
  ASSERT_EQ(
      Notes().OpenBlob(kNotesMemo, record.data(), kReadWrite, {.TableDescriptors = true}, size), 0);
  // The length stays 10, so a change has to be noticed by the write itself and not by comparing
  // sizes.
  ASSERT_EQ(Notes().PutBlob(kNotesMemo, record.data(), 2, "AB", 2, true), 0);
  ASSERT_TRUE(Post(record));
  // Posted, the buffer holds the first block again.
  EXPECT_GT(FieldValue(record, kNotesMemo), 0);
  EXPECT_EQ(Read(record, kNotesMemo), "01AB456789");

  // Freed without posting: the stored value stays.
  const TRecordBytes before = record;
  ASSERT_EQ(
      Notes().OpenBlob(kNotesMemo, record.data(), kReadWrite, {.TableDescriptors = true}, size), 0);
  // Longer than the stored 10 bytes, so both the new content and the new length have to be dropped
  // by the free.
  ASSERT_EQ(Notes().PutBlob(kNotesMemo, record.data(), 0, "zzzzzzzzzzzzzzzzzz", 18, true), 0);
  ASSERT_EQ(Notes().FreeBlob(kNotesMemo, record.data(), true), 0);
  EXPECT_EQ(record, before);
  EXPECT_EQ(Read(record, kNotesMemo), "01AB456789");
}

// One posting serves one record. With changed BLOBs of two records open, the cursor cannot post
// either without leaving the other behind, and raises KURA_MEMOCORRUPT.
TEST_F(CursorBlobsTest, ModifiedBlobsOfTwoRecordsAreRefusedBeforeAnyIsWritten) {
  TRecordBytes first = AddNote(1);
  TRecordBytes second = AddNote(2);
  Write(first, kNotesMemo, "first");
  ASSERT_TRUE(Post(first));
  const std::uint32_t end = Blobs().GetNextBlockNumber();

  // 300 bytes take 7 blocks where the stored "first" has 1. Had this value been written before the
  // refusal, the file would have grown and the end compared below would differ.
  Write(first, kNotesMemo, TextPattern(300, 1));
  Write(second, kNotesMemo, "second");
  EXPECT_EQ(RaisedCode([&] { Post(second); }), KURA_MEMOCORRUPT);
  EXPECT_EQ(Blobs().GetNextBlockNumber(), end);
  // Drops both pending changes, so the reads below show what the file holds.
  Notes().FreeAllBlobs({.All = true});
  TRecordBytes stored = Stored(TDataCursor::GetRecordLink(first.data()));
  EXPECT_EQ(Read(stored, kNotesMemo), "first");
  EXPECT_TRUE(FieldNull(Stored(TDataCursor::GetRecordLink(second.data())), kNotesMemo));
}

TEST_F(CursorBlobsTest, ABlobHeldOpenForAnotherRecordStaysOutOfThePostedOne) {
  TRecordBytes shown = AddNote(1);
  Write(shown, kNotesMemo, "shown");
  ASSERT_TRUE(Post(shown));
  TRecordBytes edited = AddNote(2);
  Write(edited, kNotesMemo, "edited");
  // The dataset reads another record's memo while this one is edited.
  std::uint32_t size = 0;
  // Opened without Internal, as a dataset does for a record it displays. It is unchanged, so it
  // does not count as a second modified record and does not stop the posting.
  ASSERT_EQ(Notes().OpenBlob(kNotesMemo, shown.data(), 0, {.TableDescriptors = true}, size), 0);
  ASSERT_TRUE(Post(edited));
  EXPECT_EQ(Read(edited, kNotesMemo), "edited");
  // The held handle is still open and still shows its own record.
  EXPECT_LT(FieldValue(shown, kNotesMemo), 0);
  // The posting took no part of this handle's count, so its owner still has to free it.
  ASSERT_EQ(Notes().FreeBlob(kNotesMemo, shown.data(), true), 0);
  EXPECT_EQ(Read(shown, kNotesMemo), "shown");
}

TEST_F(CursorBlobsTest, EngineHandlesGoAtPostingAndAllGoAtClose) {
  TRecordBytes record = AddNote(1);
  TRecordBytes other = AddNote(2);
  std::uint32_t size = 0;
  // Internal marks a handle the engine opened for itself. The one opened next lacks the mark and
  // belongs to its caller.
  ASSERT_EQ(Notes().OpenBlob(kNotesMemo, record.data(), kReadWrite,
                             {.TableDescriptors = true, .Internal = true}, size),
            0);
  ASSERT_EQ(Notes().OpenBlob(kNotesPic, other.data(), kReadWrite, {.TableDescriptors = true}, size),
            0);
  const std::int32_t internal = FieldValue(record, kNotesMemo);
  const std::int32_t held = FieldValue(other, kNotesPic);
  // Without All, only internal handles are closed; those a caller holds survive.
  Notes().FreeAllBlobs({.All = false});
  EXPECT_FALSE(Notes().IsValidBlobHandle(internal));
  EXPECT_TRUE(Notes().IsValidBlobHandle(held));

  // Re-opened read-write by the engine, a held handle becomes internal and
  // goes with the engine's handles.
  ASSERT_EQ(Notes().OpenBlob(kNotesPic, other.data(), kReadWrite,
                             {.TableDescriptors = true, .Internal = true}, size),
            0);
  Notes().FreeAllBlobs({.All = false});
  EXPECT_FALSE(Notes().IsValidBlobHandle(held));
  // The buffer's reference is stale now: a fresh one opens again.
  EXPECT_EQ(Notes().OpenBlob(kNotesPic, other.data(), kReadWrite, {.TableDescriptors = true}, size),
            KURA_INVALIDBLOBOFFSET);
  // FreeAllBlobs is given no buffer, so it cannot reset the fields that name its handles. Reading
  // the stored record again is what gets rid of the stale reference.
  other = Stored(TDataCursor::GetRecordLink(other.data()));

  ASSERT_EQ(Notes().OpenBlob(kNotesPic, other.data(), kReadWrite, {.TableDescriptors = true}, size),
            0);
  Notes().Close();
  Notes().Open();
  // Closing the cursor ends caller-held handles too. The buffer lives outside the cursor and still
  // carries the old number, which must not be valid after the reopening.
  EXPECT_FALSE(Notes().IsValidBlobHandle(FieldValue(other, kNotesPic)));
}

TEST_F(CursorBlobsTest, EmptyingARecordsBlobsFreesTheirBlocksAtPosting) {
  TRecordBytes record = AddNote(1);
  Write(record, kNotesMemo, TextPattern(100, 1));
  Write(record, kNotesPic, TextPattern(100, 2));
  ASSERT_TRUE(Post(record));
  const std::uint32_t end = Blobs().GetNextBlockNumber();

  // Works in two steps: the fields turn NULL in the buffer now, and the blocks stay in use until
  // the posting, so the change can still be given up before that.
  Notes().EmptyRecordBlobs(record.data());
  EXPECT_TRUE(FieldNull(record, kNotesMemo));
  EXPECT_TRUE(FieldNull(record, kNotesPic));
  ASSERT_TRUE(Post(record));
  EXPECT_EQ(FirstBlock(record, kNotesMemo), 0u);
  EXPECT_EQ(FirstBlock(record, kNotesPic), 0u);
  EXPECT_NE(Blobs().GetFreeChainHead(), 0u);
  // Every block is free again: a value of both sizes fits without growth.
  TRecordBytes other = AddNote(2);
  Write(other, kNotesMemo, TextPattern(200, 3));
  ASSERT_TRUE(Post(other));
  // Two values of 100 bytes gave back 3 blocks each. The new 200 bytes need 5 of those 6, which
  // works only if both chains were freed.
  EXPECT_EQ(Blobs().GetNextBlockNumber(), end);
}

TEST_F(CursorBlobsTest, FreeRecordBlobsReleasesTheOpenFieldsOfABuffer) {
  TRecordBytes record = AddNote(1);
  Write(record, kNotesMemo, "memo");
  ASSERT_TRUE(Post(record));
  std::uint32_t size = 0;
  ASSERT_EQ(Notes().OpenBlob(kNotesMemo, record.data(), 0, {.TableDescriptors = false}, size), 0);
  ASSERT_EQ(
      Notes().OpenBlob(kNotesPic, record.data(), kReadWrite, {.TableDescriptors = false}, size), 0);
  ASSERT_EQ(Notes().PutBlob(kNotesPic, record.data(), 0, "pic", 3, false), 0);
  const std::int32_t pic = FieldValue(record, kNotesPic);
  // Closes whatever is open in this one buffer without posting. The memo goes back to its stored
  // block; the picture was never stored, so its field becomes 0 and its three bytes are lost.
  Notes().FreeRecordBlobs(record.data());
  EXPECT_GT(FieldValue(record, kNotesMemo), 0);
  EXPECT_EQ(FieldValue(record, kNotesPic), 0);
  EXPECT_FALSE(Notes().IsValidBlobHandle(pic));
}

TEST_F(CursorBlobsTest, AClonedRecordHasBlobsOfItsOwn) {
  TRecordBytes record = AddNote(1);
  Write(record, kNotesMemo, TextPattern(120, 7));
  ASSERT_TRUE(Post(record));
  // The clone is made from the record the cursor stands on, so the position has to be set first.
  ASSERT_TRUE(Notes().SetToRecNo(1));

  TRecordBytes copy(Notes().GetRecordBufferSize());
  ASSERT_EQ(Notes().CloneCurRecord(copy.data()), 0);
  // The copy's memo is a new open BLOB with the data; its Pic stays NULL.
  EXPECT_LT(FieldValue(copy, kNotesMemo), 0);
  EXPECT_TRUE(FieldNull(copy, kNotesPic));
  std::uint32_t size = 0;
  ASSERT_EQ(Notes().GetBlobSize(kNotesMemo, copy.data(), size, true), 0);
  EXPECT_EQ(size, 120u);
  std::string text(size, '\0');
  std::uint32_t count = 0;
  ASSERT_EQ(Notes().GetBlob(kNotesMemo, copy.data(), 0, text.data(), size, count, true), 0);
  EXPECT_EQ(text, TextPattern(120, 7));
  // Only the copy's handle is open, and changing it leaves the source.
  ASSERT_EQ(Notes().PutBlob(kNotesMemo, copy.data(), 0, "changed", 7, true), 0);
  // One free is enough: cloning leaves exactly one open on the copy's memo. The copy was never
  // posted, so its field goes to 0 and not to a block of the source.
  ASSERT_EQ(Notes().FreeBlob(kNotesMemo, copy.data(), true), 0);
  EXPECT_EQ(FieldValue(copy, kNotesMemo), 0);
  EXPECT_EQ(Read(record, kNotesMemo), TextPattern(120, 7));
}

}  // namespace
}  // namespace kura
