/*
 * Exercises the index file from two sides: through the calls of an open handle, and through the
 * raw bytes it leaves on disk, read at fixed offsets. The tests share the fixture's file_, table_
 * and cursor_: a definition fills a header slot, the cursor puts keys into the index of the slot
 * it stands on, and WriteHeader stores the header. Changes to the header stay in memory until that
 * write, so a test that reads raw bytes or opens a new handle writes first. Slot 0 is the primary
 * index, secondary indexes fill the slots from 1 to 30, and the built-in indexes have slots of
 * their own beyond those.
 */
#include "engine/storage/files/index_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/testing/index_file_fixture.h"
#include "engine/storage/testing/index_tree_check.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/raw_file.h"

namespace kura {
namespace {

using testing::CheckTree;
using testing::IndexFileTest;
using testing::NumberKey;
using testing::PatchRawFile;
using testing::ReadRawFile;
using testing::TestDescriptor;

// The header starts with 14 bytes of its own fields, followed by slots of 120 bytes: slot 1 begins
// at 134. Slots 0 to 32 end at 14 + 33 * 120 = 3974, which is where the tests below find the
// active record count.
constexpr std::size_t SlotOffset(int slot) { return 14 + 120 * static_cast<std::size_t>(slot); }

TEST_F(IndexFileTest, FreshFileIsAHeaderWithTheBuiltInSlots) {
  // Pages are numbered from 1. Number 0 means "no page", so it is valid as a pointer even in a
  // file without pages, while 1 becomes valid only once that page exists.
  EXPECT_EQ(file_->GetNextPageNumber(1), 1u);
  EXPECT_TRUE(file_->IsValidPageNumber(0));
  EXPECT_FALSE(file_->IsValidPageNumber(1));
  // The write is not forced, so its success shows that a newly created file holds a header still
  // waiting to be stored.
  EXPECT_TRUE(file_->WriteHeader(false));
  file_->CloseFile();

  const std::vector<std::uint8_t> raw = ReadRawFile(IndexPath());
  ASSERT_EQ(raw.size(), kIndexHeaderSize);
  EXPECT_EQ(GetU32(raw.data()), 1u);  // written once
  // Byte 8 is the format version, byte 13 the number of stored secondary indexes. The built-in
  // slots are not part of that number, which is why it is 0 here.
  EXPECT_EQ(raw[8], 5);
  EXPECT_EQ(GetU32(raw.data() + 9), 1u);
  EXPECT_EQ(raw[13], 0);
  // A name is stored as a length byte and room for 30 characters, so the two-byte key size follows
  // at offset 31 of the slot.
  const std::uint8_t* deleted = raw.data() + SlotOffset(kRecordIdIndexSlot);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(deleted + 1), deleted[0]), "Sys Deleted");
  EXPECT_EQ(GetU16(deleted + 31), 5);
  EXPECT_EQ(deleted[36], kcNone);
  const std::uint8_t* text = raw.data() + SlotOffset(kTextIndexSlot);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "Sys Text");
  EXPECT_EQ(GetU16(text + 31), 68);
  EXPECT_EQ(text[36], kcFull);
}

TEST_F(IndexFileTest, HeaderFieldsAtTheirOffsets) {
  TIndexDescriptor d =
      TestDescriptor("ByName", 9, false, kcDuplicateByte, {.NoCounts = true, .Descending = true});
  d.CaseInsensitive = 1;
  d.KeyFieldCount = 2;
  d.FieldNumbers = {3, 1};
  d.FieldDescending = {0, 1};
  UseIndex(1, d);
  // The four bytes all differ, so a wrong byte order or a value cut short would show when the
  // number is read back.
  file_->SetActiveRecordCount(0x01020304);
  file_->SetRootPageNumber(1, 0);
  file_->WriteHeader(false);
  file_->CloseFile();
  const std::vector<std::uint8_t> raw = ReadRawFile(IndexPath());
  const std::uint8_t* slot = raw.data() + SlotOffset(1);
  EXPECT_EQ(raw[13], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot + 1), slot[0]), "ByName");
  EXPECT_EQ(GetU16(slot + 31), 9);
  EXPECT_EQ(slot[33], 1);  // descending
  EXPECT_EQ(slot[34], 1);  // case-insensitive
  EXPECT_EQ(slot[35], 0);  // unique
  EXPECT_EQ(slot[36], kcDuplicateByte);
  EXPECT_EQ(slot[37], 2);
  // The descending flags take one byte per key field from offset 38. With room for 16 fields they
  // end at 53, so the field numbers start at 54 with two bytes each, the second one at 56.
  EXPECT_EQ(slot[38 + 1], 1);
  EXPECT_EQ(GetU16(slot + 54), 3);
  EXPECT_EQ(GetU16(slot + 56), 1);
  EXPECT_EQ(slot[100], 1);  // no counts
  EXPECT_EQ(GetU32(raw.data() + 3974), 0x01020304u);
}

// A slot whose only set field is any one of them is still stored: unused
// slots are left as the cleared bytes, so each field must count as use.
TEST(IndexHeaderTest, ASlotWithAnyOneFieldSetIsStored) {
  using TSetField = void (*)(TIndexDescriptor&);
  // Each setter changes a single field of an otherwise cleared slot. The array cases avoid element
  // 0, so looking at the first element alone would not be enough, and 300 needs both bytes of a
  // field number.
  const std::vector<std::pair<const char*, TSetField>> cases = {
      {"name", [](TIndexDescriptor& d) { d.Name = "N"; }},
      {"key size", [](TIndexDescriptor& d) { d.KeySize = 7; }},
      {"descending", [](TIndexDescriptor& d) { d.Descending = 1; }},
      {"case-insensitive", [](TIndexDescriptor& d) { d.CaseInsensitive = 1; }},
      {"unique", [](TIndexDescriptor& d) { d.Unique = 1; }},
      {"compression", [](TIndexDescriptor& d) { d.Compression = kcFull; }},
      {"key field count", [](TIndexDescriptor& d) { d.KeyFieldCount = 2; }},
      {"a field descending", [](TIndexDescriptor& d) { d.FieldDescending[15] = 1; }},
      {"a field number", [](TIndexDescriptor& d) { d.FieldNumbers[9] = 300; }},
      {"root page", [](TIndexDescriptor& d) { d.RootPage = 0x01020304; }},
      {"free page", [](TIndexDescriptor& d) { d.FreePage = 9; }},
      {"removal mark", [](TIndexDescriptor& d) { d.RemovalMark = 1; }},
      {"data page", [](TIndexDescriptor& d) { d.DataPage = 11; }},
      {"no counts", [](TIndexDescriptor& d) { d.NoCounts = 1; }},
      {"temporary", [](TIndexDescriptor& d) { d.Temporary = 1; }},
  };
  for (const auto& [field, set] : cases) {
    SCOPED_TRACE(field);
    // Slot 5 is used while the secondary index count stays 0: whether a slot is stored depends on
    // its contents, not on the count.
    TIndexHeader held = TIndexHeader::Fresh();
    set(held.Slots[5]);
    // The image is filled with a non-zero byte first, so that a part Encode failed to write would
    // be seen, both in the decoded slots and in the check of slot 6, which covers bytes 734 to
    // 853.
    std::vector<std::uint8_t> image(kIndexHeaderSize, 0xEE);
    held.Encode(image.data());
    TIndexHeader read;
    read.Decode(image.data());
    EXPECT_EQ(read.Slots, held.Slots);
    // The bytes of the unused slots after it are zero, whatever was there.
    EXPECT_TRUE(std::all_of(image.begin() + static_cast<std::ptrdiff_t>(SlotOffset(6)),
                            image.begin() + static_cast<std::ptrdiff_t>(SlotOffset(7)),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

TEST_F(IndexFileTest, RefusedHeadersAtOpen) {
  // Each case spoils one header byte. Version 4 at offset 8 is not the current 5, and an index
  // count of 33 at offset 13 is above the 30 slots secondary indexes may use.
  struct Case {
    std::size_t offset;
    std::uint8_t value;
    std::uint16_t code;
  } cases[] = {{8, 4, KURA_OLDVERSION}, {13, 33, KURA_HEADERCORRUPT}};
  file_->WriteHeader(true);
  file_->CloseFile();
  const std::vector<std::uint8_t> sound = ReadRawFile(IndexPath());
  for (const Case& c : cases) {
    // The sound bytes go back first, so the fault of the previous case does not remain and decide
    // the error code of this one.
    PatchRawFile(IndexPath(), 0, sound);
    PatchRawFile(IndexPath(), c.offset, {c.value});
    auto file = NewFile();
    try {
      file->OpenFile();
      // Reached only if the open accepts the header. Without it, a missing exception would let the
      // case pass unnoticed.
      ADD_FAILURE() << "opened";
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, c.code);
      EXPECT_EQ(e.Table, "orders");
      EXPECT_EQ(e.Database, Folder());
    }
  }
}

TEST_F(IndexFileTest, HeaderIsWrittenOnlyWhenChangedOrForced) {
  // The update counter rises once for each write really done: 1 here, still 1 after the unforced
  // call with nothing changed, 2 after the forced one, and 3 after the record count changes.
  // Reopening finds the same 3.
  EXPECT_TRUE(file_->WriteHeader(false));
  EXPECT_FALSE(file_->WriteHeader(false));
  EXPECT_TRUE(file_->WriteHeader(true));
  EXPECT_EQ(file_->GetUpdateCounter(), 2u);
  file_->IncActiveRecordCount();
  EXPECT_TRUE(file_->HeaderModified());
  EXPECT_TRUE(file_->WriteHeader(false));
  EXPECT_TRUE(table_->Written());
  Reopen();
  EXPECT_EQ(file_->GetUpdateCounter(), 3u);
  EXPECT_EQ(file_->GetActiveRecordCount(), 1u);
  EXPECT_FALSE(file_->HeaderModified());
}

TEST_F(IndexFileTest, TemporaryIndexLivesOutsideTheStoredHeader) {
  file_->DefineSecondaryIndex(TestDescriptor("A", 4, true));
  file_->DefineSecondaryIndex(TestDescriptor("B", 4, true));
  TIndexDescriptor temp = TestDescriptor("T", 4, true);
  temp.Temporary = 1;
  file_->DefineSecondaryIndex(temp);
  EXPECT_EQ(file_->GetSecondaryIndexCount(), 3);

  // Its pages go to a temporary file in the private folder, numbered apart.
  cursor_->SetSlot(3);
  for (std::uint8_t n = 1; n <= 50; ++n) {
    // The keys differ only in their last byte, so n gives 50 distinct keys in ascending order.
    const std::vector<std::uint8_t> key = {0, 0, 0, n};
    cursor_->InsertKey(key.data(), n);
  }
  // The 50 keys fit in one page. The temporary index therefore goes on to page number 2, while the
  // main file, asked through slot 1, still has no page and stays at 1.
  EXPECT_EQ(file_->GetNextPageNumber(3), 2u);
  EXPECT_EQ(file_->GetNextPageNumber(1), 1u);
  // The only changed pages belong to the temporary index. A flush with false passes them over and
  // reports nothing written; it takes true to write them to the temporary file.
  EXPECT_FALSE(file_->FlushPages(false));
  EXPECT_TRUE(file_->FlushPages(true));
  EXPECT_TRUE(file_->WriteHeader(false));
  EXPECT_EQ(CheckTree(*cursor_).Entries.size(), 50u);

  std::vector<std::string> temporaries;
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
    if (entry.path().filename() != "orders.IDX") temporaries.push_back(entry.path().string());
  }
  ASSERT_EQ(temporaries.size(), 1u);
  EXPECT_EQ(std::filesystem::path(temporaries[0]).extension(), ".IDX");
  // Page 1 lies one page size into the file, so a file with a single page is two page sizes long.
  EXPECT_EQ(std::filesystem::file_size(temporaries[0]), 2 * kIndexPageSize);

  const std::vector<std::uint8_t> raw = ReadRawFile(IndexPath());
  ASSERT_EQ(raw.size(), kIndexHeaderSize);
  // Three indexes are held in memory, but the stored count leaves the temporary one out and its
  // slot 3 is written as unused.
  EXPECT_EQ(raw[13], 2);
  EXPECT_EQ(raw[SlotOffset(3)], 0);  // no name
  EXPECT_EQ(GetU16(raw.data() + SlotOffset(3) + 31), 0);

  // Closing deletes the temporary file. The same handle opened again knows only the two indexes
  // the stored header lists.
  file_->CloseFile();
  EXPECT_FALSE(std::filesystem::exists(temporaries[0]));
  file_->OpenFile();
  EXPECT_EQ(file_->GetSecondaryIndexCount(), 2);
}

// A removed index leaves its free chain parked in the slot past the used
// ones. A temporary index placed there starts with no free chain (those are
// main-file pages), and the stored header keeps the chain where it was.
TEST_F(IndexFileTest, TemporaryIndexInTheSlotOfARemovedOne) {
  UseIndex(1, TestDescriptor("A", 4, true));
  for (std::uint32_t n = 1; n <= 3000; ++n) {
    const std::vector<std::uint8_t> key = NumberKey(n, 4);
    cursor_->InsertKey(key.data(), n);
  }
  // Removing every key again leaves emptied pages on the free chain, whose head is the slot's
  // FreePage. The rest of the test needs such a chain, so it stops if the head is 0.
  for (std::uint32_t n = 1; n <= 3000; ++n) {
    const std::vector<std::uint8_t> key = NumberKey(n, 4);
    cursor_->RemoveKey(key.data());
  }
  const std::uint32_t chain = file_->GetIndexDescriptor(1).FreePage;
  ASSERT_NE(chain, 0u);
  // This was the only secondary index, so slot 1 itself is now the first slot past the used ones.
  // It keeps its chain, and the next definition will land in it.
  file_->DeleteIndexDescriptor(1, true);
  ASSERT_EQ(file_->GetIndexDescriptor(1).FreePage, chain);

  TIndexDescriptor temp = TestDescriptor("T", 4, true);
  temp.Temporary = 1;
  file_->DefineSecondaryIndex(temp);
  EXPECT_EQ(file_->GetIndexDescriptor(1).FreePage, 0u);
  // The cursor still stands on slot 1, so these keys go into the temporary index. Had it kept the
  // old chain head, it would look for main-file page numbers in its own file.
  for (std::uint32_t n = 1; n <= 100; ++n) {
    const std::vector<std::uint8_t> key = NumberKey(n, 4);
    cursor_->InsertKey(key.data(), n);
  }
  EXPECT_EQ(CheckTree(*cursor_).Entries.size(), 100u);
  Reopen();
  EXPECT_EQ(file_->GetSecondaryIndexCount(), 0);
  EXPECT_EQ(file_->GetIndexDescriptor(1).FreePage, chain);

  // Dropped or removed, the temporary index gives the chain back to its slot.
  for (const bool remove : {false, true}) {
    // The second round starts from what the first one left, so a chain lost by dropping would also
    // show up when removing.
    SCOPED_TRACE(remove);
    file_->DefineSecondaryIndex(temp);
    EXPECT_EQ(file_->GetIndexDescriptor(1).FreePage, 0u);
    if (remove) {
      file_->DeleteIndexDescriptor(1, true);
    } else {
      file_->DropTemporaryIndexes();
    }
    EXPECT_EQ(file_->GetSecondaryIndexCount(), 0);
    EXPECT_EQ(file_->GetIndexDescriptor(1).FreePage, chain);
  }
}

// A permanent index defined after a temporary one is stored in the slot the
// temporary one leaves, so the stored header has no empty slot among its used
// ones.
TEST_F(IndexFileTest, IndexDefinedAfterATemporaryOneIsStored) {
  file_->DefineSecondaryIndex(TestDescriptor("A", 4, true));
  TIndexDescriptor temp = TestDescriptor("T", 4, true);
  temp.Temporary = 1;
  file_->DefineSecondaryIndex(temp);
  // In memory A, T and B hold slots 1, 2 and 3. The stored header skips T, so the new handle below
  // finds B in slot 2 and slot 3 empty.
  file_->DefineSecondaryIndex(TestDescriptor("B", 6, false));
  // In memory the slots stay as defined while the table is open.
  EXPECT_EQ(file_->GetIndexDescriptor(3).Name, "B");
  file_->WriteHeader(false);
  file_->CloseFile();

  file_ = NewFile();
  file_->OpenFile();
  EXPECT_EQ(file_->GetSecondaryIndexCount(), 2);
  EXPECT_EQ(file_->GetIndexDescriptor(1).Name, "A");
  EXPECT_EQ(file_->GetIndexDescriptor(2).Name, "B");
  EXPECT_EQ(file_->GetIndexDescriptor(2).KeySize, 6);
  EXPECT_EQ(file_->GetIndexDescriptor(3), TIndexDescriptor{});
}

// One handle stores its header with a temporary index left out, then without
// any, then after another program changed the stored header: each time the
// stored header is the held one less its temporary slots.
TEST_F(IndexFileTest, StoredHeaderFollowsTheHeldOneAcrossWrites) {
  // Decodes the bytes on disk without going through the handle, which stays open meanwhile. This
  // works because the table is not encrypted; the header would otherwise be scrambled.
  auto stored = [&] {
    const std::vector<std::uint8_t> raw = ReadRawFile(IndexPath());
    TIndexHeader header;
    header.Decode(raw.data());
    return header;
  };
  file_->DefineSecondaryIndex(TestDescriptor("A", 4, true));
  TIndexDescriptor temp = TestDescriptor("T", 4, true);
  temp.Temporary = 1;
  file_->DefineSecondaryIndex(temp);
  file_->SetActiveRecordCount(5);
  ASSERT_TRUE(file_->WriteHeader(false));
  TIndexHeader written = stored();
  EXPECT_EQ(written.SecondaryIndexCount, 1);
  EXPECT_EQ(written.Slots[1].Name, "A");
  EXPECT_EQ(written.Slots[2], TIndexDescriptor{});

  file_->DropTemporaryIndexes();
  // Dropping the temporary index has freed slot 2, so B takes it, and the held and stored slots
  // now agree one to one.
  file_->DefineSecondaryIndex(TestDescriptor("B", 6, false));
  file_->IncActiveRecordCount();
  ASSERT_TRUE(file_->WriteHeader(false));
  written = stored();
  TIndexHeader held = file_->Header();
  held.Modified = 0;
  EXPECT_EQ(written.SecondaryIndexCount, 2);
  EXPECT_EQ(written.Slots[2].Name, "B");
  EXPECT_EQ(written.ActiveRecordCount, 6u);
  EXPECT_EQ(written.Slots, held.Slots);
  EXPECT_EQ(written.UpdateCounter, held.UpdateCounter);

  // Another program's commit: a later counter and another record count.
  const std::uint32_t theirs = written.UpdateCounter + 10;
  testing::PatchRawFile(IndexPath(), 0, testing::U32Bytes(theirs));
  testing::PatchRawFile(IndexPath(), 3974, testing::U32Bytes(40));
  // The header has to be read again before the change. Counting on from the values held before
  // would store 6 + 1 = 7 records instead of 40 + 1 = 41.
  file_->ReadHeader();
  file_->IncActiveRecordCount();
  ASSERT_TRUE(file_->WriteHeader(false));
  written = stored();
  EXPECT_EQ(written.UpdateCounter, theirs + 1);
  EXPECT_EQ(written.ActiveRecordCount, 41u);
  EXPECT_EQ(written.Slots, held.Slots);
}

TEST_F(IndexFileTest, DefinitionsThatAreRefused) {
  const std::uint16_t blob = table_->AddField(kFieldTypeBlob, 8, "Notes");
  const std::uint16_t number = table_->AddField(kFieldTypeInteger, 4, "Code");
  file_->DefineSecondaryIndex(TestDescriptor("ByCode", 9, false));
  TIndexDescriptor with_blob = TestDescriptor("ByNotes", 9, false);
  with_blob.KeyFieldCount = 1;
  with_blob.FieldNumbers[0] = blob;
  TIndexDescriptor many_fields = TestDescriptor("Wide", 9, false);
  many_fields.KeyFieldCount = 17;
  struct Case {
    const char* name;
    TIndexDescriptor descriptor;
    std::uint16_t code;
  } cases[] = {
      {"no name", TestDescriptor("", 9, false), KURA_INDEXNAMEREQUIRED},
      {"starts with a digit", TestDescriptor("1st", 9, false), KURA_INVALIDINDEXNAME},
      {"same name in other case with blanks", TestDescriptor(" bycode ", 9, false),
       KURA_INDEXEXISTS},
      {"BLOB key field", with_blob, KURA_SEARCHCOLREQD},
      {"17 key fields", many_fields, KURA_INDEXLIMIT},
  };
  // A refused definition must leave the header as it was, so the cases can run one after another
  // against the same file and the count is still 1 afterwards.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedCode([&] { file_->DefineSecondaryIndex(c.descriptor); }), c.code);
  }
  EXPECT_EQ(file_->GetSecondaryIndexCount(), 1);
  try {
    file_->DefineSecondaryIndex(with_blob);
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.Index, "ByNotes");
    EXPECT_EQ(e.Field, "Notes");
  }

  // A 31st index is refused before anything else is looked at.
  for (int i = 2; i <= 30; ++i) {
    file_->DefineSecondaryIndex(TestDescriptor("I" + std::to_string(i), 9, false));
  }
  // A descriptor without a name raises KURA_INDEXNAMEREQUIRED while there is room, as in the first
  // case above. Getting KURA_INDEXLIMIT instead shows that the limit is checked before the name.
  EXPECT_EQ(RaisedCode([&] { file_->DefineSecondaryIndex(TestDescriptor("", 9, false)); }),
            KURA_INDEXLIMIT);

  // The primary index: once only, never on a BLOB, always unique.
  TIndexDescriptor primary = TestDescriptor("ignored", 5, false);
  primary.KeyFieldCount = 1;
  primary.FieldNumbers[0] = blob;
  EXPECT_EQ(RaisedCode([&] { file_->DefinePrimaryIndex(primary); }), KURA_SEARCHCOLREQD);
  // The refused attempt has not counted as a definition: with a field of a permitted type the same
  // descriptor is accepted.
  primary.FieldNumbers[0] = number;
  file_->DefinePrimaryIndex(primary);
  // Slot 0 takes neither the name nor the non-unique setting it was given: it is stored nameless
  // and unique.
  EXPECT_EQ(file_->GetIndexDescriptor(0).Name, "");
  EXPECT_EQ(file_->GetIndexDescriptor(0).Unique, 1);
  EXPECT_FALSE(file_->GetNoPrimaryIndex());
  try {
    file_->DefinePrimaryIndex(primary);
    ADD_FAILURE() << "redefined";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_PRIMARYKEYREDEFINE);
    // The primary index has no name of its own, so the error carries this label instead.
    EXPECT_EQ(e.Index, "Primary");
  }
}

// Names are stored cut to 30 bytes: two that differ only after that are the
// same name.
TEST_F(IndexFileTest, LongNamesAreComparedAsStored) {
  const std::string stem(30, 'N');
  file_->DefineSecondaryIndex(TestDescriptor(stem + "first", 9, false));
  EXPECT_EQ(file_->GetIndexDescriptor(1).Name, stem);
  const TIndexDescriptor second = TestDescriptor(stem + "second", 9, false);
  // The name has to be cut before it is compared. At full length the two differ, and the
  // definition would add a second index with the same stored name.
  EXPECT_EQ(RaisedCode([&] { file_->DefineSecondaryIndex(second); }), KURA_INDEXEXISTS);
  EXPECT_EQ(file_->GetSecondaryIndexCount(), 1);
}

TEST_F(IndexFileTest, PrimaryIndexWithoutFieldsMeansNone) {
  // No key fields are given, so slot 0 stays fully cleared; even the unique flag passed in is not
  // kept.
  file_->DefinePrimaryIndex(TestDescriptor("", 0, true));
  EXPECT_TRUE(file_->GetNoPrimaryIndex());
  EXPECT_EQ(file_->GetIndexDescriptor(0), TIndexDescriptor{});
}

TEST_F(IndexFileTest, RemovedDescriptorIsParkedPastTheUsedSlots) {
  for (int i = 1; i <= 5; ++i) {
    file_->DefineSecondaryIndex(TestDescriptor("I" + std::to_string(i), 4, true));
  }
  // The slots after the removed one move down by one, and I2 goes to slot 5, the first past the
  // four still in use. The used slots thus stay without a gap.
  file_->DeleteIndexDescriptor(2, true);
  EXPECT_EQ(file_->GetSecondaryIndexCount(), 4);
  const char* expected[] = {"", "I1", "I3", "I4", "I5", "I2"};
  for (int slot = 1; slot <= 5; ++slot) {
    EXPECT_EQ(file_->GetIndexDescriptor(slot).Name, expected[slot]);
  }
  // The next definition takes over the parked slot.
  file_->DefineSecondaryIndex(TestDescriptor("I6", 4, true));
  EXPECT_EQ(file_->GetIndexDescriptor(5).Name, "I6");
}

TEST_F(IndexFileTest, RemovingFromThirtyIndexesKeepsTheOthers) {
  // The last, the first and a middle slot: nothing moves, everything moves, or only the slots
  // behind the removed one do.
  for (int removed : {30, 1, 17}) {
    SCOPED_TRACE(removed);
    file_->CloseFile();
    file_ = NewFile();
    file_->CreateFile();
    for (int i = 1; i <= 30; ++i) {
      file_->DefineSecondaryIndex(TestDescriptor("I" + std::to_string(i), 4, true));
    }
    file_->DeleteIndexDescriptor(removed, true);
    EXPECT_EQ(file_->GetSecondaryIndexCount(), 29);
    // The slot number advances only for indexes that remain. With 17 removed, I16 stays in slot
    // 16, I18 is expected in 17 and I30 in 29, which leaves slot 30 for I17.
    for (int i = 1, slot = 1; i <= 30; ++i) {
      if (i == removed) continue;
      EXPECT_EQ(file_->GetIndexDescriptor(slot++).Name, "I" + std::to_string(i));
    }
    EXPECT_EQ(file_->GetIndexDescriptor(30).Name, "I" + std::to_string(removed));
  }
}

TEST_F(IndexFileTest, RemovingThePrimaryIndexSetsTheFlag) {
  TIndexDescriptor primary = TestDescriptor("", 5, true);
  primary.KeyFieldCount = 1;
  primary.FieldNumbers[0] = table_->AddField(kFieldTypeInteger, 4);
  file_->DefinePrimaryIndex(primary);
  // Slot 0 is fixed, so removing the primary index clears its key size and sets the flag rather
  // than moving other indexes into its place.
  file_->DeleteIndexDescriptor(0, true);
  EXPECT_TRUE(file_->GetNoPrimaryIndex());
  EXPECT_EQ(file_->GetIndexDescriptor(0).KeySize, 0);
}

TEST_F(IndexFileTest, NamesAreFoundWithoutRegardToCase) {
  file_->DefineSecondaryIndex(TestDescriptor("ByDate", 4, true));
  EXPECT_TRUE(file_->IndexNameExists("BYDATE"));
  EXPECT_TRUE(file_->IndexNameExists("bydate"));
  EXPECT_FALSE(file_->IndexNameExists("ByDay"));
  EXPECT_FALSE(file_->IndexNameExists("Sys Text"));  // beyond the used slots
}

TEST_F(IndexFileTest, EmptiedFileKeepsItsDescriptorsButNoPages) {
  UseIndex(1, TestDescriptor("ix", 4, true));
  for (std::uint8_t n = 1; n <= 200; ++n) {
    const std::vector<std::uint8_t> key = {0, 0, 1, n};
    cursor_->InsertKey(key.data(), n);
  }
  for (std::uint8_t n = 1; n <= 100; ++n) {
    const std::vector<std::uint8_t> key = {0, 0, 1, n};
    cursor_->RemoveKey(key.data());
  }
  file_->FlushPages(false);
  file_->SetActiveRecordCount(100);
  // The cached pages are let go before the file is cut back, as they belong to page numbers that
  // will no longer exist.
  file_->ReleasePages(false);
  file_->EmptyIndexes();
  // Only the header remains. Root and free page go back to 0 and numbering starts again at 1,
  // since any older pointer would lead past the end of the file.
  EXPECT_EQ(file_->GetFileSize(), static_cast<std::int64_t>(kIndexHeaderSize));
  EXPECT_EQ(file_->GetIndexDescriptor(1).Name, "ix");
  EXPECT_EQ(file_->GetRootPageNumber(1), 0u);
  EXPECT_EQ(file_->GetIndexDescriptor(1).FreePage, 0u);
  EXPECT_EQ(file_->GetNextPageNumber(1), 1u);
  EXPECT_EQ(file_->GetActiveRecordCount(), 0u);
  // The reset values are still waiting in memory; they reach the disk with the next WriteHeader.
  EXPECT_TRUE(file_->HeaderModified());
}

TEST_F(IndexFileTest, EncryptedTableScramblesHeaderAndPages) {
  table_->SetEncrypted(true);
  UseIndex(1, TestDescriptor("ix", 8, false, kcFull));
  for (std::uint32_t n = 1; n <= 300; ++n) {
    // The index is not unique, so the last four bytes of the key hold the record number, high byte
    // first: 300 gives 1 and 44. The second byte cycles through 0 to 6, so keys arrive out of
    // order and share long stretches for the compression to work on.
    const std::vector<std::uint8_t> key = {'K', static_cast<std::uint8_t>(n % 7), 0, 0,
                                           0, 0, static_cast<std::uint8_t>(n >> 8),
                                           static_cast<std::uint8_t>(n)};
    cursor_->InsertKey(key.data(), n);
  }
  // Equal trees before and after reopening show that the scrambled pages are read back as they
  // were written.
  const auto before = CheckTree(*cursor_);
  Reopen();
  EXPECT_EQ(CheckTree(*cursor_), before);
  file_->CloseFile();
  const std::vector<std::uint8_t> raw = ReadRawFile(IndexPath());
  EXPECT_NE(raw[8], 5);  // the version byte is scrambled too
  // The first byte of page 1 is its page type, which stored plainly would read as one of these
  // two.
  EXPECT_NE(raw[kIndexPageSize], ptRootLeaf);
  EXPECT_NE(raw[kIndexPageSize], ptLeaf);
}

TEST_F(IndexFileTest, SettingADescriptorKeepsItsChains) {
  file_->DefineSecondaryIndex(TestDescriptor("A", 4, true));
  const std::vector<std::uint8_t> key = {0, 0, 0, 1};
  // Adding one key and removing it again puts the page it used on the free chain, giving the slot
  // a chain head to keep.
  cursor_->InsertKey(key.data(), 1);
  cursor_->RemoveKey(key.data());
  file_->SetDataPageNumber(1, 1);
  const std::uint32_t free_head = file_->GetIndexDescriptor(1).FreePage;
  ASSERT_NE(free_head, 0u);
  // The new definition replaces the name and key size but not the page chains. They describe pages
  // already in the file, which could no longer be found if their heads were overwritten.
  file_->SetIndexDescriptor(1, TestDescriptor("B", 6, false));
  TIndexDescriptor d = file_->GetIndexDescriptor(1);
  EXPECT_EQ(d.Name, "B");
  EXPECT_EQ(d.KeySize, 6);
  EXPECT_EQ(d.FreePage, free_head);
  EXPECT_EQ(d.DataPage, 1u);
  // Clearing follows the same rule: the definition goes, the chain heads stay. It acts on the
  // local copy here, not on the slot in the file.
  TIndexFile::ClearIndexDescriptor(d);
  EXPECT_EQ(d.Name, "");
  EXPECT_EQ(d.FreePage, free_head);
  EXPECT_EQ(d.DataPage, 1u);
}

}  // namespace
}  // namespace kura
