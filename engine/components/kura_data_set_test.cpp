/*
 * Checks field type mapping, field naming, value storage and whole-record access against real
 * tables that the tests create in a folder. Most tests write through one opening of a table, then
 * close, reopen or refresh it, so that the values compared come from the table and not from the
 * record being edited. The scan tests go further: they take a stored-field description per column,
 * decode the raw record bytes with it, and expect the same answer the field object gives for that
 * record. The last test copies a record in one piece and checks which table layouts permit it.
 */
#include "engine/components/kura_data_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/components/kura_table.h"
#include "engine/components/stored_field.h"
#include "engine/components/testing/books_table.h"
#include "engine/foundation/field_types.h"
#include "platform/data/blob_field.h"
#include "platform/data/field.h"
#include "platform/data/stream.h"

namespace kura {
namespace {

using platform::Cp932String;
using platform::TFieldType;
using platform::TVariant;
using testing::BooksTest;
using testing::RaisedMessage;

// Runs each row forward from engine type to field type, then back. The way back is not an inverse:
// engine types 6 and 13 both become ftInteger, which returns 6, and 18 and 19 both become
// ftLargeint, which returns 18. Subtypes are lost as well, as 1 with subtype 31 returns plain 1.
TEST(FieldTypeMapTest, EngineTypesMapToFieldTypesAndBack) {
  using namespace platform;
  struct Case {
    std::uint8_t type, sub_type, size, decimals;
    bool defined;
    TFieldType field_type;
    int def_size;
    std::uint8_t back;  // the reverse map of the field type
  };
  // The definition size comes from a different input per type: a text of size 20 keeps 20, while
  // type 8 takes its decimals, here 2, and ignores the size. Types of fixed width give 0.
  const Case cases[] = {
      {1, 0, 20, 0, true, ftString, 20, 1},
      {1, 31, 5, 0, true, ftFixedChar, 5, 1},
      {2, 0, 0, 0, true, ftDate, 0, 2},
      {3, 22, 0, 0, true, ftMemo, 0, 3},
      {3, 23, 0, 0, true, ftBlob, 0, 3},
      {3, 24, 0, 0, true, ftFmtMemo, 0, 3},
      {3, 26, 0, 0, true, ftGraphic, 0, 3},
      {3, 28, 0, 0, true, ftTypedBinary, 0, 3},
      {4, 0, 0, 0, true, ftBoolean, 0, 4},
      {5, 0, 0, 0, true, ftSmallint, 0, 5},
      {6, 0, 0, 0, true, ftInteger, 0, 6},
      {6, 29, 0, 0, true, ftAutoInc, 0, 6},
      {7, 0, 0, 0, true, ftFloat, 0, 7},
      {7, 21, 0, 0, true, ftCurrency, 0, 7},
      {8, 0, 0, 2, true, ftBCD, 2, 8},
      {9, 0, 8, 0, true, ftBytes, 8, 9},
      {10, 0, 0, 0, true, ftTime, 0, 10},
      {11, 0, 0, 0, true, ftDateTime, 0, 11},
      {12, 0, 0, 0, true, ftWord, 0, 12},
      {13, 0, 0, 0, true, ftInteger, 0, 6},
      {14, 0, 0, 0, false, ftUnknown, 0, 0},
      {15, 0, 9, 0, true, ftVarBytes, 9, 15},
      {16, 0, 0, 0, false, ftUnknown, 0, 0},
      {17, 0, 0, 0, false, ftUnknown, 0, 0},
      {18, 0, 0, 0, true, ftLargeint, 0, 18},
      {19, 0, 0, 0, true, ftLargeint, 0, 18},
      {20, 0, 0, 0, true, ftADT, 0, 20},
      {23, 0, 0, 0, true, ftDataSet, 0, 23},
      {24, 0, 0, 0, false, ftUnknown, 0, 0},
  };
  for (const Case& c : cases) {
    // Type and subtype share one number in a failure message: type 3 with subtype 22 shows as 322.
    SCOPED_TRACE(int{c.type} * 100 + c.sub_type);
    TFieldType type = ftUnknown;
    // Starting at -1 shows that the mapping writes the size even when the right answer is 0.
    int size = -1;
    // A wrong answer here ends the test, because the outputs mean nothing when the type is not
    // mapped. For unmapped rows they are not looked at.
    ASSERT_EQ(FieldTypeOfEngineType(c.type, c.sub_type, c.size, c.decimals, type, size), c.defined);
    if (!c.defined) continue;
    EXPECT_EQ(type, c.field_type);
    EXPECT_EQ(size, c.def_size);
    EXPECT_EQ(EngineTypeOfFieldType(type), c.back);
  }
  // Field types outside the table: ftVariant has no engine type and gives 0, while ftGuid is kept
  // as engine type 1, the one used for text.
  EXPECT_EQ(EngineTypeOfFieldType(ftVariant), 0);
  EXPECT_EQ(EngineTypeOfFieldType(ftGuid), 1);
}

TEST(FieldDefNamingTest, RepeatedNamesAreNumberedAndUnmappedTypesLeftOut) {
  platform::TFieldDefs defs(nullptr);
  const TFieldDescriptor fields[] = {
      testing::ComponentField("code", kFieldTypeInteger),
      testing::ComponentField("code", kFieldTypeString, 5),
      testing::ComponentField("raw", kFieldTypeRaw10),
      testing::ComponentField("code", kFieldTypeDate),
  };
  // Positions count from 1 and go up for each descriptor, including one that yields no definition.
  std::uint16_t position = 0;
  for (const TFieldDescriptor& field : fields) AddFieldDefOfDescriptor(defs, field, ++position);
  ASSERT_EQ(defs.Count(), 3);
  EXPECT_EQ(defs[0].Name, "code");
  EXPECT_EQ(defs[1].Name, "code_1");
  EXPECT_EQ(defs[1].Size, 5);
  // The third "code" gets suffix 2, since the first keeps the bare name. Its field number is 4
  // although it is the third definition: the raw field was left out but still used up position 3.
  // Numbering by definition would bind the field to the wrong column.
  EXPECT_EQ(defs[2].Name, "code_2");
  EXPECT_EQ(defs[2].FieldNo, 4);
}

class DataSetValuesTest : public BooksTest {};

// Id is not set by the test, as the engine fills it in, and the reopening before the checks forces
// each value through storage.
TEST_F(DataSetValuesTest, ValuesOfEveryKindRoundTripThroughTheEngine) {
  auto table = Table("values");
  table->FieldDefs().Add("Id", platform::ftAutoInc);
  table->FieldDefs().Add("Price", platform::ftBCD, 2);
  table->FieldDefs().Add("Day", platform::ftDate);
  table->FieldDefs().Add("Paid", platform::ftBoolean);
  table->FieldDefs().Add("Memo", platform::ftMemo);
  table->FieldDefs().Add("Small", platform::ftSmallint);
  table->FieldDefs().Add("Stamp", platform::ftDateTime);
  table->FieldDefs().Add("Tag", platform::ftString, 4);
  table->CreateTable();
  table->Open();
  table->Append();
  table->FieldByName("Price")->SetAsCurrency(123456);  // 12.3456, kept to 2 places
  table->FieldByName("Day")->SetAsDateTime(46000);
  table->FieldByName("Paid")->SetAsBoolean(true);
  table->FieldByName("Memo")->SetAsString(Cp932String(std::string(3000, 'm')));
  table->FieldByName("Small")->SetAsInteger(-7);
  table->FieldByName("Stamp")->SetAsDateTime(46000.5);
  table->FieldByName("Tag")->SetAsString(Cp932String("abcdef"));
  table->Post();
  table->Close();
  table->Open();
  EXPECT_EQ(table->FieldByName("Id")->DataType(), platform::ftAutoInc);
  EXPECT_EQ(table->FieldByName("Id")->AsInteger(), 1);
  // Currency values are integers in ten-thousandths. 12.3456 rounded to two places is 12.35, which
  // reads as 123500; cutting instead of rounding would give 123400.
  EXPECT_EQ(table->FieldByName("Price")->AsCurrency(), 123500);
  EXPECT_DOUBLE_EQ(table->FieldByName("Day")->AsDateTime(), 46000);
  EXPECT_TRUE(table->FieldByName("Paid")->AsBoolean());
  EXPECT_EQ(table->FieldByName("Memo")->AsString().bytes(), std::string(3000, 'm'));
  EXPECT_EQ(table->FieldByName("Small")->AsInteger(), -7);
  EXPECT_DOUBLE_EQ(table->FieldByName("Stamp")->AsDateTime(), 46000.5);
  // The field is 4 bytes wide, so the six-letter text is cut to fit without an error.
  EXPECT_EQ(table->FieldByName("Tag")->AsString().bytes(), "abcd");
  // A memo written through a stream and cancelled leaves the stored one.
  table->Edit();
  {
    // The block ends the stream's scope before the memo is read. The short text has to show within
    // the edit first, otherwise the cancel after it would prove nothing.
    auto stream = table->CreateBlobStream(*table->FieldByName("Memo"), platform::bmWrite);
    stream->WriteBuffer("short", 5);
  }
  EXPECT_EQ(table->FieldByName("Memo")->AsString().bytes(), "short");
  table->Cancel();
  EXPECT_EQ(table->FieldByName("Memo")->AsString().bytes(), std::string(3000, 'm'));
  table->Edit();
  table->FieldByName("Memo")->SetAsString(Cp932String("posted"));
  table->Post();
  // Refreshing after the post makes the next read show the stored memo and not a leftover of the
  // edit.
  table->Refresh();
  EXPECT_EQ(table->FieldByName("Memo")->AsString().bytes(), "posted");
}

TEST_F(DataSetValuesTest, ClosingDuringAnEditCancelsItAndReleasesTheLock) {
  CreateBooks(NumberedBooks(2));
  auto first = OpenBooks();
  first->Edit();
  first->FieldByName("Note")->SetAsString(Cp932String("unsaved"));
  first->Close();
  auto second = OpenBooks();
  // Editing the same record from a second table shows that the lock is gone, and the note still
  // being "odd" shows that the unsaved text was dropped and not posted by the close.
  second->Edit();
  EXPECT_EQ(second->FieldByName("Note")->AsString().bytes(), "odd");
  second->Cancel();
}

TEST_F(DataSetValuesTest, RecordNumbersAndCountsFollowTheCursor) {
  CreateBooks(NumberedBooks(5));
  auto table = OpenBooks();
  EXPECT_TRUE(table->IsSequenced());
  // The books are numbered from 1 in Code order, so record number 4 and code 4 are the same
  // record. The number is read back to see that the cursor really moved there.
  table->SetRecNo(4);
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 4);
  EXPECT_EQ(table->RecNo(), 4);
  // Index field positions count from 0 and this index has one field, so 1 is already out of range.
  EXPECT_EQ(RaisedMessage([&] { table->GetIndexField(1); }), "Field index out of range.");
  EXPECT_EQ(table->GetIndexField(0)->FieldName(), "Code");
  EXPECT_TRUE(table->FieldByName("Code")->IsIndexField());
  EXPECT_FALSE(table->FieldByName("Note")->IsIndexField());
  // Another program's change shows after a refresh.
  auto other = OpenBooks();
  other->Append();
  other->FieldByName("Code")->SetAsInteger(6);
  other->Post();
  // The table has its own view of the data; the refresh brings in the record that the other
  // opening posted, making 5 records into 6.
  table->Refresh();
  EXPECT_EQ(table->RecordCount(), 6);
}

// Each decoder of a scanned record's bytes reads what the field's own read
// gives from the same record (the fields show it during the visit).
void ExpectStoredReadsAsTheField(const TStoredField& stored, const platform::TField& field,
                                 const std::uint8_t* record) {
  // Fields of kind kOther have no decoder, so not even their null state is compared.
  if (stored.Kind != TStoredKind::kOther) {
    EXPECT_EQ(StoredIsNull(stored, record), field.IsNull());
  }
  switch (stored.Kind) {
    case TStoredKind::kText:
      EXPECT_EQ(std::string(StoredText(stored, record)), field.AsString().bytes());
      break;
    case TStoredKind::kSmallInt: case TStoredKind::kWord: case TStoredKind::kInteger:
    case TStoredKind::kLargeInt: case TStoredKind::kAutoInc: {
      // The value is compared for an empty field too. The decoder must therefore return false and
      // still replace the -1 with what the field itself reads when NULL. The float, BCD and date
      // cases below rely on the same rule.
      std::int64_t value = -1;
      EXPECT_EQ(StoredInteger(stored, record, value), !field.IsNull());
      EXPECT_EQ(value, field.AsLargeInt());
      break;
    }
    case TStoredKind::kBoolean:
      EXPECT_EQ(StoredBoolean(stored, record), field.AsBoolean());
      break;
    case TStoredKind::kFloat: {
      double value = -1;
      EXPECT_EQ(StoredFloat(stored, record, value), !field.IsNull());
      // Exact equality is intended, even for floating point: both sides decode the same stored
      // bytes, so a tolerance would hide a difference in decoding.
      EXPECT_EQ(value, field.AsFloat());
      break;
    }
    case TStoredKind::kBCD: {
      platform::TCurrency value = -1;
      EXPECT_EQ(StoredBCD(stored, record, value), !field.IsNull());
      EXPECT_EQ(value, field.AsCurrency());
      break;
    }
    case TStoredKind::kDate: case TStoredKind::kTime: case TStoredKind::kDateTime: {
      platform::TDateTime value = -1;
      EXPECT_EQ(StoredDateTime(stored, record, value), !field.IsNull());
      EXPECT_EQ(value, field.AsDateTime());
      break;
    }
    case TStoredKind::kOther:
      break;
  }
}

// A field of every type, each value read from the scanned bytes as the
// field reads it: set, extreme, empty (NULL), a text with trailing blanks,
// CP932 text, and texts whose stored bytes go on after the text (a byte
// after the NUL, none at all within the field), which the data file can
// hold though no write of ours leaves them.
TEST_F(DataSetValuesTest, StoredBytesReadAsTheFieldsReadThem) {
  // The expected storage kind is listed beside each type because they do not match one to one:
  // ftCurrency is stored as a float, and memo and raw bytes fall under kOther. Later loops pair
  // this array with the stored descriptions by index, so the order must stay the same in both.
  const struct {
    const char* name;
    platform::TFieldType type;
    int size;
    TStoredKind kind;
  } fields[] = {
      {"Id", platform::ftAutoInc, 0, TStoredKind::kAutoInc},
      {"Tag", platform::ftString, 6, TStoredKind::kText},
      {"Small", platform::ftSmallint, 0, TStoredKind::kSmallInt},
      {"Count", platform::ftWord, 0, TStoredKind::kWord},
      {"Number", platform::ftInteger, 0, TStoredKind::kInteger},
      {"Large", platform::ftLargeint, 0, TStoredKind::kLargeInt},
      {"Paid", platform::ftBoolean, 0, TStoredKind::kBoolean},
      {"Ratio", platform::ftFloat, 0, TStoredKind::kFloat},
      {"Amount", platform::ftCurrency, 0, TStoredKind::kFloat},
      {"Price", platform::ftBCD, 2, TStoredKind::kBCD},
      {"Day", platform::ftDate, 0, TStoredKind::kDate},
      {"Clock", platform::ftTime, 0, TStoredKind::kTime},
      {"Stamp", platform::ftDateTime, 0, TStoredKind::kDateTime},
      {"Memo", platform::ftMemo, 0, TStoredKind::kOther},
      {"Raw", platform::ftBytes, 4, TStoredKind::kOther},
      {"Note", platform::ftString, 40, TStoredKind::kText},
  };
  {
    auto table = Table("values");
    for (const auto& field : fields) table->FieldDefs().Add(field.name, field.type, field.size);
    table->CreateTable();
    table->Open();
    // Appends one record and sets the named fields; the ones left out stay NULL, apart from Id,
    // which the engine numbers.
    const auto row = [&](const std::map<std::string, TVariant>& values) {
      table->Append();
      for (const auto& [name, value] : values) table->FieldByName(name)->SetValue(value);
      table->Post();
    };
    // Mostly limits: the lowest 16-bit and 32-bit integers, the highest word, and -1 shifted by
    // 40, which is -1099511627776 and does not fit in 32 bits. The tag fills its 6 bytes exactly,
    // and the note mixes two double-byte characters with single-byte ones.
    row({{"Tag", TVariant(Cp932String("abcdef"))}, {"Small", TVariant(-32768)}, {"Count", TVariant(65535)},
         {"Number", TVariant(INT32_MIN)}, {"Large", TVariant(std::int64_t{-1} << 40)}, {"Paid", TVariant(true)},
         {"Ratio", TVariant(-0.1)}, {"Amount", TVariant(1234.5678)}, {"Price", TVariant(12.34)},
         {"Day", TVariant(46000.0)}, {"Clock", TVariant(0.75)}, {"Stamp", TVariant(46000.5)},
         {"Memo", TVariant(Cp932String("memo"))}, {"Note", TVariant(Cp932String("\x82\xa0\x82\xa2 x"))}});
    row({});
    // Zero, false and a clock of 0.0 are set here on purpose, as they must not be taken for NULL.
    // The tag's trailing blanks are expected to be gone when read, and the negative dates test day
    // numbers below zero.
    row({{"Tag", TVariant(Cp932String("ab  "))}, {"Small", TVariant(0)}, {"Count", TVariant(0)},
         {"Number", TVariant(INT32_MAX)}, {"Large", TVariant(INT64_MAX)}, {"Paid", TVariant(false)},
         {"Ratio", TVariant(0.0)}, {"Amount", TVariant(-0.0001)}, {"Price", TVariant(-0.5)},
         {"Day", TVariant(-693593.0)}, {"Clock", TVariant(0.0)}, {"Stamp", TVariant(-1.25)},
         {"Note", TVariant(Cp932String(std::string(40, 'n')))}});
    // This record and the next exist to be patched in the file, so their tags must be texts that
    // occur nowhere earlier in it.
    row({{"Tag", TVariant(Cp932String("QRST"))}});
    row({{"Tag", TVariant(Cp932String("UVWXYZ"))}});
    // Closing comes before the file is touched, so that the records are in it and the table does
    // not hold it while it is rewritten.
    table->Close();
  }
  // Bytes after the text's end, put in the file directly.
  const std::string path = FolderPath() + "/values.DAT";
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // A 6-byte text takes 7 bytes in the record, the last for a NUL. The first patch puts XY behind
  // the NUL that ends QRST; the second overwrites the closing NUL of a full field, so a decoder
  // must stop at the width. The explicit lengths keep the embedded NULs, which a plain literal
  // would be cut at.
  const std::pair<std::string, std::string> patches[] = {{std::string("QRST\0\0\0", 7), std::string("QRST\0XY", 7)},
                                                        {std::string("UVWXYZ\0", 7), "UVWXYZZ"}};
  for (const auto& [from, to] : patches) {
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    // Both texts are 7 bytes long, so the records keep their offsets and the file its size.
    bytes.replace(at, from.size(), to);
  }
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  auto table = Table("values");
  table->Open();
  std::vector<TStoredField> stored;
  for (const auto& field : fields) {
    // The description is fetched once per field and then serves every record, in the scan and in
    // the copies shown later.
    stored.push_back(table->StoredFieldOf(field.name));
    EXPECT_EQ(stored.back().Kind, field.kind) << field.name;
  }
  std::vector<std::string> tags;
  int records = 0;
  table->ScanRecordBytes([&](const std::uint8_t* record) {
    ++records;
    // During the visit the fields show the record being scanned, which is what allows them to be
    // compared with its raw bytes.
    tags.push_back(table->FieldByName("Tag")->AsString().bytes());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      SCOPED_TRACE(std::string(fields[i].name) + " of record " + std::to_string(records));
      ExpectStoredReadsAsTheField(stored[i], *table->FieldByName(fields[i].name), record);
    }
  });
  EXPECT_EQ(records, 5);
  // The empty record reads as an empty text, "ab" has lost its blanks, and the two patched tags
  // end where they should: QRST at its NUL, UVWXYZ at the field width.
  EXPECT_EQ(tags, (std::vector<std::string>{"abcdef", "", "ab", "QRST", "UVWXYZ"}));

  // Copies of the scanned records, shown again in another order after the
  // scan, read as the records did; the dataset's own record comes back.
  std::vector<std::vector<std::uint8_t>> kept;
  const auto size = static_cast<std::size_t>(table->ScannedRecordSize());
  // The bytes are copied because the pointer is handed out for the visit, while the copies are
  // used after the scan is over.
  table->ScanRecordBytes([&](const std::uint8_t* record) { kept.emplace_back(record, record + size); });
  table->First();
  std::vector<std::string> shown;
  for (auto copy = kept.rbegin(); copy != kept.rend(); ++copy) {
    // The fields read from the copy while the callback runs, so whatever is wanted from them must
    // be taken inside it.
    table->ShowScannedRecord(copy->data(), [&] {
      shown.push_back(table->FieldByName("Tag")->AsString().bytes());
      for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(std::string(fields[i].name) + " shown again");
        ExpectStoredReadsAsTheField(stored[i], *table->FieldByName(fields[i].name), copy->data());
      }
    });
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"UVWXYZ", "QRST", "ab", "", "abcdef"}));
  EXPECT_EQ(table->FieldByName("Tag")->AsString().bytes(), "abcdef");
  // Comparing two messages, instead of spelling one out, ties the stored-field lookup to the same
  // error as the ordinary field lookup.
  EXPECT_EQ(RaisedMessage([&] { table->StoredFieldOf("Missing"); }),
            RaisedMessage([&] { table->FieldByName("Missing"); }));
}

// A record taken whole from a table laid out alike holds every value of the
// source's, an empty one empty; a table laid out otherwise is refused, and
// the caller copies field by field.
TEST_F(DataSetValuesTest, WholeRecordsComeOnlyFromTablesLaidOutAlike) {
  // Builds tables that differ only in the width of Note and the type of Day, so a refusal can be
  // traced to one of those two.
  const auto make = [&](const std::string& name, int note_size, platform::TFieldType extra) {
    auto table = Table(name);
    table->FieldDefs().Add("Code", platform::ftInteger);
    table->FieldDefs().Add("Note", platform::ftString, note_size);
    table->FieldDefs().Add("Amount", platform::ftFloat);
    table->FieldDefs().Add("Day", extra);
    table->CreateTable();
    table->Open();
    return table;
  };
  // Day is never set in the source, so the copy also has to carry an empty value.
  auto source = make("source", 10, platform::ftDate);
  source->Append();
  source->FieldByName("Code")->SetAsInteger(-5);
  source->FieldByName("Note")->SetAsString(Cp932String("full text."));
  source->FieldByName("Amount")->SetAsFloat(12.25);
  source->Post();
  const struct {
    const char* name;
    const char* table;
    int note_size;
    platform::TFieldType extra;
    bool alike;
  } cases[] = {
      {"alike", "alike", 10, platform::ftDate, true},
      {"a longer text", "longer", 12, platform::ftDate, false},
      {"another type", "other", 10, platform::ftInteger, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = make(c.table, c.note_size, c.extra);
    EXPECT_EQ(target->RecordsAlike(*source), c.alike);
    // The state is checked before the layout: even a table that would be refused raises this error
    // when it is not being edited.
    EXPECT_EQ(RaisedMessage([&] { target->CopyRecordFrom(*source); }), "Table is not in edit or insert mode.");
    target->Append();
    // A refusal is a false result and not an exception, so the insert is still open afterwards and
    // has to be cancelled here.
    EXPECT_EQ(target->CopyRecordFrom(*source), c.alike);
    if (!c.alike) {
      target->Cancel();
      continue;
    }
    target->Post();
    target->Close();
    target->Open();
    EXPECT_EQ(target->FieldByName("Code")->AsInteger(), -5);
    EXPECT_EQ(target->FieldByName("Note")->AsString().bytes(), "full text.");
    EXPECT_DOUBLE_EQ(target->FieldByName("Amount")->AsFloat(), 12.25);
    EXPECT_TRUE(target->FieldByName("Day")->IsNull());
  }
  // A BLOB field holds a reference into its own table's BLOB file.
  auto memos = make("memos", 10, platform::ftMemo);
  // The definitions are identical and the tables are still not alike: a copied reference would
  // point into a BLOB file that does not hold the data.
  EXPECT_FALSE(make("memos_too", 10, platform::ftMemo)->RecordsAlike(*memos));
}

}  // namespace
}  // namespace kura
