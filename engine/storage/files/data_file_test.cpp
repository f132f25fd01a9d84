/*
 * Exercises a table's data file mainly through its stored bytes: the tests create a table, close
 * it, then compare the bytes or open it again and ask for the values back. Damage and extreme
 * counters are written into the closed file and met on the next open, because an open file works
 * from the header and descriptors it holds in memory. Changes made there reach the file through
 * WriteHeader and WriteFieldDescriptors, so these calls come before a close whose result is
 * checked.
 */
#include "engine/storage/files/data_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/layout_bytes.h"
#include "platform/os/cp932.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::DataFileTest;
using testing::Field;
using testing::LaidOut;

using testing::GetLE;
using testing::PutLE;
using testing::PutShortText;

// The auto-increment ID shares the record ID at offset 5 and adds no length. The other fields each
// add their physical size plus one byte, so CODE sits at 9, NAME at 9 + 5 = 14, PRICE at 14 + 12 =
// 26 and MEMO at 26 + 35 = 61, which ends the record at 70. Several tests below rely on these
// numbers, so changing a field here changes them too.
std::vector<TFieldDescriptor> PartsFields() {
  return LaidOut({Field("ID", kFieldTypeInteger, 0, 0, kSubTypeAutoInc),
                  Field("CODE", kFieldTypeInteger), Field("NAME", kFieldTypeString, 10),
                  Field("PRICE", kFieldTypeBCD, 0, 2), Field("MEMO", kFieldTypeBlob, 0, 0, kSubTypeMemo)});
}

TEST_F(DataFileTest, CreatedFileMatchesTheLayoutByteForByte) {
  const std::vector<TFieldDescriptor> fields = PartsFields();
  // The table is not encrypted, so the password given here must leave no trace; the zeros expected
  // in its place check that.
  file_->CreateDataFile(1033, 0, 3, 4, false, "ignored", "Parts list", 1024, fields);
  ASSERT_TRUE(file_->WriteHeader(true));
  ASSERT_TRUE(file_->WriteFieldDescriptors());
  file_->CloseFile();
  const std::vector<std::uint8_t> bytes = FileBytes();
  ASSERT_EQ(bytes.size(), 127u + 5 * 768);

  std::vector<std::uint8_t> expected(127 + 5 * 768, 0);
  PutLE(expected, 0, 4, 1);        // update counter: 0 at creation, raised by the write
  PutLE(expected, 4, 4, 1024);     // BLOB block size
  PutLE(expected, 8, 1, 5);        // version
  PutLE(expected, 9, 4, 0);        // deleted chain head
  PutLE(expected, 13, 4, 1);       // next record number
  PutLE(expected, 17, 4, 0);       // last record ID
  PutLE(expected, 21, 2, 70);      // record length: 9 + 5 + 12 + 35 + 9
  PutLE(expected, 23, 2, 5);       // field count
  PutLE(expected, 25, 2, 1);       // BLOB field count
  // The stamp depends on the clock, so the written value is copied over to let the comparison
  // cover the rest of the file exactly.
  PutLE(expected, 27, 8, GetLE(bytes, 27, 8));  // time stamp, checked below
  PutShortText(expected, 35, "Parts list");
  PutLE(expected, 86, 1, 0);       // not encrypted, so no password
  PutLE(expected, 103, 2, 1033);   // language id
  PutLE(expected, 105, 2, 0);      // sort id
  PutLE(expected, 107, 2, 3);      // user major version
  PutLE(expected, 109, 2, 4);      // user minor version
  PutLE(expected, 111, 1, 1);      // header modified as it stood
  PutLE(expected, 112, 4, 0);      // BLOB ID counter
  PutLE(expected, 116, 4, 33000);  // writer version
  struct Desc {
    std::uint16_t number;
    const char* name;
    std::uint8_t type, subtype, size, decimals, physical_size;
    std::uint16_t offset;
  } descs[] = {{1, "ID", 6, 29, 0, 0, 4, 5},     {2, "CODE", 6, 0, 0, 0, 4, 9},
               {3, "NAME", 1, 0, 10, 0, 11, 14}, {4, "PRICE", 8, 0, 0, 2, 34, 26},
               {5, "MEMO", 3, 22, 0, 0, 8, 61}};
  for (const Desc& d : descs) {
    // Descriptors follow the header in field order: number 5 starts at 127 + 4 * 768 = 3199.
    const std::size_t at = 127 + (d.number - 1) * 768u;
    PutLE(expected, at + 0, 2, d.number);
    PutShortText(expected, at + 2, d.name);
    PutLE(expected, at + 84, 1, d.type);
    PutLE(expected, at + 85, 1, d.subtype);
    PutLE(expected, at + 86, 1, d.size);
    PutLE(expected, at + 87, 1, d.decimals);
    PutLE(expected, at + 88, 1, d.physical_size);
    PutLE(expected, at + 89, 1, d.decimals);
    PutLE(expected, at + 90, 2, d.offset);
  }
  EXPECT_EQ(bytes, expected);

  // The time stamp is the local time of the write as a day number, shifted.
  double stamp;
  std::memcpy(&stamp, bytes.data() + 27, 8);
  // 25569 is the number of days from day 0 to the Unix epoch. std::time counts in UTC while the
  // stamp is local time, up to 14 hours or about 0.6 of a day away, which the tolerance of one day
  // absorbs.
  const double days = static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
  EXPECT_NEAR(stamp + 693594.0, days, 1.0);
}

// Creating the table writes the header once, which gives the update counter of 1. Opening starts
// with both modified flags clear, although the file stores a 1 in the header's flag byte.
TEST_F(DataFileTest, HeaderRoundTrip) {
  const std::vector<TFieldDescriptor> fields = PartsFields();
  CreateTable(fields, false, {}, "Parts");
  Reopen();
  EXPECT_EQ(file_->GetUpdateCounter(), 1u);
  EXPECT_FALSE(file_->HeaderModified());
  EXPECT_FALSE(file_->DescriptorsModified());
  EXPECT_EQ(file_->GetFieldCount(), 5);
  EXPECT_EQ(file_->GetBlobFieldCount(), 1);
  EXPECT_EQ(file_->GetRecordLength(), 70);
  EXPECT_EQ(file_->GetPhysicalRecordCount(), 0u);
  EXPECT_EQ(file_->GetUserMajorVersion(), 1);
  EXPECT_EQ(file_->GetUserMinorVersion(), 2);
  EXPECT_EQ(file_->GetDescription(), "Parts");
  EXPECT_EQ(file_->GetPassword(), "");
  EXPECT_EQ(file_->GetBlobBlockSize(), 512) << "a stored 0 reads as 512";
  for (std::uint16_t n = 1; n <= 5; ++n) EXPECT_EQ(file_->GetFieldDesc(n), fields[n - 1]) << n;

  // Nothing has changed since opening, so both writes must decline; a write here would raise the
  // update counter and break the comparison with the image below.
  EXPECT_FALSE(file_->WriteHeader(false)) << "nothing modified";
  EXPECT_FALSE(file_->WriteFieldDescriptors());
  const TDataHeaderImage image = file_->GetHeaderImage();
  file_->CloseFile();
  const std::vector<std::uint8_t> bytes = FileBytes();
  // The image is the header as read, its modified byte cleared.
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 111, bytes.begin()));
  EXPECT_TRUE(std::equal(image.begin() + 112, image.end(), bytes.begin() + 112));
  EXPECT_EQ(bytes[111], 1);
  EXPECT_EQ(image[111], 0);
}

// A record is 9 fixed bytes plus, for each field that takes room, its physical size and one byte:
// 9 + 5 = 14 for an integer, 9 + 252 = 261 for a string of 250. The expected read-ahead equals
// 8192 divided by that length, rounded down, such as 8192 / 261 = 31, and the cache holds twice as
// many records.
TEST_F(DataFileTest, RecordLengthAndReadAhead) {
  struct Case {
    const char* what;
    std::vector<TFieldDescriptor> fields;
    std::uint16_t record_length;
    std::uint32_t read_ahead;
    std::uint32_t cache_capacity;
  } cases[] = {
      {"one integer", LaidOut({Field("N", kFieldTypeInteger)}), 14, 585, 1170},
      {"string of 250", LaidOut({Field("S", kFieldTypeString, 250)}), 261, 31, 62},
      {"auto-increment takes no room",
       LaidOut({Field("ID", kFieldTypeInteger, 0, 0, kSubTypeAutoInc), Field("N", kFieldTypeInteger)}),
       14, 585, 1170},
      {"no fields", {}, 9, 910, 1820},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(DataPath());
    CreateTable(c.fields);
    Reopen();
    EXPECT_EQ(file_->GetRecordLength(), c.record_length) << c.what;
    EXPECT_EQ(file_->ReadAheadCount(), c.read_ahead) << c.what;
    EXPECT_EQ(file_->RecordCacheCapacity(), c.cache_capacity) << c.what;
    file_->CloseFile();
  }
}

// A refused open has to leave the object closed, so that it can open the next file. The field
// count is little-endian: 1025 is stored as 1 in byte 23 and 4 in byte 24. With a count of 6 the
// version and limit still pass, but the file ends 768 bytes before the sixth descriptor does.
TEST_F(DataFileTest, OpenRefusesDamagedFilesAndStaysReusable) {
  CreateTable(PartsFields());
  file_->CloseFile();
  const std::vector<std::uint8_t> good = FileBytes();
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::uint16_t code;
  } cases[] = {
      {"version 4", [](auto& b) { b[8] = 4; }, KURA_OLDVERSION},
      {"1025 fields", [](auto& b) { b[23] = 1025 & 0xFF; b[24] = 1025 >> 8; }, KURA_HEADERCORRUPT},
      {"short header", [](auto& b) { b.resize(100); }, KURA_READERR},
      {"short descriptors", [](auto& b) { b.resize(127 + 5 * 768 - 1); }, KURA_READERR},
      {"more fields than descriptors", [](auto& b) { b[23] = 6; }, KURA_READERR},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so one damage does not mix with another.
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    SetFileBytes(bytes);
    EXPECT_EQ(RaisedCode([&] { file_->OpenFile(); }), c.code) << c.what;
    EXPECT_FALSE(file_->IsOpen()) << c.what;
  }
  SetFileBytes(good);
  file_->OpenFile();
  EXPECT_EQ(file_->GetFieldCount(), 5);
  file_->CloseFile();

  std::filesystem::remove(DataPath());
  EXPECT_EQ(RaisedCode([&] { file_->OpenFile(); }), KURA_OSENOENT);
}

TEST_F(DataFileTest, OpenErrorsNameTableAndDatabase) {
  CreateTable(PartsFields());
  file_->CloseFile();
  Patch(8, 1, 4);
  try {
    file_->OpenFile();
    // Reached only when nothing was thrown; without it the test would pass with the names
    // unchecked.
    ADD_FAILURE() << "version 4 opened";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.Table, "parts");
    EXPECT_EQ(e.Database, directory_->Path());
  }
}

// Fields whose physical sizes add up to the wanted record length.
std::vector<TFieldDescriptor> FieldsOfRecordLength(std::uint32_t length) {
  std::vector<TFieldDescriptor> fields;
  // The 9 fixed bytes come first, then fields that each take at most 252: 251 physical bytes plus
  // one. A length of 65535 gives 260 full fields and one of 6 bytes, and 65536 makes the last one
  // 7, so both stay far below the field limit. A remainder of 1 would give a field of size 0,
  // which neither length produces.
  std::uint32_t total = 9;
  while (total < length) {
    const std::uint32_t room = std::min<std::uint32_t>(length - total, 252);
    TFieldDescriptor desc = Field("F" + std::to_string(fields.size() + 1), kFieldTypeBytes,
                                  static_cast<std::uint8_t>(room - 1));
    desc.PhysicalSize = static_cast<std::uint8_t>(room - 1);
    fields.push_back(desc);
    total += room;
  }
  return fields;
}

// BLOB count and record length are probed at the last accepted value and the first refused one.
// With 1025 integers the record would be 9 + 1025 * 5 = 5134 bytes, so it is the count that is
// refused there, not the length.
TEST_F(DataFileTest, CreateLimits) {
  std::vector<TFieldDescriptor> blobs;
  for (int i = 0; i < 129; ++i) blobs.push_back(Field("B" + std::to_string(i), kFieldTypeBlob));
  const std::vector<TFieldDescriptor> too_many_fields(1025, Field("N", kFieldTypeInteger));
  struct Case {
    const char* what;
    std::vector<TFieldDescriptor> fields;
    std::uint16_t code;
  } cases[] = {
      {"128 BLOB fields", LaidOut({blobs.begin(), blobs.end() - 1}), 0},
      {"129 BLOB fields", LaidOut(blobs), KURA_BLOBLIMIT},
      {"record of 65535 bytes", FieldsOfRecordLength(65535), 0},
      // 65536 does not fit the header's 16-bit record length.
      {"record of 65536 bytes", FieldsOfRecordLength(65536), KURA_RECTOOBIG},
      {"1025 fields", too_many_fields, KURA_FLDLIMIT},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(DataPath());
    EXPECT_EQ(RaisedCode([&] { CreateTable(c.fields); }), c.code) << c.what;
    if (c.code != 0) {
      EXPECT_FALSE(std::filesystem::exists(DataPath())) << c.what << ": nothing created";
    } else {
      Reopen();
      EXPECT_EQ(file_->GetFieldCount(), c.fields.size()) << c.what;
    }
    // This also runs after a refused creation, so closing must be accepted then too.
    file_->CloseFile();
  }
}

TEST_F(DataFileTest, Counters) {
  CreateTable(PartsFields());
  // Starts one below the largest signed 32-bit value, which the next ID still reaches. The one
  // after has to start over at 1, as a larger number would be negative when read as signed.
  file_->SetLastRecordID(2147483646);
  EXPECT_EQ(file_->GetNextRecordID(), 2147483647u);
  EXPECT_EQ(file_->GetNextRecordID(), 1u) << "never 0, never negative";
  EXPECT_EQ(file_->GetLastRecordID(), 1u);
  // Writing clears the modified flag, so the checks that follow show whether a setter raised it
  // again.
  file_->WriteHeader(false);
  EXPECT_FALSE(file_->HeaderModified());
  file_->SetLastRecordID(1);
  EXPECT_FALSE(file_->HeaderModified()) << "an unchanged value does not modify";
  file_->SetLastRecordID(7);
  EXPECT_TRUE(file_->HeaderModified());

  file_->WriteHeader(false);
  file_->CloseFile();
  // Puts the BLOB counter at its last value in the closed file; the next ID has to wrap to 1 and
  // mark the header for writing.
  Patch(112, 4, 2147483647);
  file_->OpenFile();
  EXPECT_EQ(file_->GetNextBlobID(), 1u);
  EXPECT_TRUE(file_->HeaderModified());

  // MarkHeaderModified raises the counter by one in memory and the write raises it once more,
  // hence counter + 2 on disk.
  const std::uint32_t counter = file_->GetUpdateCounter();
  file_->MarkHeaderModified();
  EXPECT_EQ(file_->GetUpdateCounter(), counter + 1);
  EXPECT_TRUE(table_.Written());
  file_->WriteHeader(false);
  file_->CloseFile();
  EXPECT_EQ(GetLE(FileBytes(), 0, 4), counter + 2);
  EXPECT_EQ(GetLE(FileBytes(), 17, 4), 7u);
}

TEST_F(DataFileTest, EmptyFileCutsTheRecordsAndResetsTheCounters) {
  session_.SetForceBufferFlush(true);  // every write is also flushed to disk
  CreateTable(PartsFields());
  file_->CloseFile();
  // Puts five 70-byte records behind the descriptors. The header is then patched to agree, with 6
  // as the next number because it is the slot count plus one.
  AppendRecords(5, 70);
  Patch(9, 4, 3);   // chain head
  Patch(13, 4, 6);  // next record number
  Patch(17, 4, 5);  // last record ID
  file_->OpenFile();
  EXPECT_EQ(file_->GetPhysicalRecordCount(), 5u);

  // The file is cut at once, while the reset header is marked as modified and saved by the write
  // below.
  file_->EmptyFile();
  EXPECT_TRUE(file_->HeaderModified());
  EXPECT_EQ(file_->GetPhysicalRecordCount(), 0u);
  EXPECT_EQ(file_->GetFileSize(), 127 + 5 * 768);
  EXPECT_TRUE(file_->WriteHeader(false));
  file_->CloseFile();

  const std::vector<std::uint8_t> bytes = FileBytes();
  EXPECT_EQ(bytes.size(), 127u + 5 * 768);
  // Creation had already left the counter at 1, so without a restart from 0 this write would have
  // made it 2.
  EXPECT_EQ(GetLE(bytes, 0, 4), 1u) << "the counter restarts";
  EXPECT_EQ(GetLE(bytes, 9, 4), 0u);
  EXPECT_EQ(GetLE(bytes, 13, 4), 1u);
  EXPECT_EQ(GetLE(bytes, 17, 4), 0u);
}

TEST_F(DataFileTest, InMemoryTableRoundTrip) {
  // Set before the table is created, so that creation already puts the file in memory.
  file_->InMemory = true;
  CreateTable(PartsFields(), false, {}, "in memory");
  Reopen();
  EXPECT_EQ(file_->GetDescription(), "in memory");
  EXPECT_EQ(file_->GetFieldDesc(4).Name, "PRICE");
  EXPECT_EQ(file_->GetFileSize(), 127 + 5 * 768);
  file_->CloseFile();
  EXPECT_FALSE(std::filesystem::exists(DataPath())) << "nothing on disk";
  file_->DeleteFile();
}

TEST_F(DataFileTest, EncryptedTableRoundTrip) {
  const std::string description = platform::Utf8ToCp932("給与台帳の明細");
  const std::vector<TFieldDescriptor> fields = PartsFields();
  CreateTable(fields, true, "Geheim42", description);
  Reopen();
  EXPECT_TRUE(file_->IsEncrypted());
  EXPECT_EQ(file_->GetDescription(), description);
  EXPECT_EQ(file_->GetPassword(), "Geheim42");
  for (std::uint16_t n = 1; n <= 5; ++n) EXPECT_EQ(file_->GetFieldDesc(n), fields[n - 1]) << n;

  std::vector<std::uint8_t> record(file_->GetRecordLength());
  // Multiples of 7, taken modulo 256, give the 70 bytes different values, so a byte restored to
  // the wrong place is noticed.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<std::uint8_t> plain = record;
  // Works in place on a whole record, so the buffer must hold GetRecordLength bytes.
  file_->ScrambleRecord(record.data());
  EXPECT_NE(record, plain);
  file_->UnscrambleRecord(record.data());
  EXPECT_EQ(record, plain);
  file_->CloseFile();

  // On disk neither the password, the description nor a field name is plain.
  const std::vector<std::uint8_t> bytes = FileBytes();
  const std::string raw(bytes.begin(), bytes.end());
  EXPECT_EQ(raw.find("Geheim42"), std::string::npos);
  EXPECT_EQ(raw.find(description), std::string::npos);
  EXPECT_EQ(raw.find("PRICE"), std::string::npos);
  EXPECT_EQ(bytes[35], description.size()) << "length bytes stay plain";
  EXPECT_EQ(bytes[87], 8);
}

TEST_F(DataFileTest, TableTextsAreCutToTheirFields) {
  // 26 double-byte characters: 52 bytes, cut to 50 on a character boundary.
  std::string long_text;
  for (int i = 0; i < 26; ++i) long_text += platform::Utf8ToCp932("表");
  const struct {
    bool encrypted;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    std::filesystem::remove(DataPath());
    CreateTable(PartsFields(), c.encrypted, "0123456789ABCDEFGH", long_text);
    Reopen();
    EXPECT_EQ(file_->GetDescription(), long_text.substr(0, 50)) << c.encrypted;
    // The 18-character password is cut to the 15 its field holds; a plain table keeps none,
    // whatever was given.
    EXPECT_EQ(file_->GetPassword(), c.encrypted ? "0123456789ABCDE" : "") << c.encrypted;
    file_->CloseFile();
  }
}

TEST_F(DataFileTest, PlainTableIsNotScrambled) {
  CreateTable(PartsFields());
  std::vector<std::uint8_t> record(file_->GetRecordLength(), 0x41);
  const std::vector<std::uint8_t> plain = record;
  file_->ScrambleRecord(record.data());
  EXPECT_EQ(record, plain);

  // A plain table drops the password but takes over the other values, with 42 becoming the last
  // record ID.
  file_->SetTableInfo("secret", "Plain text", 42, 7, 8);
  EXPECT_EQ(file_->GetPassword(), "");
  EXPECT_EQ(file_->GetDescription(), "Plain text");
  EXPECT_EQ(file_->GetLastRecordID(), 42u);
  EXPECT_EQ(file_->GetUserMajorVersion(), 7);
  EXPECT_EQ(file_->GetUserMinorVersion(), 8);
  file_->WriteHeader(false);
  file_->CloseFile();
  const std::vector<std::uint8_t> bytes = FileBytes();
  EXPECT_EQ(bytes[87], 0) << "no password is kept for a plain table";
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 46), "Plain text");
}

TEST_F(DataFileTest, DescriptorAccess) {
  CreateTable(PartsFields());
  TFieldDescriptor desc;
  // Names match without regard to case, and the copy handed out carries its place in the table as
  // the position, 4 for PRICE.
  ASSERT_TRUE(file_->GetFieldDescByName("price", desc));
  EXPECT_EQ(desc.Name, "PRICE");
  EXPECT_EQ(desc.Position, 4);
  EXPECT_EQ(file_->GetFieldNumber("Memo"), 5);
  EXPECT_EQ(file_->GetFieldNumber("missing"), 0);

  // A failed lookup must leave the caller's descriptor as it was.
  TFieldDescriptor untouched = Field("KEEP", kFieldTypeWord);
  EXPECT_FALSE(file_->GetFieldDescByName("missing", untouched));
  EXPECT_EQ(untouched.Name, "KEEP");
  ASSERT_TRUE(file_->GetFieldDescByNumber(3, desc));
  EXPECT_EQ(desc.Name, "NAME");
  EXPECT_EQ(desc.Position, 3);
  EXPECT_FALSE(file_->GetFieldDescByNumber(9, desc));

  // This access takes 1 to 5 and raises an error outside that range, where the lookups above just
  // report that nothing was found.
  EXPECT_EQ(RaisedCode([&] { file_->GetFieldDesc(0); }), KURA_OUTOFRANGE);
  EXPECT_EQ(RaisedCode([&] { file_->GetFieldDesc(6); }), KURA_OUTOFRANGE);

  // Only the editable attributes change.
  TFieldDescriptor source = Field("TITLE", kFieldTypeFloat, 99, 9, kSubTypeMoney);
  source.FieldNumber = 3;
  source.Description = "the title";
  source.Required = 1;
  source.DefaultValue = "none";
  source.Offset = 77;
  // Name, description, subtype, required flag and default value are taken over. Type, size, offset
  // and physical size must stay, because the layout of stored records depends on them: the field
  // keeps offset 9 + 5 = 14 although the source says 77.
  file_->SetFieldDescInfo(3, source);
  EXPECT_TRUE(file_->DescriptorsModified());
  file_->WriteFieldDescriptors();
  Reopen();
  const TFieldDescriptor& changed = file_->GetFieldDesc(3);
  EXPECT_EQ(changed.Name, "TITLE");
  EXPECT_EQ(changed.Description, "the title");
  EXPECT_EQ(changed.SubType, kSubTypeMoney);
  EXPECT_EQ(changed.Required, 1);
  EXPECT_EQ(changed.DefaultValue, "none");
  EXPECT_EQ(changed.FieldType, kFieldTypeString);
  EXPECT_EQ(changed.Size, 10);
  EXPECT_EQ(changed.Offset, 14);
  EXPECT_EQ(changed.PhysicalSize, 11);
}

}  // namespace
}  // namespace kura
