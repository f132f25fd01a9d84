/*
 * Runs cursors against tables built in the fixture's folder and checks what they report about the
 * table, how text-index parameters survive a close, and how field definitions are laid out and
 * filled. Expected values are literals, and where the form on disk matters the raw index file is
 * read or patched directly. Parameters handed to a cursor reach the file only when it closes, so
 * those tests close or destroy the cursor before they look at the bytes, and open a new one after
 * patching them. The field tests follow a definition through both its decoded form and its stored
 * image, then down to the bytes of a record buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/index_page.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/testing/cursor_table_fixture.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/raw_file.h"
#include "engine/storage/testing/record_file_fixture.h"
#include "engine/foundation/testing/expression_records.h"

namespace kura {
namespace {

using testing::CursorTableTest;
using testing::Field;
using testing::PatchRawFile;
using testing::ReadRawFile;
using testing::U32Bytes;

class TablePropertiesTest : public CursorTableTest {};

TEST_F(TablePropertiesTest, OpenAndClosedCursorsReportTheSameHeader) {
  testing::TCursorTableShape shape;
  shape.Fields = {Field("Code", kFieldTypeInteger), Field("Notes", kFieldTypeBlob, 0, 0, 1)};
  shape.Description = "Books of 2026";
  shape.BlobBlockSize = 1024;
  shape.UserMajorVersion = 3;
  shape.UserMinorVersion = 7;
  CreateTable("parts", shape);
  AppendRecords("parts", {1, 2});

  struct Expected {
    std::uint32_t AutoInc;
    std::uint16_t BlockSize, DataSize, Major, Minor;
    std::string Description;
  };
  // The counter is 2 after the two appends. A block loses 18 bytes to its header, so 1024 leaves
  // 1006 for data.
  const Expected expected{2, 1024, 1006, 3, 7, "Books of 2026"};
  // One set of checks serves both states, so the two branches of a getter, header on disk and
  // shared table, are held to the same literals.
  auto check = [&](TDataCursor& cursor) {
    EXPECT_EQ(cursor.GetAutoIncCounter(), expected.AutoInc);
    EXPECT_EQ(cursor.GetBlobBlockSize(), expected.BlockSize);
    EXPECT_EQ(cursor.GetBlobDataSize(), expected.DataSize);
    EXPECT_EQ(cursor.GetUserMajorVersion(), expected.Major);
    EXPECT_EQ(cursor.GetUserMinorVersion(), expected.Minor);
    EXPECT_EQ(cursor.GetTableDescription(), expected.Description);
    EXPECT_EQ(cursor.GetLanguageId(), 0);
    EXPECT_FALSE(cursor.GetTableEncrypted());
    EXPECT_EQ(cursor.GetTablePassword(), "");
  };
  auto cursor = NewCursor("parts");
  {
    SCOPED_TRACE("closed");
    check(*cursor);
  }
  cursor->Open();
  SCOPED_TRACE("open");
  check(*cursor);
}

TEST_F(TablePropertiesTest, AStoredZeroBlockSizeReadsAs512OnlyWhenOpen) {
  CreateTable("parts");
  auto cursor = NewCursor("parts");
  // Closed, the getter hands back the low 16 bits of the header field as stored; the 512 below
  // comes from the open table, which puts its default in place of zero.
  EXPECT_EQ(cursor->GetBlobBlockSize(), 0);
  cursor->Open();
  EXPECT_EQ(cursor->GetBlobBlockSize(), 512);
}

TEST_F(TablePropertiesTest, AClosedEncryptedTableNeedsItsPasswordInTheSession) {
  testing::TCursorTableShape shape;
  shape.Encrypted = true;
  shape.Password = "secret";
  shape.Description = "Payroll";
  CreateTable("vault", shape);
  auto cursor = NewCursor("vault");
  // A closed getter checks the password before it decodes the header, so even the description is
  // refused. Nothing is cached from the failed call: the header is read anew each time, which is
  // why the same cursor succeeds once the session knows the password.
  EXPECT_EQ(RaisedCode([&] { cursor->GetTableDescription(); }), KURA_NOTSUFFTABLERIGHTS);
  EXPECT_EQ(RaisedCode([&] { cursor->GetAutoIncCounter(); }), KURA_NOTSUFFTABLERIGHTS);
  Session().AddPassword("secret");
  EXPECT_TRUE(cursor->GetTableEncrypted());
  EXPECT_EQ(cursor->GetTableDescription(), "Payroll");
  EXPECT_EQ(cursor->GetTablePassword(), "secret");
  cursor->Open();
  EXPECT_EQ(cursor->GetTableDescription(), "Payroll");
  EXPECT_EQ(cursor->GetTablePassword(), "secret");
}

// ---------------------------------------------------------------------------
// Text-index parameters

class TextIndexParamsTest : public CursorTableTest {
 protected:
  void SetUp() override { CreateTable("parts"); }

  // Two stop words whose second one's length ends the first page's payload
  // room for it while its characters go to the next page: count (4), 4 +
  // 4000, then the second length at 4008 and its 100 characters from offset
  // 0 of the next page.
  void StoreTwoPageParams() {
    TLanguageStringList words;
    // The words are given in sorted order, so the position in this list is also the position in
    // the file.
    words.Add(std::string(4000, 'a'));
    words.Add(std::string(100, 'b'));
    space_.Include(' ');
    include_.Include('x');
    auto cursor = OpenCursor("parts");
    cursor->SetTextIndexParams(&words, space_, include_);
    // Setting the parameters changes only the cursor's copy. The close writes them and gives the
    // slot its first page, so the page number can be asked for only after reopening.
    cursor->Close();
    cursor->Open();
    first_page_ = cursor->GetIndexFile()->GetDataPageNumber(kTextIndexSlot);
  }

  // Offset in the file of a page's payload: pages lie back to back from page 0, and the page
  // header is skipped.
  std::size_t Body(std::uint32_t page) const { return page * kIndexPageSize + kIndexPageHeaderSize; }

  TCharSet space_;
  TCharSet include_;
  // Page where the stored parameters start; 0 stands for none.
  std::uint32_t first_page_ = 0;
};

TEST_F(TextIndexParamsTest, ATableWithoutStoredParametersHasTheDefaults) {
  auto cursor = OpenCursor("parts");
  EXPECT_EQ(cursor->GetStopWords().Count(), 22);
  EXPECT_EQ(cursor->GetSpaceChars(), DefaultSpaceChars());
  EXPECT_EQ(cursor->GetIncludeChars(), DefaultIncludeChars());
  // Falling back to the defaults stores nothing: the slot still names page 0.
  EXPECT_EQ(cursor->GetIndexFile()->GetDataPageNumber(kTextIndexSlot), 0u);
}

TEST_F(TextIndexParamsTest, ParametersWrittenAtCloseAreReadBackAfterReopen) {
  StoreTwoPageParams();
  auto cursor = NewCursor("parts");
  // A closed cursor knows only the defaults; the open reads the table's.
  EXPECT_EQ(cursor->GetStopWords().Count(), 22);
  // The closed read above has already marked the defaults as loaded, so opening must drop that
  // mark; otherwise the cached 22 words would be returned again.
  cursor->Open();
  const TLanguageStringList& words = cursor->GetStopWords();
  ASSERT_EQ(words.Count(), 2);
  EXPECT_EQ(words.Strings(0), std::string(4000, 'a'));
  EXPECT_EQ(words.Strings(1), std::string(100, 'b'));
  EXPECT_EQ(cursor->GetSpaceChars(), space_);
  EXPECT_EQ(cursor->GetIncludeChars(), include_);
  // `words` refers to the list inside the cursor and must not be used from here on.
  cursor.reset();

  // The stored form: an item never straddles two pages.
  const std::vector<std::uint8_t> bytes = ReadRawFile(File("parts.IDX"));
  ASSERT_NE(first_page_, 0u);
  const std::size_t first = Body(first_page_);
  EXPECT_EQ(bytes[first_page_ * kIndexPageSize], ptData);
  EXPECT_EQ(GetU32(&bytes[first]), 2u);
  EXPECT_EQ(GetU32(&bytes[first + 4]), 4000u);
  EXPECT_EQ(GetU32(&bytes[first + 4008]), 100u);
  // The four bytes at offset 7 of the page header name the next page of the chain; 0 ends it.
  const std::uint32_t second_page = GetU32(&bytes[first_page_ * kIndexPageSize + 7]);
  ASSERT_NE(second_page, 0u);
  const std::size_t second = Body(second_page);
  EXPECT_EQ(bytes[second_page * kIndexPageSize], ptData);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[second]), 100), std::string(100, 'b'));
  // After the 100 characters comes the next item, the space characters: a length of 32, then 32
  // bytes holding one bit for each of the 256 character values.
  EXPECT_EQ(GetU32(&bytes[second + 100]), 32u);
  EXPECT_EQ(std::memcmp(&bytes[second + 104], space_.Bits.data(), 32), 0);
}

// A list of the cursor's own kind is taken as it stands; any other goes in
// word by word: either way the cursor's list is sorted, holds each word
// once (compared ignoring case) and carries no numbers.
TEST_F(TextIndexParamsTest, GivenStopWordsEndSortedOnceWhateverTheListsKind) {
  auto cursor = OpenCursor("parts");
  // The ids and the sorted flag have to match the cursor's list, or this list would take the
  // word-by-word path as well. Being sorted, it drops "Apple" on its own; the number 7 is there to
  // show that the copy clears it.
  TLanguageStringList same_kind(cursor->GetLanguageId(), cursor->GetSortId());
  same_kind.SetSorted(true);
  for (const char* word : {"pear", "apple", "Apple", "fig"}) same_kind.Add(word, 7);
  // Keeps all four words and differs in its sorted flag, so the cursor adds them one by one and
  // its own list turns "Apple" away as a repeat of "apple".
  TLanguageStringList unsorted(cursor->GetLanguageId(), cursor->GetSortId());
  for (const char* word : {"pear", "apple", "Apple", "fig"}) unsorted.Add(word, 7);
  for (const TLanguageStringList* given : {&same_kind, &unsorted}) {
    SCOPED_TRACE(given->Sorted() ? "sorted" : "unsorted");
    cursor->SetTextIndexParams(given, space_, include_);
    const TLanguageStringList& words = cursor->GetStopWords();
    ASSERT_EQ(words.Count(), 3);
    EXPECT_EQ(words.Strings(0), "apple");
    EXPECT_EQ(words.Strings(1), "fig");
    EXPECT_EQ(words.Strings(2), "pear");
    for (int i = 0; i < words.Count(); ++i) EXPECT_EQ(words.Objects(i), 0);
  }
}

TEST_F(TextIndexParamsTest, ShorterParametersReuseTheChain) {
  StoreTwoPageParams();
  const auto size_before = ReadRawFile(File("parts.IDX")).size();
  {
    auto cursor = OpenCursor("parts");
    // A null list means no stop words, not the defaults. What is stored shrinks to 4 bytes of
    // count and two items of 4 + 32, 76 bytes in all, which fit on the first page. The cursor's
    // end at the close of this block writes them.
    cursor->SetTextIndexParams(nullptr, space_, include_);
  }
  auto cursor = OpenCursor("parts");
  EXPECT_EQ(cursor->GetStopWords().Count(), 0);
  EXPECT_EQ(cursor->GetIndexFile()->GetDataPageNumber(kTextIndexSlot), first_page_);
  cursor.reset();
  EXPECT_EQ(ReadRawFile(File("parts.IDX")).size(), size_before);
}

TEST_F(TextIndexParamsTest, MalformedStoredParametersAreAnIndexFault) {
  StoreTwoPageParams();
  const std::string idx = File("parts.IDX");
  const std::vector<std::uint8_t> good = ReadRawFile(idx);
  const std::size_t page = first_page_ * kIndexPageSize;
  const std::size_t body = Body(first_page_);
  // Each case damages one field: the type byte that starts the page, the word count, the first
  // word's length, or the link to the next page. Counts and lengths are read as signed, so
  // 0xFFFFFFFF is -1. Cutting the link fails because the second word's characters are still due
  // from the next page.
  const struct {
    const char* what;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"not a data page", page, {ptLeaf}},
      {"negative count", body, U32Bytes(0xFFFFFFFF)},
      {"length above a page", body + 4, U32Bytes(4084)},
      {"negative length", body + 4, U32Bytes(0x80000000)},
      {"chain ends early", page + 7, U32Bytes(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Putting the whole good image back first leaves each case with its own damage only.
    PatchRawFile(idx, 0, good);
    PatchRawFile(idx, c.offset, c.bytes);
    // Opening has to succeed even on damaged parameters, since they are read on first use; the
    // error belongs to GetStopWords.
    auto cursor = OpenCursor("parts");
    try {
      cursor->GetStopWords();
      ADD_FAILURE() << "no error";
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, KURA_INDEXCORRUPT);
      EXPECT_EQ(e.Table, "parts");
    }
    // The failed read leaves no lock behind: the cursor can still write.
    EXPECT_FALSE(cursor->Table()->ReadLockBHeld());
  }
}

TEST_F(TextIndexParamsTest, EmptyStoredItemsReadAsEmpty) {
  // No stop words and two character sets of length 0, as damage can leave
  // them: read without touching a buffer that an empty item does not have.
  StoreTwoPageParams();
  const std::string idx = File("parts.IDX");
  const std::size_t body = Body(first_page_);
  // With a count of 0 the first character set's length follows directly at offset 4, and as that
  // is 0 too, the second one's length is at offset 8.
  PatchRawFile(idx, body, U32Bytes(0));
  PatchRawFile(idx, body + 4, U32Bytes(0));
  PatchRawFile(idx, body + 8, U32Bytes(0));
  auto cursor = OpenCursor("parts");
  EXPECT_EQ(cursor->GetStopWords().Count(), 0);
  EXPECT_EQ(cursor->GetSpaceChars(), TCharSet{});
  EXPECT_EQ(cursor->GetIncludeChars(), TCharSet{});
}

// ---------------------------------------------------------------------------
// Field definitions

class CursorFieldDefsTest : public CursorTableTest {
 protected:
  // A 100-byte record: 9 fixed bytes, an integer (5) and an 84-character
  // string (86).
  void SetUp() override {
    testing::TCursorTableShape shape;
    shape.Fields = {Field("Code", kFieldTypeInteger, 0, 0, 0),
                    Field("Name", kFieldTypeString, 84)};
    // The required flag and the default value below are what HasValidityChecks and HasDefaults
    // find.
    shape.Fields[0].Required = 1;
    shape.Fields[1].DefaultValue = "none";
    CreateTable("parts", shape);
  }

  // Builds a third field by encoding a descriptor and decoding it again, so that the decoded form
  // and the stored image agree. An integer takes 4 bytes, plus the null flag in front of it: 5 in
  // the record.
  static TCursorField Calculated(const std::string& name) {
    TFieldDescriptor desc = Field(name, kFieldTypeInteger);
    desc.FieldNumber = 3;
    desc.PhysicalSize = 4;
    desc.Calculated = 1;
    TFieldDescriptorImage image{};
    EncodeFieldDescriptor(desc, image.data());
    return TCursorField::FromImage(image.data());
  }
};

TEST_F(CursorFieldDefsTest, CopiesAtOpenCarryOriginsAndFlags) {
  auto cursor = OpenCursor("parts");
  ASSERT_EQ(cursor->GetCursorFieldCount(), 2);
  EXPECT_EQ(cursor->GetRecordBufferSize(), 100);
  const TFieldDescriptor& name = cursor->GetField(2).Desc;
  EXPECT_EQ(name.Origin, "parts.Name");
  EXPECT_EQ(name.SourceField, 2);
  EXPECT_EQ(name.SourceDatabase, Folder());
  // The origin must be in the stored image too, not only in the decoded copy.
  EXPECT_EQ(DecodeFieldDescriptor(cursor->GetField(2).Stored.data()).Origin, "parts.Name");
  EXPECT_TRUE(cursor->HasValidityChecks());
  EXPECT_TRUE(cursor->HasDefaults());
  EXPECT_FALSE(cursor->HasAutoIncField());
  // Fields are numbered from 1, so 3 is the first number past the end.
  EXPECT_EQ(RaisedCode([&] { cursor->GetField(3); }), KURA_OUTOFRANGE);

  auto result = NewCursor("parts");
  result->SetResultTable(true);
  result->Open();
  // A result table's fields carry no origin name but still know their source field.
  EXPECT_EQ(result->GetField(2).Desc.Origin, "");
  EXPECT_EQ(result->GetField(2).Desc.SourceField, 2);
}

TEST_F(CursorFieldDefsTest, ACalculatedFieldIsPlacedAfterTheRecord) {
  auto cursor = NewCursor("parts");
  cursor->SetResultTable(true);
  cursor->Open();
  std::vector<TCursorField> fields;
  for (const TCursorField& field : cursor->Fields()) {
    fields.push_back(TCursorField::FromImage(field.Stored.data()));
  }
  fields.push_back(Calculated("Total"));
  // The stored pointer value of another program is kept as it came.
  std::memset(fields.back().Stored.data() + 248, 0xAB, 5);

  // The second round assigns over a list that already has the calculated field. It must land at
  // offset 100 again, with a size of 105 and not 110.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    cursor->AssignFieldDefs(fields, kAssignedFieldLimit);
    ASSERT_EQ(cursor->GetCursorFieldCount(), 3);
    EXPECT_TRUE(cursor->HasCalculatedFields());
    EXPECT_EQ(cursor->GetRecordBufferSize(), 105);
    EXPECT_EQ(cursor->GetField(3).Desc.Offset, 100);
    // Bytes 90 and 91 of the stored image hold the offset, which has to follow the decoded one.
    EXPECT_EQ(GetU16(cursor->GetField(3).Stored.data() + 90), 100);
    EXPECT_EQ(cursor->GetField(3).Stored[248], 0xAB);
    // The expression comes only from the tree passed with the image, never from the pointer bytes
    // stored in it.
    EXPECT_EQ(cursor->GetField(3).Desc.Expression, nullptr);
  }
  // Naming the origins reaches calculated fields as well, and must not move anything in the
  // record.
  cursor->SetFieldOrigins();
  EXPECT_EQ(cursor->GetRecordBufferSize(), 105);
  EXPECT_EQ(cursor->GetField(3).Desc.Origin, "parts.Total");

  // At most `limit` definitions are taken.
  cursor->AssignFieldDefs(fields, 2);
  EXPECT_EQ(cursor->GetCursorFieldCount(), 2);
  EXPECT_FALSE(cursor->HasCalculatedFields());
  EXPECT_EQ(cursor->GetRecordBufferSize(), 100);
}

TEST_F(CursorFieldDefsTest, InvalidDefinitionsKeepTheCurrentCopies) {
  auto cursor = OpenCursor("parts");
  std::vector<TCursorField> fields;
  fields.push_back(Calculated("Total"));
  // Only the decoded form is spoiled; the stored image still says integer.
  fields.back().Desc.FieldType = 0;
  EXPECT_EQ(RaisedCode([&] { cursor->AssignFieldDefs(fields, kAssignedFieldLimit); }),
            KURA_INVALIDFLDTYPE);
  EXPECT_EQ(cursor->GetCursorFieldCount(), 2);
  EXPECT_EQ(cursor->GetField(1).Desc.Name, "Code");
  EXPECT_EQ(cursor->GetRecordBufferSize(), 100);
}

TEST_F(CursorFieldDefsTest, CalculatedFieldsAreFilledFromTheirExpressions) {
  auto cursor = NewCursor("parts");
  cursor->SetResultTable(true);
  cursor->Open();
  // The trees come bound to the cursor's fields, as the SQL engine binds them.
  TTestRecordContext columns({{"Code", kFieldTypeInteger}, {"Name", kFieldTypeString, 0, 84}});
  // The definitions take plain pointers to these trees, so the holders must live until the last
  // CalculateFields call.
  const TExpTreeHolder doubled = CheckedTestExpression("Code * 2", &columns);
  const TExpTreeHolder marked = CheckedTestExpression("Name + '!'", &columns);
  std::vector<TCursorField> fields;
  for (const TCursorField& field : cursor->Fields()) {
    fields.push_back(TCursorField::FromImage(field.Stored.data()));
  }
  const auto calculated = [&](const char* name, std::uint8_t type, std::uint8_t size,
                              std::uint8_t physical, const TExpToken* tree) {
    TFieldDescriptor desc = Field(name, type, size);
    // Numbers continue after the fields already collected: 3, then 4.
    desc.FieldNumber = static_cast<std::uint16_t>(fields.size() + 1);
    desc.PhysicalSize = physical;
    desc.Calculated = 1;
    TFieldDescriptorImage image{};
    EncodeFieldDescriptor(desc, image.data());
    fields.push_back(TCursorField::FromImage(image.data(), tree));
  };
  calculated("Twice", kFieldTypeInteger, 0, 4, doubled.get());
  // Ten characters and a closing zero make 11 bytes, 12 with the null flag.
  calculated("Marked", kFieldTypeString, 10, 11, marked.get());
  cursor->AssignFieldDefs(fields, kAssignedFieldLimit);
  ASSERT_EQ(cursor->GetRecordBufferSize(), 100 + 5 + 12);

  // The filler is neither 0 nor 1, so a flag or value that CalculateFields failed to write would
  // show.
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize(), 0xEE);
  const TFieldDescriptor& code = cursor->GetField(1).Desc;
  const TFieldDescriptor& name = cursor->GetField(2).Desc;
  testing::PutInteger(record.data(), code, 21);
  record[name.Offset] = 1;
  // Clears all 84 characters and the closing zero, so that "abc" ends where it should.
  std::memset(record.data() + name.Offset + 1, 0, 85);
  std::memcpy(record.data() + name.Offset + 1, "abc", 3);
  cursor->CalculateFields(record.data());
  // "Twice" has its flag at 100 and 21 * 2 at 101 to 104; "Marked" has its flag at 105 and its
  // text from 106.
  EXPECT_EQ(record[100], 1);
  EXPECT_EQ(GetU32(&record[101]), 42u);
  EXPECT_EQ(record[105], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[106])), "abc!");

  // A NULL result gives a NULL field, its old value cleared.
  record[code.Offset] = 0;
  // Only the flag of "Code" was cleared and its bytes still hold 21, so the NULL result has to
  // come from the flag.
  cursor->CalculateFields(record.data());
  EXPECT_EQ(record[100], 0);
  EXPECT_EQ(GetU32(&record[101]), 0u);
}

}  // namespace
}  // namespace kura
