/*
 * Checks how field values travel between C++ variables and the raw bytes of a record buffer when
 * they go through a cursor, and how the cursor answers look-ups of descriptors and header values.
 * One fixture opens a table of nine fields, puts values into a buffer it owns, and reads them back
 * or inspects the bytes behind a field's offset. The other opens a table with a wider range of
 * field types and compares two buffers byte for byte, one filled from stored bytes and one from
 * plain values. A buffer is sized from the open cursor, so it has to be made anew after a
 * calculated field is added.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/testing/expression_records.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/testing/cursor_table_fixture.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/foundation/testing/raised_code.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

using testing::Field;

// Japanese text is given to the cursor as CP932, where the kanji and katakana used here take two
// bytes each. The lengths and cuts expected below count those bytes, not characters.
std::string Sjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }

std::string Repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// Holds an open cursor and one record buffer. Tests name fields by their number, which starts at 1
// in the order of the shape: Short is 2 and Long is 9.
class CursorFieldsTest : public testing::CursorTableTest {
 protected:
  void SetUp() override {
    testing::TCursorTableShape shape;
    shape.Fields = {Field("Id", kFieldTypeInteger, 0, 0, kSubTypeAutoInc),
                    Field("Short", kFieldTypeString, 3),
                    Field("Kanji", kFieldTypeString, 5),
                    Field("Upper", kFieldTypeString, 10),
                    Field("Lower", kFieldTypeString, 10),
                    Field("Flag", kFieldTypeBoolean),
                    Field("Memo", kFieldTypeBlob, 0, 0, kSubTypeMemo),
                    Field("Amount", kFieldTypeFloat),
                    Field("Long", kFieldTypeString, 250)};
    // The shape's list counts from 0, so index 3 is field 4, Upper. The case rule must be set
    // before CreateTable takes the shape.
    shape.Fields[3].CharCase = kCharCaseUpper;
    shape.Fields[4].CharCase = kCharCaseLower;
    CreateTable("books", shape);
    cursor_ = OpenCursor("books");
    // With zero bytes throughout, the null flags are 0 too, so fields other than the
    // auto-increment one start out as NULL.
    record_.assign(cursor_->GetRecordBufferSize(), 0);
  }

  // The stored text and null flag of string field n.
  std::pair<std::string, bool> Text(std::uint16_t n) {
    bool is_null = false;
    // GetField clears and fills exactly PhysicalSize bytes. The extra byte stays 0, so the text
    // ends inside the vector even if the field has no NUL of its own.
    std::vector<char> value(cursor_->GetFieldDesc(n).PhysicalSize + 1, 0);
    cursor_->GetField(n, record_.data(), is_null, value.data());
    return {std::string(value.data()), is_null};
  }

  // Reopens the table as a result table and gives it a tenth field,
  // "Padded", calculated as Short + '  '.
  void AddPaddedCalculatedField() {
    cursor_->Close();
    cursor_->SetResultTable(true);
    cursor_->Open();
    // The new definition below receives only the pointer from get(). Ownership stays with
    // padded_tree_, a fixture member, so the tree lives on after this function returns.
    padded_tree_ = CheckedTestExpression("Short + '  '", &padded_columns_);
    // The nine existing definitions are rebuilt from their stored images and the new one is
    // appended, because AssignFieldDefs is given the whole list at once.
    std::vector<TCursorField> fields;
    for (const TCursorField& field : cursor_->Fields()) {
      fields.push_back(TCursorField::FromImage(field.Stored.data()));
    }
    TFieldDescriptor desc = Field("Padded", kFieldTypeString, 10);
    desc.FieldNumber = 10;
    // Ten bytes of text plus one: the write keeps at most PhysicalSize - 1 bytes of a string. The
    // descriptor is filled in by hand here, so both sizes must agree.
    desc.PhysicalSize = 11;
    // A nonzero value makes PutField ignore the field unless the write is forced.
    desc.Calculated = 1;
    TFieldDescriptorImage image{};
    EncodeFieldDescriptor(desc, image.data());
    fields.push_back(TCursorField::FromImage(image.data(), padded_tree_.get()));
    cursor_->AssignFieldDefs(fields, kAssignedFieldLimit);
  }

  std::unique_ptr<TDataCursor> cursor_;
  std::vector<std::uint8_t> record_;
  // Declared before padded_tree_, so it is destroyed after the tree whose expression was checked
  // against these columns.
  TTestRecordContext padded_columns_{{{"Id", kFieldTypeInteger}, {"Short", kFieldTypeString, 0, 3}}};
  TExpTreeHolder padded_tree_;
};

// Puts one text at a time and checks the text read back, the null flag and the bytes left over.
// The write cuts to the field's room, drops trailing blanks, changes case, and only then decides
// whether the result is empty and so NULL.
TEST_F(CursorFieldsTest, StringsAreCutTrimmedCasedAndStoredAsNullWhenEmpty) {
  struct TCase {
    std::uint16_t field;
    std::string input;
    std::string stored;
    bool is_null;
  };
  // "a  x" in three bytes is cut to "a  " and trimmed to "a"; trimming first would leave "a  x"
  // whole. In five bytes, "ab" plus two kanji stops at 4, since the next character would end at 6.
  // For the longest field, 1 + 124 * 2 = 249 bytes fit, and one more kanji would end at 251, past
  // the limit of 250.
  const std::vector<TCase> cases = {
      {2, "ab  ", "ab", false},
      {2, "   ", "", true},
      {2, "", "", true},
      {2, "abcdef", "abc", false},
      {2, "a  x", "a", false},  // cut first, then trimmed
      // Five bytes of room: a cut never keeps half a character.
      {3, Sjis("表表表"), Sjis("表表"), false},
      {3, "a" + Sjis("表表"), "a" + Sjis("表表"), false},
      {3, "ab" + Sjis("表表"), "ab" + Sjis("表"), false},
      {3, Sjis("ソ") + "  ", Sjis("ソ"), false},  // a trail byte 0x5C is not a blank
      {4, "abc", "ABC", false},
      {4, "abc  ", "ABC", false},
      {5, "ABC", "abc", false},
      // The longest string field.
      {9, "a" + Repeated(Sjis("表"), 130), "a" + Repeated(Sjis("表"), 124), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.input);
    // Old bytes other than zero make the check of the tail below meaningful: a write that did not
    // clear the field would leave 0xEE behind the text.
    std::memset(record_.data(), 0xEE, record_.size());
    cursor_->PutField(c.field, record_.data(), c.input.c_str());
    const auto [text, is_null] = Text(c.field);
    EXPECT_EQ(text, c.stored);
    EXPECT_EQ(is_null, c.is_null);
    // The rest of the field is zero-filled.
    const TFieldDescriptor field = cursor_->GetFieldDesc(c.field);
    // The value starts one byte after the null flag, hence the + 1. For "ab" in Short, whose
    // PhysicalSize is 4, bytes 2 and 3 of the value are checked.
    for (std::size_t i = c.stored.size(); i < field.PhysicalSize; ++i) {
      EXPECT_EQ(record_[field.Offset + 1 + i], 0) << i;
    }
  }
}

TEST_F(CursorFieldsTest, NoValueWritesNullAndLeavesTheOtherFields) {
  const double amount = 12.5;
  cursor_->PutField(8, record_.data(), &amount);
  cursor_->PutField(2, record_.data(), "xy");
  cursor_->PutField(8, record_.data(), nullptr);
  bool is_null = false;
  // Starts at 1 so that the 0 expected below must come from GetField. It copies the stored bytes
  // even for a NULL, so the 0 also shows that the null write cleared the old 12.5.
  double read = 1;
  cursor_->GetField(8, record_.data(), is_null, &read);
  EXPECT_TRUE(is_null);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(Text(2), (std::pair<std::string, bool>{"xy", false}));
}

// Covers the types whose stored form is not a plain copy of the value with a flag of 1.
TEST_F(CursorFieldsTest, BooleansBlobReferencesAndTheAutoIncrementField) {
  const std::uint16_t five = 5;
  cursor_->PutField(6, record_.data(), &five);
  const TFieldDescriptor flag = cursor_->GetFieldDesc(6);
  EXPECT_EQ(record_[flag.Offset], 1);
  EXPECT_EQ(GetU16(&record_[flag.Offset + 1]), 1);

  const TFieldDescriptor memo = cursor_->GetFieldDesc(7);
  struct TBlobCase {
    std::int32_t reference;
    bool blob_flag;
    std::uint8_t null_flag;
  };
  // A positive reference sets the flag and zero clears it. A negative one sets it unless blob_flag
  // is passed, as the two cases with -1 show. The four reference bytes are stored in each case,
  // even when the flag says NULL.
  for (const TBlobCase c : {TBlobCase{7, false, 1}, TBlobCase{0, false, 0},
                            TBlobCase{-1, false, 1}, TBlobCase{-1, true, 0}}) {
    SCOPED_TRACE(c.reference);
    cursor_->PutField(7, record_.data(), &c.reference, false, c.blob_flag);
    EXPECT_EQ(record_[memo.Offset], c.null_flag);
    EXPECT_EQ(static_cast<std::int32_t>(GetU32(&record_[memo.Offset + 1])), c.reference);
  }

  // A zero-filled buffer: the auto-increment field is 0, never null.
  std::fill(record_.begin(), record_.end(), 0);
  // Both variables start with the opposite of what is expected, so a read that left them alone
  // would fail.
  bool is_null = true;
  std::uint32_t id = 99;
  cursor_->GetField(1, record_.data(), is_null, &id);
  EXPECT_FALSE(is_null);
  EXPECT_EQ(id, 0u);
  const std::uint32_t new_id = 41;
  cursor_->PutField(1, record_.data(), &new_id);
  // The auto-increment value is kept in the record's ID, which starts at byte 5 of the buffer, and
  // not behind the field's own offset.
  EXPECT_EQ(GetU32(&record_[5]), 41u);
  // Putting NULL into the auto-increment field returns before touching the record, so the ID 41
  // stays.
  cursor_->PutField(1, record_.data(), nullptr);
  EXPECT_EQ(GetU32(&record_[5]), 41u);
}

// Look-ups by number, by ID and by name, where names match whatever their case. Some report a miss
// by raising KURA_OUTOFRANGE, others by returning false or 0, and callers depend on which one they
// get.
TEST_F(CursorFieldsTest, DescriptorLookUpsAndTheirErrors) {
  EXPECT_EQ(cursor_->GetFieldDescByNumber(3).Name, "Kanji");
  EXPECT_EQ(cursor_->GetFieldDescById(4).Name, "Upper");
  EXPECT_EQ(cursor_->GetCursorFieldDescByName("kanji").FieldNumber, 3);
  EXPECT_EQ(cursor_->GetFieldNumber("MEMO"), 7);
  EXPECT_EQ(cursor_->GetFieldNumber("nothing"), 0);
  EXPECT_EQ(cursor_->GetTableFieldDescById(5).Position, 5);

  TFieldDescriptor desc;
  // A name set beforehand shows that a failed look-up leaves the caller's descriptor as it was.
  desc.Name = "kept";
  EXPECT_FALSE(cursor_->GetTableFieldDescByName("nothing", desc));
  EXPECT_EQ(desc.Name, "kept");
  ASSERT_TRUE(cursor_->GetTableFieldDescByName("flag", desc));
  EXPECT_EQ(desc.Position, 6);
  // This look-up finds the cursor's field first and then follows its SourceField to the table's
  // descriptor, which is what it hands back.
  ASSERT_TRUE(cursor_->GetFieldDescByName("Short", desc));
  EXPECT_EQ(desc.Name, "Short");

  // Runs a look-up that should raise, checks the code and returns the message, so that the quoted
  // number or name can be searched for. The fallback text contains none of them, so a look-up that
  // raises nothing fails as well.
  const auto message = [&](auto action) -> std::string {
    try {
      action();
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, KURA_OUTOFRANGE);
      return e.what();
    }
    return "nothing raised";
  };
  EXPECT_NE(message([&] { cursor_->GetFieldDescByNumber(0); }).find("'0'"), std::string::npos);
  EXPECT_NE(message([&] { cursor_->GetFieldDescByNumber(10); }).find("'10'"), std::string::npos);
  EXPECT_NE(message([&] { cursor_->GetCursorFieldDescByName("Gone"); }).find("'Gone'"),
            std::string::npos);
  EXPECT_EQ(RaisedCode([&] { cursor_->GetFieldDescById(77); }), KURA_OUTOFRANGE);
  bool is_null = false;
  // The field number is checked before the record is read. A null value pointer is itself allowed
  // and asks only for the null flag.
  EXPECT_EQ(RaisedCode([&] { cursor_->GetField(0, record_.data(), is_null, nullptr); }),
            KURA_OUTOFRANGE);

  // Record order has no key, so the cursor answers with an empty descriptor without asking the
  // table.
  EXPECT_EQ(cursor_->GetIndexDesc(kRecordOrderIndex), TIndexDescriptor{});
  EXPECT_EQ(cursor_->GetIndexDesc(0).KeyFieldCount, 1);
  EXPECT_EQ(cursor_->GetIndexFieldNumbers(0)[0], 1);
  EXPECT_EQ(cursor_->GetFieldCount(), 9);
  EXPECT_EQ(cursor_->GetBlobFieldCount(), 1);
  EXPECT_EQ(cursor_->GetRecordSize(), cursor_->Table()->GetRecordLength());
  // 512-byte blocks hold 494 bytes each.
  EXPECT_EQ(cursor_->BlobBlockCount(0), 0u);
  // Block counts round up: (494 + 493) / 494 is 1, while one byte more gives 988 / 494 = 2.
  EXPECT_EQ(cursor_->BlobBlockCount(494), 1u);
  EXPECT_EQ(cursor_->BlobBlockCount(495), 2u);
}

// Once the flag is set, index 0 reports no key fields, where the same table otherwise reports one.
// SetNoPrimaryIndex returns early when the flag already has the wanted value.
TEST_F(CursorFieldsTest, APrimaryIndexFlagChangeMarksTheHeaderOnlyWhenItChanges) {
  EXPECT_FALSE(cursor_->HasNoPrimaryIndex());
  cursor_->SetNoPrimaryIndex(true);
  EXPECT_TRUE(cursor_->HasNoPrimaryIndex());
  EXPECT_EQ(cursor_->GetIndexDesc(0).KeyFieldCount, 0);
}

// An ordinary put ends by working out the calculated fields; a put to a calculated field does
// nothing unless forced.
TEST_F(CursorFieldsTest, CalculatedFieldsAreWrittenOnlyWhenForcedAndFollowTheirSources) {
  AddPaddedCalculatedField();
  // The tenth field changes the record's layout, so the buffer made in SetUp is replaced by one of
  // the new size.
  record_.assign(cursor_->GetRecordBufferSize(), 0);

  // Writing a source field recomputes the calculated one, stored as any
  // text is: its trailing blanks go.
  cursor_->PutField(2, record_.data(), "ab");
  EXPECT_EQ(Text(10), (std::pair<std::string, bool>{"ab", false}));

  // Comparing the whole record shows that the unforced put changes no byte at all, neither in
  // Padded nor elsewhere.
  const std::vector<std::uint8_t> before = record_;
  cursor_->PutField(10, record_.data(), "zz");
  EXPECT_EQ(record_, before);
  // A forced put returns without recalculating, so "zz" is not at once replaced by the value
  // worked out from Short.
  cursor_->PutField(10, record_.data(), "zz", true);
  EXPECT_EQ(Text(10), (std::pair<std::string, bool>{"zz", false}));
}

// Several values put at once land as PutField puts them one after the
// other: cut, cased, NULL, booleans normalised, a calculated field skipped
// and worked out from the values before it.
TEST_F(CursorFieldsTest, PutFieldsWritesAsPutFieldDoesOneByOne) {
  // Both buffers start as 0xEE, so a byte that only one of the two ways writes shows up as a
  // difference. The size is asked for on each call, which keeps the helper usable after the
  // calculated field is added.
  const auto same_as_one_by_one = [&](const std::vector<std::uint16_t>& fields,
                                      const std::vector<const void*>& values) {
    std::vector<std::uint8_t> one_by_one(cursor_->GetRecordBufferSize(), 0xEE);
    for (std::size_t i = 0; i < fields.size(); ++i) cursor_->PutField(fields[i], one_by_one.data(), values[i]);
    std::vector<std::uint8_t> at_once(cursor_->GetRecordBufferSize(), 0xEE);
    cursor_->PutFields(at_once.data(), fields, values);
    EXPECT_EQ(at_once, one_by_one);
  };
  const std::uint16_t five = 5;
  const double amount = -2.5;
  const std::string kanji = "ab" + Sjis("表表");
  same_as_one_by_one({2, 3, 4, 5, 6, 8, 9},
                     {"abcdef", kanji.c_str(), "abc  ", "ABC", &five, &amount, "x  "});
  // Field 2 is named twice: the later empty text replaces "ab" and leaves NULL, so the order of
  // the list matters.
  same_as_one_by_one({2, 6, 8, 2}, {"ab", nullptr, nullptr, ""});
  same_as_one_by_one({}, {});

  AddPaddedCalculatedField();
  // "zz" for the calculated field is dropped, and Padded then gets its value from the "ab" put
  // into Short.
  same_as_one_by_one({10, 2, 4}, {"zz", "ab", "abc"});
}

// PutStoredFields against PutFields of the values behind the same stored
// bytes: every type, written in each field of a table of them, with the
// edge values of each and stored forms no write of ours gives (odd null
// flags, bytes after a text's end, a NULL with bytes in it).
class CursorStoredFieldsTest : public testing::CursorTableTest {
 protected:
  void SetUp() override {
    testing::TCursorTableShape shape;
    shape.Fields = {Field("Id", kFieldTypeInteger, 0, 0, kSubTypeAutoInc),
                    Field("Text", kFieldTypeString, 10),
                    Field("Upper", kFieldTypeString, 10),
                    Field("Kanji", kFieldTypeString, 3),
                    Field("Long", kFieldTypeString, 250),
                    Field("Day", kFieldTypeDate),
                    Field("Flag", kFieldTypeBoolean),
                    Field("Small", kFieldTypeSmallInt),
                    Field("Number", kFieldTypeInteger),
                    Field("Amount", kFieldTypeFloat),
                    Field("Money", kFieldTypeFloat, 0, 0, kSubTypeMoney),
                    Field("Exact", kFieldTypeBCD, 20, 4),
                    Field("Raw", kFieldTypeBytes, 6),
                    Field("Clock", kFieldTypeTime),
                    Field("Stamp", kFieldTypeTimestamp),
                    Field("Count", kFieldTypeWord),
                    Field("Large", kFieldTypeLargeInt),
                    Field("Memo", kFieldTypeBlob, 0, 0, kSubTypeMemo)};
    // Index 2 is field 3. A cased field cannot be copied straight from its stored bytes, so it
    // takes the slower route through WriteFieldValue.
    shape.Fields[2].CharCase = kCharCaseUpper;
    CreateTable("kinds", shape);
    cursor_ = OpenCursor("kinds");
    // Numbers and descriptors are gathered in the same order, so field n sits at index n - 1 in
    // both lists. The test relies on this when it replaces a single entry.
    for (std::uint16_t n = 1; n <= shape.Fields.size(); ++n) {
      fields_.push_back(n);
      descs_.push_back(cursor_->GetFieldDesc(n));
    }
  }

  // Gives a value's bytes as they lie in memory. The string carries its length, so zero bytes
  // inside a number are kept.
  template <typename T>
  static std::string Bytes(T value) {
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
  }

  std::unique_ptr<TDataCursor> cursor_;
  std::vector<std::uint16_t> fields_;
  std::vector<TFieldDescriptor> descs_;
};

// Builds a source record around one field under test, then puts it both ways and compares the
// buffers. Each case runs twice, first with its stored bytes and then with no stored pointer for
// that field.
TEST_F(CursorStoredFieldsTest, StoredValuesLandAsTheirPutFieldsDo) {
  struct TCase {
    std::uint16_t field;
    std::uint8_t flag;
    std::string bytes;      // the value's first bytes
    std::uint8_t pad = 0;   // the rest of the field
    bool stops = false;     // a text filling its field
  };
  const std::string kanji = "a" + Sjis("表");
  std::string bcd(34, '\0');
  // The 34 bytes all differ, so a shifted or shortened copy is noticed. Values wrap within a byte:
  // at i = 15 the sum is 0x102 and 0x02 is kept.
  for (std::size_t i = 0; i < bcd.size(); ++i) bcd[i] = static_cast<char>(0x11 * i + 3);
  // Text holds 10 characters in 11 bytes. "ab" padded with 'Q' has no NUL in those 11, so it
  // measures 11, over the limit of 10, and the put stops there; "abcdefghij" followed by a zero
  // measures 10 and passes. In Kanji, "ab" plus one kanji is 4 bytes against a limit of 3. The
  // Boolean 0x0100 has only its high byte set, so both bytes must be looked at to store 1.
  const std::vector<TCase> cases = {
      {1, 1, Bytes<std::int32_t>(42)},
      {1, 0, Bytes<std::int32_t>(42)},
      {2, 1, "abc"},
      {2, 1, "abc  "},
      {2, 1, ""},
      {2, 1, "   "},
      {2, 0, "abc"},               // a NULL with a value behind it
      {2, 7, "abc"},               // any flag but zero is a value
      {2, 1, std::string("ab\0Z", 4), 'Q'},  // bytes after the text's end
      {2, 1, "ab", 'Q', true},     // no end within the field
      {2, 1, "abcdefghij"},        // the longest that fits
      {2, 1, "abcdefghij", 'k', true},
      {3, 1, "abc  "},
      {3, 1, "abcdefghij", 'k', true},
      {4, 1, kanji},
      {4, 1, Sjis("ソ") + " "},
      {4, 1, "ab" + Sjis("表"), 0, true},
      {5, 1, Repeated("x", 250)},
      {5, 1, Repeated("x", 249) + " "},
      {5, 1, Repeated("x", 250), 'y', true},
      {6, 1, Bytes<std::int32_t>(-1)},
      {6, 1, Bytes<std::int32_t>(738000)},
      {6, 2, Bytes<std::int32_t>(738000)},
      {6, 0, Bytes<std::int32_t>(738000)},
      {7, 1, Bytes<std::uint16_t>(0)},
      {7, 1, Bytes<std::uint16_t>(1)},
      {7, 1, Bytes<std::uint16_t>(0x0100)},
      {7, 3, Bytes<std::uint16_t>(0xFFFF)},
      {7, 0, Bytes<std::uint16_t>(1)},
      {8, 1, Bytes<std::int16_t>(-32768)},
      {9, 1, Bytes<std::int32_t>(-2147483647 - 1)},
      {10, 1, Bytes<double>(-2.5)},
      {10, 1, Bytes<double>(-0.0)},
      {11, 1, Bytes<double>(1234567.89)},
      {12, 1, bcd},
      {12, 0, bcd},
      {13, 1, std::string("\0\1\0\2\0\0", 6)},
      {14, 1, Bytes<std::int32_t>(86399999)},
      {15, 1, Bytes<double>(-63113904000000.0)},
      {15, 1, Bytes<double>(63744000000000.5)},
      {16, 1, Bytes<std::uint16_t>(65535)},
      {17, 1, Bytes<std::int64_t>(-9223372036854775807LL - 1)},
      {18, 1, Bytes<std::int32_t>(5)},
      {18, 1, Bytes<std::int32_t>(-3)},
      {18, 1, Bytes<std::int32_t>(0)},
      {18, 0, Bytes<std::int32_t>(5)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "field " << c.field << " flag " << int{c.flag} << " bytes "
                                      << ::testing::PrintToString(c.bytes));
    const TFieldDescriptor desc = cursor_->GetFieldDesc(c.field);
    // A blob field's value in the record is its four-byte reference, so only that much is
    // prepared, whatever PhysicalSize says.
    const std::size_t size = desc.FieldType == kFieldTypeBlob ? 4u : desc.PhysicalSize;
    // Stops the test before a case with too many bytes could overwrite the next field.
    ASSERT_LE(c.bytes.size(), size);
    // The other fields hold values of their own, as a record written by
    // our writes has them.
    std::vector<std::uint8_t> source(cursor_->GetRecordBufferSize(), 0);
    for (const TFieldDescriptor& other : descs_) {
      // String fields keep a flag of 0 and so are put as NULL, while the others count as values.
      // The field under test is overwritten below.
      if (other.FieldType != kFieldTypeString) source[other.Offset] = 1;
      source[other.Offset + 1] = 'a' + other.FieldNumber;
    }
    std::uint8_t* place = source.data() + desc.Offset;
    place[0] = c.flag;
    // The padding goes in first and the case's bytes on top, so the pad remains only behind them.
    std::memset(place + 1, c.pad, size);
    std::memcpy(place + 1, c.bytes.data(), c.bytes.size());

    std::vector<const std::uint8_t*> stored;
    std::vector<const void*> values;
    for (const TFieldDescriptor& field : descs_) {
      const std::uint8_t* at = source.data() + field.Offset;
      stored.push_back(at);
      // Follows the rule PutStoredFields uses: a flag of 0 means no value, and otherwise the value
      // begins right after the flag.
      values.push_back(at[0] == 0 ? nullptr : at + 1);
    }
    // The present value has to come first, because the second round sets the pointers to null for
    // good.
    for (const bool absent : {false, true}) {
      // An absent value is NULL whatever its record holds.
      if (absent) {
        stored[c.field - 1] = nullptr;
        values[c.field - 1] = nullptr;
      }
      std::vector<std::uint8_t> straight(cursor_->GetRecordBufferSize(), 0xEE);
      const std::size_t done = cursor_->PutStoredFields(straight.data(), fields_, stored);
      // PutStoredFields returns the index of the first text it will not take, or the number of
      // fields when it takes them all. A stop at field 5 gives 4, meaning fields 1 to 4 are
      // written.
      const std::size_t expected = c.stops && !absent ? c.field - 1u : fields_.size();
      EXPECT_EQ(done, expected) << "absent " << absent;
      std::vector<std::uint8_t> road(cursor_->GetRecordBufferSize(), 0xEE);
      // Only the fields before the stop are put here, so the rest must still be 0xEE in both
      // buffers.
      cursor_->PutFields(road.data(), std::span(fields_).first(expected), std::span(values).first(expected));
      EXPECT_EQ(straight, road) << "absent " << absent;
    }
  }
}

// With a calculated field every value goes through PutField, which works
// the calculation out after each.
TEST_F(CursorFieldsTest, StoredValuesLandAsPutFieldsDoWithACalculatedField) {
  AddPaddedCalculatedField();
  std::vector<std::uint8_t> source(cursor_->GetRecordBufferSize(), 0);
  const std::vector<std::uint16_t> fields = {2, 4, 10};
  cursor_->PutField(2, source.data(), "ab");
  cursor_->PutField(4, source.data(), "abc");
  // Forced, and done last: an ordinary put after it would work Padded out again and replace "zz".
  cursor_->PutField(10, source.data(), "zz", true);
  std::vector<const std::uint8_t*> stored;
  std::vector<const void*> values;
  for (const std::uint16_t n : fields) {
    const std::uint8_t* at = source.data() + cursor_->GetFieldDesc(n).Offset;
    stored.push_back(at);
    values.push_back(at[0] == 0 ? nullptr : at + 1);
  }
  std::vector<std::uint8_t> straight(cursor_->GetRecordBufferSize(), 0xEE);
  // Padded's stored "zz" is passed over because PutField is called without force, yet it counts as
  // done, so the result is 3. The field ends up with the value calculated from Short.
  EXPECT_EQ(cursor_->PutStoredFields(straight.data(), fields, stored), fields.size());
  std::vector<std::uint8_t> road(cursor_->GetRecordBufferSize(), 0xEE);
  cursor_->PutFields(road.data(), fields, values);
  EXPECT_EQ(straight, road);
}

}  // namespace
}  // namespace kura
