/*
 * Keeps one cursor on the "notes" table and moves records through it as plain byte copies of their
 * buffers. A test gets a copy from AddNote or Stored, changes BLOB values against that copy with
 * Write, and calls Post to save the BLOBs and put the copy back into the table. Write alone leaves
 * the stored record as it was. HasKey and Keys then ask the text index about the copy, using the
 * link and ID it carries.
 */
#include "engine/storage/testing/blob_table_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/storage/table/data_table.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_header.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/files/record.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/table/text_index.h"

namespace kura::testing {

// The letters run through the alphabet and repeat after 26, starting at the seed's value modulo
// 26. The seed 'a' is 97 and 97 % 26 is 19, so TextPattern(3, 'a') gives "tuv". Seeds that are 26
// apart give the same text.
std::string TextPattern(std::size_t size, char seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (seed + i) % 26);
  return text;
}

BlobTableTest::BlobTableTest() {
  TDataCursor::TTableDefinition d;
  d.Fields = {Field("Code", kFieldTypeInteger), Field("Title", kFieldTypeString, 100),
              Field("Memo", kFieldTypeBlob, 0, 0, kSubTypeMemo), Field("Pic", kFieldTypeBlob)};
  // Field numbers count from 1 in the order of d.Fields, so that order has to stay in step with
  // kNotesCode to kNotesPic.
  for (std::size_t i = 0; i < d.Fields.size(); ++i) {
    d.Fields[i].FieldNumber = static_cast<std::uint16_t>(i + 1);
  }
  // A value of 46 bytes fills one block, 47 bytes need two and 100 bytes need three (46 + 46 + 8).
  d.BlobBlockSize = 64;
  d.Indexes[kTextIndexSlot].FieldNumbers[0] = kNotesTitle;
  d.Indexes[kTextIndexSlot].FieldNumbers[1] = kNotesMemo;
  NewCursor("notes", true)->CreateTable(d);
  cursor_ = OpenCursor("notes");
}

// The write lock is held from the allocation until after the flush. The title has to fit the 100
// bytes of its field, because its length is copied as given; an empty title leaves the field as
// Clear set it.
TRecordBytes BlobTableTest::AddNote(std::int32_t code, std::string_view title) {
  TDataTable& table = NotesTable();
  table.WriteLock();
  TRecord* record = nullptr;
  EXPECT_TRUE(table.AllocateRecord(nullptr, record));
  record->Clear(true);
  std::uint8_t* buffer = record->GetBuffer();
  const TFieldDescriptor& code_field = table.GetFieldDesc(kNotesCode);
  // A field starts with its null flag and its value follows one byte later: code 7 is stored as 01
  // 07 00 00 00.
  buffer[code_field.Offset] = 1;
  PutU32(buffer + code_field.Offset + 1, static_cast<std::uint32_t>(code));
  if (!title.empty()) {
    const TFieldDescriptor& title_field = table.GetFieldDesc(kNotesTitle);
    buffer[title_field.Offset] = 1;
    std::memcpy(buffer + title_field.Offset + 1, title.data(), title.size());
  }
  record->SetModified(true);
  table.IncActiveRecordCount();
  // The copy is taken while the record is still held, because buffer points into it.
  TRecordBytes bytes(buffer, buffer + table.GetRecordLength());
  table.ReleaseRecord(record);
  table.Flush();
  table.WriteUnlock();
  return bytes;
}

// The result is a snapshot: later changes to the table don't show in it, and changes to it reach
// the table only through Post.
TRecordBytes BlobTableTest::Stored(std::uint32_t n) {
  TDataTable& table = NotesTable();
  TRecord* record = nullptr;
  EXPECT_TRUE(table.GetRecord(nullptr, n, record, {.Forward = true}));
  TRecordBytes bytes(record->GetBuffer(), record->GetBuffer() + table.GetRecordLength());
  table.ReleaseRecord(record);
  return bytes;
}

// The BLOB steps work on the caller's buffer, so the copy into the cached record has to come after
// them to carry the block numbers and IDs they set. The caller's buffer therefore ends up equal to
// the stored record. If a step throws, that buffer keeps whatever was already changed in it.
bool BlobTableTest::Post(TRecordBytes& record) {
  TDataTable& table = NotesTable();
  table.WriteLock();
  bool saved = false;
  try {
    cursor_->AssignBlobIDs(record.data(), true);
    saved = cursor_->SaveModifiedBlobs();
    cursor_->UpdateBlobFields(record.data(), true);
    cursor_->FreeAllBlobs({.All = false});
    TRecord* stored = nullptr;
    EXPECT_TRUE(table.GetRecord(nullptr, TDataCursor::GetRecordLink(record.data()), stored,
                                {.Forward = true}));
    std::memcpy(stored->GetBuffer(), record.data(), record.size());
    stored->SetModified(true);
    table.ReleaseRecord(stored);
    table.Flush();
  } catch (...) {
    // The discard comes before the unlock, so the write lock is not given up with half-made
    // changes pending. The exception then goes on to the test.
    table.Discard({.ClearCaches = false, .RereadHeaders = true});
    table.WriteUnlock();
    throw;
  }
  table.WriteUnlock();
  return saved;
}

// The value is cut to nothing first, since putting 10 bytes over a value of 100 would otherwise
// leave the old tail behind. The BLOB stays open because Post saves it from there. A failed ASSERT
// ends only this method, and the calling test runs on.
void BlobTableTest::Write(TRecordBytes& record, std::uint16_t field, std::string_view text) {
  std::uint32_t size = 0;
  ASSERT_EQ(cursor_->OpenBlob(field, record.data(), 2, {.TableDescriptors = true}, size), 0);
  ASSERT_EQ(cursor_->TruncateBlob(field, record.data(), 0, true), 0);
  ASSERT_EQ(cursor_->PutBlob(field, record.data(), 0, text.data(),
                             static_cast<std::uint32_t>(text.size()), true),
            0);
}

// The text has the size that OpenBlob reported, whatever count says; bytes that GetBlob did not
// deliver would stay zero.
std::string BlobTableTest::Read(TRecordBytes& record, std::uint16_t field) {
  std::uint32_t size = 0;
  EXPECT_EQ(cursor_->OpenBlob(field, record.data(), 0, {.TableDescriptors = true}, size), 0);
  std::string text(size, '\0');
  std::uint32_t count = 0;
  EXPECT_EQ(cursor_->GetBlob(field, record.data(), 0, text.data(), size, count, true), 0);
  EXPECT_EQ(cursor_->FreeBlob(field, record.data(), true), 0);
  return text;
}

// Reads four bytes past the null flag without looking at the flag, so call FieldNull first where
// NULL is possible. It suits Code and the first block of Memo or Pic, not the characters of Title.
std::int32_t BlobTableTest::FieldValue(const TRecordBytes& record, std::uint16_t field) {
  return static_cast<std::int32_t>(GetU32(record.data() + NotesTable().GetFieldDesc(field).Offset + 1));
}

std::uint32_t BlobTableTest::FirstBlock(const TRecordBytes& record, std::uint16_t field) {
  return static_cast<std::uint32_t>(FieldValue(record, field));
}

bool BlobTableTest::FieldNull(const TRecordBytes& record, std::uint16_t field) {
  return record[NotesTable().GetFieldDesc(field).Offset] == 0;
}

// The record's ID is part of the key, so the same word in two records makes two keys. The text
// index is made active just for the lookup, and the index that was active before is put back for
// the cursor's next use.
bool BlobTableTest::HasKey(std::uint16_t field, std::string_view word,
                           const TRecordBytes& record) {
  const TTextIndexKey key = BuildTextIndexKey(cursor_->GetTextIndexParams(), field, word,
                                              TDataCursor::GetRecordId(record.data()));
  const std::uint8_t remembered = cursor_->GetActiveIndexNumber();
  cursor_->SetActiveIndexNumber(kTextIndexSlot);
  const bool found =
      cursor_->KeyPointsToRecord(key.data(), TDataCursor::GetRecordLink(record.data()));
  cursor_->SetActiveIndexNumber(remembered);
  return found;
}

// The result keeps the order and the repeats of words: asking for red, blue, red when only red is
// indexed gives red, red.
std::vector<std::string> BlobTableTest::Keys(std::uint16_t field,
                                             const std::vector<std::string>& words,
                                             const TRecordBytes& record) {
  std::vector<std::string> found;
  for (const std::string& word : words) {
    if (HasKey(field, word, record)) found.push_back(word);
  }
  return found;
}

}  // namespace kura::testing
