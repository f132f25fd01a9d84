#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "engine/storage/files/data_file.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/record_layout.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/record_file_fixture.h"
#include "platform/os/large_block.h"

namespace kura {
namespace {

using testing::Field;
using testing::GetString;
using testing::LaidOut;
using testing::PutString;
using testing::RecordFileTest;
using testing::RecordIDOf;
using testing::RecordLink;

std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> numbers(last - first + 1);
  std::iota(numbers.begin(), numbers.end(), first);
  return numbers;
}

// 30-byte records: read-ahead 8192 div 30 = 273, cache 16384 div 30 = 546.
std::vector<TFieldDescriptor> NarrowFields() { return LaidOut({Field("NAME", kFieldTypeString, 19)}); }
// 2017-byte records: read-ahead 4, cache 16384 div 2017 = 8.
std::vector<TFieldDescriptor> WideFields() {
  std::vector<TFieldDescriptor> fields;
  for (int i = 0; i < 8; ++i) fields.push_back(Field("B" + std::to_string(i), kFieldTypeBytes, 250));
  return LaidOut(fields);
}

class FakeCursor : public TRecordCursor {
 public:
  bool BeginRead() override {
    ++begin_reads;
    return changed;
  }
  std::uint32_t ReadAheadCount(std::uint32_t max, std::uint8_t direction) override {
    asked_max = max;
    asked_direction = direction;
    return count;
  }

  bool changed = false;
  std::uint32_t count = 1;
  int begin_reads = 0;
  std::uint32_t asked_max = 0;
  std::uint8_t asked_direction = 0;
};

// Fails the record writes from the `fail_from`-th on (counted from 1);
// none while `fail_from` is 0.
class FailingDataFile : public TDataFile {
 public:
  using TDataFile::TDataFile;
  void WriteAt(std::int64_t offset, const void* buffer, std::int32_t count) override {
    if (count > 0 && fail_from > 0 && ++writes >= fail_from) {
      RaiseEngineError(KURA_WRITEERR, {.table = "parts"});
    }
    TDataFile::WriteAt(offset, buffer, count);
  }
  int fail_from = 0;
  int writes = 0;
};

class RecordCacheTest : public RecordFileTest {
 protected:
  // The data file, from now on one whose writes can be made to fail.
  FailingDataFile* UseFailingFile() {
    auto failing = std::make_unique<FailingDataFile>(&table_);
    FailingDataFile* data = failing.get();
    file_ = std::move(failing);
    file_->FileName = DataPath();
    return data;
  }

  // Records named "rec<n>".
  void CreateNamed(std::uint32_t count, const std::vector<TFieldDescriptor>& fields = NarrowFields(),
                   bool encrypted = false) {
    if (file_->IsOpen()) file_->CloseFile();
    CreateWithRecords(
        fields, count,
        [&](std::uint32_t n, std::uint8_t* record) { PutString(record, fields[0], "rec" + std::to_string(n)); },
        encrypted);
  }

  TRecord* Get(std::uint32_t number, bool read_ahead = false, bool forward = true) {
    TRecord* record = nullptr;
    EXPECT_TRUE(
        file_->GetRecord(nullptr, number, record, {.Forward = forward, .ReadAhead = read_ahead}));
    return record;
  }

  // Reads and gives back the record, changed or not.
  void Touch(std::uint32_t number, bool modify = false) {
    TRecord* record = Get(number);
    if (modify) {
      PutString(record->GetBuffer(), fields_[0], "changed");
      record->SetModified(true);
    }
    file_->ReleaseRecord(record);
  }

  std::string Name(const TRecord* record) const { return GetString(record->GetBuffer(), fields_[0]); }
  const TDataFile::TRecordCacheStatistics& Stats() const { return file_->RecordCacheStatistics(); }
};

TEST_F(RecordCacheTest, ReadAheadFetchesConsecutiveRecordsInOnePhysicalRead) {
  struct Case {
    std::uint32_t records;
    std::uint32_t asked;
    std::uint32_t first_cached;
    std::uint32_t last_cached;
  };
  const Case cases[] = {
      {300, 1, 1, 273},    // 8192 div 30 records
      {200, 1, 1, 200},    // capped at the last record
      {300, 250, 250, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.records << " records, record " << c.asked);
    CreateNamed(c.records);
    TRecord* record = Get(c.asked, true);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->RecordNumber(), c.asked);
    EXPECT_EQ(record->GetRecordID(), c.asked);
    EXPECT_EQ(Name(record), "rec" + std::to_string(c.asked));
    EXPECT_EQ(record->UseCount(), 1);
    file_->ReleaseRecord(record);
    EXPECT_EQ(file_->CachedRecordNumbers(), Range(c.first_cached, c.last_cached));
    EXPECT_EQ(Stats().ReadRequests, 1u);
    EXPECT_EQ(Stats().PhysicalReads, 1u);

    for (std::uint32_t n = c.first_cached; n <= c.last_cached; ++n) {
      TRecord* cached = Get(n, true);
      EXPECT_EQ(Name(cached), "rec" + std::to_string(n));
      file_->ReleaseRecord(cached);
    }
    EXPECT_EQ(Stats().CacheHits, c.last_cached - c.first_cached + 1);
    EXPECT_EQ(Stats().PhysicalReads, 1u);
  }
}

// Records a read brings beside the one asked for leave the cache in the
// order they came in, after the records older than the read, and a record
// used since (or modified) stays: three reads of 273 records into a cache
// of 546.
TEST_F(RecordCacheTest, ReadAheadRecordsAreEvictedInTheOrderTheyCameIn) {
  const auto join = [](std::vector<std::vector<std::uint32_t>> parts) {
    std::vector<std::uint32_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    bool forward;
    std::uint32_t reads[3];
    std::uint32_t used;      // from the first read: used, then modified
    std::uint32_t modified;
    std::vector<std::uint32_t> cached;
    std::uint32_t evicted;  // a record the third read pushed out
  };
  const Case cases[] = {
      // 2..273 go first, highest first, then 1 and 5; 7 is modified; the
      // last of the 273 is 1273, the oldest of the second read.
      {true, {1, 1001, 1501}, 5, 7, join({{7}, Range(1001, 1272), Range(1501, 1773)}), 1273},
      // Backward reads bring the records below, lowest first: 28..299
      // but 290 and 292, then 300, 290 and 728.
      {false, {300, 1000, 1500}, 290, 292, join({{292}, Range(729, 1000), Range(1228, 1500)}),
       728},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forward ? "forward" : "backward");
    CreateNamed(2000, NarrowFields(), true);
    file_->ReleaseRecord(Get(c.reads[0], true, c.forward));
    Touch(c.used);
    Touch(c.modified, true);
    for (int i = 1; i < 3; ++i) file_->ReleaseRecord(Get(c.reads[i], true, c.forward));
    EXPECT_EQ(file_->CachedRecordNumbers(), c.cached);
    EXPECT_EQ(Stats().PhysicalReads, 3u);
    EXPECT_EQ(Stats().CacheHits, 2u);
    // What stayed is the file's image, or the change; the evicted record
    // is read again.
    TRecord* kept = Get(c.cached[1]);
    EXPECT_EQ(Name(kept), "rec" + std::to_string(c.cached[1]));
    file_->ReleaseRecord(kept);
    TRecord* changed = Get(c.modified);
    EXPECT_EQ(Name(changed), "changed");
    file_->ReleaseRecord(changed);
    EXPECT_EQ(Stats().PhysicalReads, 3u);
    file_->ReleaseRecord(Get(c.evicted));
    EXPECT_EQ(Stats().PhysicalReads, 4u);
    file_->ReleaseAllRecords();
  }
}

TEST_F(RecordCacheTest, BackwardReadLoadsTheRecordsBeforeTheRequestedOne) {
  struct Case {
    std::uint32_t asked;
    std::uint32_t cursor_count;
    std::uint32_t first_cached;
  };
  const Case cases[] = {
      {100, 10, 91},
      {3, 10, 1},  // never reaches before record 1
      {50, 1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "record " << c.asked << ", cursor count " << c.cursor_count);
    CreateNamed(300);
    FakeCursor cursor;
    cursor.count = c.cursor_count;
    TRecord* record = nullptr;
    ASSERT_TRUE(file_->GetRecord(&cursor, c.asked, record,
                                 {.Forward = false, .CursorReadAhead = true, .ReadAhead = true}));
    EXPECT_EQ(record->RecordNumber(), c.asked);
    EXPECT_EQ(Name(record), "rec" + std::to_string(c.asked));
    file_->ReleaseRecord(record);
    EXPECT_EQ(file_->CachedRecordNumbers(), Range(c.first_cached, c.asked));
    EXPECT_EQ(cursor.asked_max, 273u);
    EXPECT_EQ(cursor.asked_direction, kReadBackward);
    EXPECT_EQ(cursor.begin_reads, 1);
    EXPECT_EQ(Stats().PhysicalReads, 1u);
  }
}

TEST_F(RecordCacheTest, CursorIsAskedAboutChangesOnlyBeforeADiskRead) {
  CreateNamed(20);
  FakeCursor cursor;
  cursor.changed = true;
  TRecord* record = nullptr;
  EXPECT_FALSE(file_->GetRecord(&cursor, 5, record, {.Forward = true, .ReadAhead = true}));
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(Stats().PhysicalReads, 0u);

  // Strict change detection has checked before the operation began.
  session_.SetStrictChangeDetection(true);
  ASSERT_TRUE(file_->GetRecord(&cursor, 5, record, {.Forward = true, .ReadAhead = true}));
  file_->ReleaseRecord(record);
  EXPECT_EQ(cursor.begin_reads, 1);

  session_.SetStrictChangeDetection(false);
  ASSERT_TRUE(
      file_->GetRecord(&cursor, 6, record, {.Forward = true, .ReadAhead = true}));  // cached
  file_->ReleaseRecord(record);
  EXPECT_EQ(cursor.begin_reads, 1);
}

TEST_F(RecordCacheTest, RecordNumbersOutsideTheFileAreRefused) {
  CreateNamed(10);
  TRecord* record = nullptr;
  for (std::uint32_t number : {0u, 12u, 1000u}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(RaisedCode([&] {
                file_->GetRecord(nullptr, number, record, {.Forward = true, .ReadAhead = true});
              }),
              KURA_FILECORRUPT);
    EXPECT_EQ(record, nullptr);
  }
}

TEST_F(RecordCacheTest, HeaderWithoutRoomForTheFixedRecordBytesRefusesRecordAccess) {
  // A record is at least its 9 fixed bytes. A damaged length opens (so that
  // the table can be verified and repaired) but no record is read, appended
  // or sorted with it.
  struct Case {
    const char* name;
    std::function<void()> action;
  };
  TRecord* record = nullptr;
  const Case actions[] = {
      {"read", [&] { file_->GetRecord(nullptr, 1, record, {.Forward = true, .ReadAhead = true}); }},
      {"append", [&] { file_->GetRecord(nullptr, 4, record, {.Forward = true}); }},
      {"allocate", [&] { file_->AllocateRecord(nullptr, record); }},
      {"sort", [&] { file_->SortRecords({}); }},
  };
  for (const std::uint16_t length : {0, 5}) {
    for (const Case& c : actions) {
      SCOPED_TRACE(::testing::Message() << c.name << ", record length " << length);
      CreateNamed(3);
      file_->CloseFile();
      Patch(21, 2, length);
      file_->OpenFile();
      EXPECT_EQ(RaisedCode(c.action), KURA_HEADERCORRUPT);
      EXPECT_EQ(record, nullptr);
      EXPECT_FALSE(file_->FlushRecords());
    }
  }
}

TEST_F(RecordCacheTest, ShortReadIsAnErrorUnlessThisWriterShutsOthersOut) {
  // The header claims 20 records; the file holds 10.
  CreateNamed(10);
  file_->CloseFile();
  Patch(13, 4, 21);
  struct Case {
    bool exclusive;
    bool written;
    std::uint32_t asked;
    std::uint16_t error;
  };
  const Case cases[] = {
      {false, true, 8, KURA_READERR},
      {true, false, 8, KURA_READERR},
      {true, true, 8, 0},                 // the records read whole are used
      {true, true, 15, KURA_FILECORRUPT},  // nothing of it was read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.exclusive << c.written << " record " << c.asked);
    file_->Exclusive = c.exclusive;
    file_->OpenFile();
    table_.SetWritten(c.written);
    TRecord* record = nullptr;
    EXPECT_EQ(RaisedCode([&] {
                file_->GetRecord(nullptr, c.asked, record, {.Forward = true, .ReadAhead = true});
              }),
              c.error);
    if (c.error == 0) {
      EXPECT_EQ(Name(record), "rec8");
      EXPECT_EQ(file_->CachedRecordNumbers(), Range(8, 10));
      file_->ReleaseRecord(record);
    }
    file_->CloseFile();
  }
}

TEST_F(RecordCacheTest, AppendGivesAZeroFilledRecordInTheNextSlot) {
  CreateNamed(3);
  TRecord* record = Get(4);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->RecordNumber(), 4u);
  EXPECT_EQ(RecordLink(record->GetBuffer()), 4u);
  EXPECT_EQ(RecordIDOf(record->GetBuffer()), 0u);
  EXPECT_FALSE(record->Modified());
  EXPECT_EQ(record->UseCount(), 1);
  EXPECT_EQ(file_->GetPhysicalRecordCount(), 4u);
  EXPECT_TRUE(file_->HeaderModified());
  EXPECT_EQ(Stats().CacheHits, 1u);
  EXPECT_EQ(Stats().PhysicalReads, 0u);

  record->SetRecordID(file_->GetNextRecordID());
  PutString(record->GetBuffer(), fields_[0], "new");
  file_->ReleaseRecord(record);
  EXPECT_TRUE(file_->FlushRecords());
  const std::vector<std::uint8_t> stored = StoredRecord(4);
  EXPECT_EQ(RecordLink(stored.data()), 4u);
  EXPECT_EQ(RecordIDOf(stored.data()), 4u);
  EXPECT_EQ(GetString(stored.data(), fields_[0]), "new");
}

TEST_F(RecordCacheTest, AppendStopsAtTheTableLimits) {
  struct Case {
    std::vector<TFieldDescriptor> fields;
    std::uint32_t next_record;
    std::uint16_t error;
  };
  const std::vector<TFieldDescriptor> integer = LaidOut({Field("N", kFieldTypeInteger)});  // 14 bytes
  const Case cases[] = {
      {integer, 200000000, 0},
      {integer, 200000001, KURA_TABLEFULL},
      // 127 + 768 + n x 30 against 4000000000 bytes
      {NarrowFields(), 133333303, 0},
      {NarrowFields(), 133333304, KURA_TABLEFULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next_record);
    CreateNamed(0, c.fields);
    file_->CloseFile();
    Patch(13, 4, c.next_record);
    file_->OpenFile();
    TRecord* record = nullptr;
    EXPECT_EQ(
        RaisedCode([&] { file_->GetRecord(nullptr, c.next_record, record, {.Forward = true}); }),
        c.error);
    if (c.error == 0) {
      EXPECT_EQ(record->RecordNumber(), c.next_record);
    } else {
      EXPECT_EQ(file_->GetPhysicalRecordCount(), c.next_record - 1);
    }
    file_->ReleaseAllRecords();  // nothing of this may reach the disk
  }
}

TEST_F(RecordCacheTest, FlushWritesModifiedUnpinnedRecordsInRunsOfConsecutiveNumbers) {
  CreateNamed(20);
  for (std::uint32_t n : {2u, 3u, 4u, 7u}) Touch(n, true);
  TRecord* pinned = Get(10);
  PutString(pinned->GetBuffer(), fields_[0], "pinned");
  pinned->SetModified(true);

  EXPECT_TRUE(file_->FlushRecords());
  EXPECT_EQ(Stats().WriteRuns, 2u);
  for (std::uint32_t n = 1; n <= 10; ++n) {
    const bool changed = n == 2 || n == 3 || n == 4 || n == 7;
    EXPECT_EQ(GetString(StoredRecord(n).data(), fields_[0]), changed ? "changed" : "rec" + std::to_string(n))
        << n;
  }
  EXPECT_TRUE(pinned->Modified());
  EXPECT_FALSE(file_->FlushRecords());

  file_->ReleaseRecord(pinned);
  EXPECT_TRUE(file_->FlushRecords());
  EXPECT_EQ(Stats().WriteRuns, 3u);
  EXPECT_EQ(GetString(StoredRecord(10).data(), fields_[0]), "pinned");
  EXPECT_TRUE(table_.Written());
}

TEST_F(RecordCacheTest, RecordsStayModifiedWhenTheirWriteFails) {
  FailingDataFile* data = UseFailingFile();
  CreateNamed(5);
  Touch(2, true);
  data->fail_from = 1;
  EXPECT_EQ(RaisedCode([&] { file_->FlushRecords(); }), KURA_WRITEERR);
  EXPECT_EQ(GetString(StoredRecord(2).data(), fields_[0]), "rec2");

  data->fail_from = 0;
  EXPECT_TRUE(file_->FlushRecords());
  EXPECT_EQ(GetString(StoredRecord(2).data(), fields_[0]), "changed");
}

TEST_F(RecordCacheTest, RunsAFailedFlushDidNotReachAreWrittenByTheNext) {
  FailingDataFile* data = UseFailingFile();
  CreateNamed(40);
  for (std::uint32_t n = 1; n <= 40; ++n) Touch(n);
  for (std::uint32_t n : {2u, 5u, 8u}) Touch(n, true);
  data->writes = 0;
  data->fail_from = 2;
  EXPECT_EQ(RaisedCode([&] { file_->FlushRecords(); }), KURA_WRITEERR);
  EXPECT_EQ(GetString(StoredRecord(2).data(), fields_[0]), "changed");
  EXPECT_EQ(GetString(StoredRecord(5).data(), fields_[0]), "rec5");
  EXPECT_EQ(GetString(StoredRecord(8).data(), fields_[0]), "rec8");

  data->fail_from = 0;
  const std::uint32_t runs = Stats().WriteRuns;
  EXPECT_TRUE(file_->FlushRecords());
  EXPECT_EQ(Stats().WriteRuns - runs, 2u);
  for (std::uint32_t n : {5u, 8u}) EXPECT_EQ(GetString(StoredRecord(n).data(), fields_[0]), "changed") << n;
}

TEST_F(RecordCacheTest, AFlushOfAFullCacheWritesOnlyWhatChangedSinceTheLast) {
  CreateNamed(400);
  for (std::uint32_t n = 1; n <= 400; ++n) Touch(n);
  for (std::uint32_t n : {3u, 300u}) Touch(n, true);
  EXPECT_TRUE(file_->FlushRecords());
  EXPECT_FALSE(file_->FlushRecords());

  // Changed, put back as loaded (a rolled-back change leaves it so), then
  // changed again: written once.
  const std::uint32_t runs = Stats().WriteRuns;
  TRecord* record = Get(150);
  PutString(record->GetBuffer(), fields_[0], "changed");
  record->SetModified(true);
  std::vector<std::uint8_t> stored = StoredRecord(150);
  record->LoadFromBuffer(stored.data());
  record->SetModified(true);
  file_->ReleaseRecord(record);
  Touch(151, true);
  EXPECT_TRUE(file_->FlushRecords());
  EXPECT_EQ(Stats().WriteRuns - runs, 1u);
  EXPECT_EQ(GetString(StoredRecord(150).data(), fields_[0]), "rec150");
  EXPECT_EQ(GetString(StoredRecord(151).data(), fields_[0]), "changed");
  EXPECT_FALSE(file_->FlushRecords());
}

TEST_F(RecordCacheTest, EncryptedRecordsAreScrambledOnDiskOnly) {
  CreateNamed(3, NarrowFields(), true);
  const std::vector<std::uint8_t> raw = FileBytes();
  const std::string plain = "rec2";
  const auto stored = raw.begin() + RecordOffsetOf(2) + fields_[0].Offset + 1;
  EXPECT_FALSE(std::equal(plain.begin(), plain.end(), stored));

  Touch(2, true);
  ASSERT_TRUE(file_->FlushRecords());
  EXPECT_EQ(GetString(StoredRecord(2).data(), fields_[0]), "changed");
  Reopen();
  TRecord* record = Get(2, true);
  EXPECT_EQ(Name(record), "changed");
  file_->ReleaseRecord(record);
  record = Get(3);
  EXPECT_EQ(Name(record), "rec3");
  EXPECT_EQ(RecordLink(record->GetBuffer()), 3u);
  file_->ReleaseRecord(record);
}

// A copier gets the bytes GetRecord's record object would hold, from a
// read-ahead image, from the file, or from a changed record the cache holds.
TEST_F(RecordCacheTest, ACopiedRecordHoldsWhatGetRecordGives) {
  struct TCase {
    const char* what;
    bool encrypted;
    bool read_ahead;
    bool transaction;
  };
  const TCase cases[] = {
      {"read-ahead images", false, true, false},
      {"single reads from the file", false, false, false},
      {"scrambled file, read-ahead", true, true, false},
      {"scrambled file, single reads", true, false, false},
      {"in a transaction", false, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    CreateNamed(600, NarrowFields(), c.encrypted);
    // A deleted record keeps its chain link; a changed one is only cached.
    TRecord* deleted = Get(7);
    file_->DeleteRecord(deleted);
    deleted->SetModified(true);
    file_->ReleaseRecord(deleted);
    ASSERT_TRUE(file_->FlushRecords());
    file_->ReleaseAllRecords();
    Touch(9, true);
    table_.SetTransactionLockHeld(c.transaction);
    const std::size_t length = file_->GetRecordLength();
    for (std::uint32_t n = 1; n < 600; ++n) {
      // The whole record, and a target shorter than a record.
      std::vector<std::uint8_t> whole(length + 4, 0xEE);
      std::vector<std::uint8_t> part(12, 0xEE);
      ASSERT_TRUE(file_->CopyRecord(nullptr, n, whole.data(), whole.size(),
                                    {.Forward = true, .ReadAhead = c.read_ahead}));
      ASSERT_TRUE(file_->CopyRecord(nullptr, n, part.data(), part.size(),
                                    {.Forward = true, .ReadAhead = c.read_ahead}));
      TRecord* record = Get(n, c.read_ahead);
      ASSERT_NE(record, nullptr);
      EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length),
                             record->GetBuffer()))
          << n;
      EXPECT_EQ(whole[length], 0xEE) << "nothing written past the record";
      EXPECT_TRUE(std::equal(part.begin(), part.end(), record->GetBuffer())) << n;
      if (n == 9) {
        EXPECT_EQ(Name(record), "changed");
      }
      if (n == 7) {
        EXPECT_TRUE(record->IsDeleted());
      }
      file_->ReleaseRecord(record);
    }
    table_.SetTransactionLockHeld(false);
    file_->ReleaseAllRecords();
  }
}

// Copies leave read-ahead images where they are; a scan still reads in
// runs of read-ahead images, once, however large the cache may grow, and
// what it copies is what the file holds now.
TEST_F(RecordCacheTest, AScanOfCopiesReadsInRunsAndSeesTheFileAsItIsNow) {
  for (const std::uint32_t cache_bytes : {16384u, 30u * 8192}) {
    SCOPED_TRACE(cache_bytes);
    TDataSession& session = *table_.Session();
    session.SetBufferLimits(cache_bytes, session.DataBufferCount(), session.IndexBufferSize(),
                            session.BlobBufferSize(), session.BlobBufferCount());
    CreateNamed(5000);
    std::vector<std::uint8_t> image(file_->GetRecordLength());
    for (std::uint32_t n = 1; n < 5000; ++n) {
      ASSERT_TRUE(file_->CopyRecord(nullptr, n, image.data(), image.size(),
                                    {.Forward = true, .ReadAhead = true}));
      ASSERT_EQ(GetString(image.data(), fields_[0]), "rec" + std::to_string(n));
    }
    EXPECT_EQ(Stats().PhysicalReads, 19u) << "273 records per read";
    // At most four runs of images, and the one record of each read made an
    // object; not a cache filled record by record.
    EXPECT_LE(file_->CachedRecordCount(), 4u * 273 + 19);
  }

  // Another writer's change on disk: a record the cache does not hold is
  // read from the file as it is now.
  std::vector<std::uint8_t> image(file_->GetRecordLength());
  file_->ReleaseAllRecords();
  Touch(3, true);
  ASSERT_TRUE(file_->FlushRecords());
  file_->ReleaseAllRecords();
  ASSERT_TRUE(file_->CopyRecord(nullptr, 3, image.data(), image.size(), {.Forward = true}));
  EXPECT_EQ(GetString(image.data(), fields_[0]), "changed");
}

// In a transaction a scan of copies reads in runs of read-ahead images as
// it does outside one, and still sees the transaction's own changes, which
// stay cached and unwritten. A cache full of changed records makes the
// read take its slots one by one instead; the copies are the same.
TEST_F(RecordCacheTest, AScanOfCopiesInATransactionReadsInRunsAndSeesItsChanges) {
  struct TCase {
    const char* what;
    std::uint32_t changed_every;  // 0: none changed
    std::uint32_t changed_upto;
    bool in_runs;  // the scan reads as it does outside a transaction
  };
  const TCase cases[] = {
      {"nothing changed", 0, 0, true},
      {"a few changed records", 997, 5000, true},
      {"changed records fill the cache, every record", 1, 1500, false},
      {"changed records fill the cache, every third", 3, 4500, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDataSession& session = *table_.Session();
    session.SetBufferLimits(16384, session.DataBufferCount(), session.IndexBufferSize(),
                            session.BlobBufferSize(), session.BlobBufferCount());
    CreateNamed(5000);
    table_.SetTransactionLockHeld(true);
    const auto changed = [&](std::uint32_t n) {
      return c.changed_every != 0 && n <= c.changed_upto && n % c.changed_every == 0;
    };
    for (std::uint32_t n = 1; n < 5000; ++n) {
      if (changed(n)) Touch(n, true);
    }
    const TDataFile::TRecordCacheStatistics before = Stats();
    std::vector<std::uint8_t> image(file_->GetRecordLength());
    for (int pass = 0; pass < 2; ++pass) {
      for (std::uint32_t n = 1; n < 5000; ++n) {
        ASSERT_TRUE(file_->CopyRecord(nullptr, n, image.data(), image.size(),
                                      {.Forward = true, .ReadAhead = true}));
        ASSERT_EQ(GetString(image.data(), fields_[0]), changed(n) ? "changed" : "rec" + std::to_string(n))
            << n;
      }
    }
    EXPECT_EQ(Stats().WriteRuns, before.WriteRuns) << "a transaction writes nothing to make room";
    if (c.in_runs) {
      EXPECT_LE(Stats().PhysicalReads - before.PhysicalReads, 2u * 19) << "273 records per read";
    }
    // The changes are still the cache's own, and reach the file with the
    // commit's flush.
    table_.SetTransactionLockHeld(false);
    if (c.changed_every != 0) {
      ASSERT_TRUE(file_->FlushRecords());
      EXPECT_GT(Stats().WriteRuns, before.WriteRuns);
    }
    file_->ReleaseAllRecords();
    for (std::uint32_t n = 1; n < 5000; ++n) {
      ASSERT_TRUE(file_->CopyRecord(nullptr, n, image.data(), image.size(), {.Forward = true}));
      ASSERT_EQ(GetString(image.data(), fields_[0]), changed(n) ? "changed" : "rec" + std::to_string(n))
          << n;
    }
    file_->ReleaseAllRecords();
  }
}

// The refusals and errors of GetRecord, and the cursor asked about changes
// only before a read from the file.
TEST_F(RecordCacheTest, ACopyRefusesAsGetRecordDoes) {
  CreateNamed(10);
  std::vector<std::uint8_t> image(file_->GetRecordLength());
  const auto copy = [&](TRecordCursor* cursor, std::uint32_t n, bool read_ahead) {
    return file_->CopyRecord(cursor, n, image.data(), image.size(),
                             {.Forward = true, .ReadAhead = read_ahead});
  };
  EXPECT_EQ(RaisedCode([&] { copy(nullptr, 0, false); }), KURA_FILECORRUPT);
  EXPECT_EQ(RaisedCode([&] { copy(nullptr, 12, false); }), KURA_FILECORRUPT);
  for (const bool read_ahead : {false, true}) {
    FakeCursor cursor;
    cursor.changed = true;
    EXPECT_FALSE(copy(&cursor, 5, read_ahead));
    EXPECT_EQ(cursor.begin_reads, 1);
    cursor.changed = false;
    EXPECT_TRUE(copy(&cursor, 5, read_ahead));
    EXPECT_EQ(GetString(image.data(), fields_[0]), "rec5");
    EXPECT_EQ(cursor.begin_reads, 2);
    file_->ReleaseAllRecords();
  }
  // Cached or read ahead: no question.
  Touch(4);
  ASSERT_TRUE(file_->CopyRecord(nullptr, 1, image.data(), image.size(),
                                {.Forward = true, .ReadAhead = true}));
  FakeCursor cursor;
  cursor.changed = true;
  EXPECT_TRUE(copy(&cursor, 4, false));
  EXPECT_TRUE(copy(&cursor, 6, false));
  EXPECT_EQ(cursor.begin_reads, 0);
}

TEST_F(RecordCacheTest, FullCacheReusesTheOldestCleanRecordAndKeepsModifiedOnes) {
  CreateNamed(20, WideFields());
  ASSERT_EQ(file_->RecordCacheSize(), 8u);
  Touch(1, true);
  for (std::uint32_t n = 2; n <= 9; ++n) Touch(n);
  EXPECT_EQ(file_->CachedRecordNumbers(), (std::vector<std::uint32_t>{1, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(Stats().WriteRuns, 0u);
  TRecord* first = Get(1);
  EXPECT_TRUE(first->Modified());
  EXPECT_EQ(Name(first), "changed");
  file_->ReleaseRecord(first);
}

TEST_F(RecordCacheTest, CacheGrowsBy64WhenNothingCanBeWrittenOrEvicted) {
  struct Case {
    const char* name;
    bool pin;                 // hold the records instead of modifying them
    bool transaction;         // the table holds its transaction lock
    std::uint32_t write_runs;
    std::size_t cache_size;
  };
  const Case cases[] = {
      {"modified records are written to make room", false, false, 1, 8},
      {"a transaction never writes", false, true, 0, 72},
      {"pinned records stay", true, false, 0, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateNamed(20, WideFields());
    table_.SetTransactionLockHeld(c.transaction);
    std::vector<TRecord*> held;
    for (std::uint32_t n = 1; n <= 8; ++n) {
      if (c.pin) held.push_back(Get(n));
      else Touch(n, true);
    }
    TRecord* ninth = Get(9);
    EXPECT_EQ(Name(ninth), "rec9");
    file_->ReleaseRecord(ninth);
    EXPECT_EQ(Stats().WriteRuns, c.write_runs);
    EXPECT_EQ(file_->RecordCacheSize(), c.cache_size);
    EXPECT_EQ(GetString(StoredRecord(1).data(), fields_[0]), c.write_runs > 0 ? "changed" : "rec1");

    // Trimming brings the cache back without writing during a transaction.
    for (TRecord* record : held) file_->ReleaseRecord(record);
    file_->TrimRecordCache();
    EXPECT_EQ(file_->RecordCacheSize(), 8u);
    EXPECT_EQ(Stats().WriteRuns, c.write_runs);
    EXPECT_LE(file_->CachedRecordNumbers().size(), 8u);
    table_.SetTransactionLockHeld(false);
    file_->ReleaseAllRecords();
  }
}

// In a long transaction the cache fills with modified records; a read with
// read-ahead then keeps what it brings (the cache grows) instead of reusing
// the records of its own read, which would read each record again.
TEST_F(RecordCacheTest, AReadInAFullTransactionCacheKeepsWhatItBrings) {
  // 2519-byte records: read-ahead 3, cache 6, so that the cache (6, then
  // grown by 64 to 70) fills up in the middle of a read.
  std::vector<TFieldDescriptor> fields;
  for (int i = 0; i < 10; ++i) fields.push_back(Field("B" + std::to_string(i), kFieldTypeBytes, 250));
  CreateNamed(90, LaidOut(fields));
  table_.SetTransactionLockHeld(true);
  for (std::uint32_t n = 1; n <= 90; ++n) {
    TRecord* record = Get(n, true);
    EXPECT_EQ(Name(record), "rec" + std::to_string(n));
    record->SetModified(true);
    file_->ReleaseRecord(record);
  }
  EXPECT_EQ(Stats().PhysicalReads, 30u) << "three records per read";
  EXPECT_EQ(Stats().WriteRuns, 0u);
  EXPECT_EQ(file_->CachedRecordNumbers(), Range(1, 90));
  table_.SetTransactionLockHeld(false);
  file_->ReleaseAllRecords();
}

// A transaction's appends stay cached and unwritten however many they are;
// the trim after its commit brings the cache back to its size and gives the
// memory back but for a bounded spare, and appends that reuse the freed
// objects still start zero-filled.
TEST_F(RecordCacheTest, ALargeTransactionKeepsItsAppendsUntilTheTrimGivesTheirMemoryBack) {
  constexpr std::uint32_t kAppends = 4000;
  CreateNamed(1, WideFields());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    table_.SetTransactionLockHeld(true);
    const std::uint32_t first = file_->GetPhysicalRecordCount() + 1;
    const std::uint32_t write_runs = Stats().WriteRuns;
    for (std::uint32_t n = first; n < first + kAppends; ++n) {
      TRecord* record = Get(n);
      ASSERT_EQ(std::count(record->GetBuffer() + 5, record->GetBuffer() + record->RecordLength(), 0),
                record->RecordLength() - 5)
          << n;
      PutString(record->GetBuffer(), fields_[0], "rec" + std::to_string(n));
      record->SetModified(true);
      file_->ReleaseRecord(record);
    }
    EXPECT_EQ(Stats().WriteRuns, write_runs);
    const std::size_t cached = file_->CachedRecordNumbers().size();
    EXPECT_GE(cached, kAppends);
    EXPECT_LE(file_->RecordCacheSize(), cached * 2) << "the cache grows by half at most";
    const std::size_t peak = file_->RecordSlabBytes();
    EXPECT_GE(peak, std::size_t{kAppends} * 2017);
    table_.SetTransactionLockHeld(false);

    EXPECT_TRUE(file_->FlushRecords());
    file_->TrimRecordCache();
    EXPECT_EQ(file_->RecordCacheSize(), 8u);
    EXPECT_LE(file_->CachedRecordNumbers().size(), 8u);
    // The spare, and the slabs of the records kept (which may span two).
    EXPECT_LE(file_->RecordSlabBytes(), TRecordSlabs::kSpareBytes + 3 * platform::kLargeBlockBytes);
    EXPECT_LT(file_->RecordSlabBytes(), peak);
    // Read back through the cache from the file.
    for (std::uint32_t n : {first, first + kAppends / 2}) {
      TRecord* record = Get(n);
      EXPECT_EQ(Name(record), "rec" + std::to_string(n));
      file_->ReleaseRecord(record);
    }
  }
}

TEST_F(RecordCacheTest, ReleaseAllRecordsDropsUnwrittenChanges) {
  CreateNamed(5);
  Touch(2, true);
  file_->ReleaseAllRecords();
  EXPECT_TRUE(file_->CachedRecordNumbers().empty());
  EXPECT_FALSE(file_->FlushRecords());
  TRecord* record = Get(2);
  EXPECT_EQ(Name(record), "rec2");
  file_->ReleaseRecord(record);
}

// A bulk fill's new records, held apart from the cache: each as its own
// image, written past the file's end a megabyte at a time and whenever a
// record is read or the records are flushed.
class HeldRecordsTest : public RecordCacheTest {
 protected:
  // Appends held records named "new<n>", with their own number and ID n.
  void AppendHeld(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t number = file_->GetPhysicalRecordCount() + 1;
      std::uint8_t* image = file_->AppendHeldRecord();
      PutU32(image + kRecordLinkOffset, number);
      PutU32(image + kRecordIDOffset, number);
      PutString(image, fields_[0], "new" + std::to_string(number));
    }
  }

  // Every slot of the file read once: records 1 and 2 as made, then the
  // held ones up to `last`.
  void ExpectStoredAsAppended(std::uint32_t last) {
    const std::vector<std::vector<std::uint8_t>> stored = StoredRecords();
    ASSERT_EQ(stored.size(), last);
    EXPECT_EQ(GetString(stored[1].data(), fields_[0]), "rec2");
    for (std::uint32_t n = 3; n <= last; ++n) {
      const std::uint8_t* record = stored[n - 1].data();
      ASSERT_EQ(GetString(record, fields_[0]), "new" + std::to_string(n)) << n;
      ASSERT_EQ(RecordLink(record), n);
      ASSERT_EQ(RecordIDOf(record), n);
    }
  }
};

TEST_F(HeldRecordsTest, HeldRecordsReachTheFileAsWrittenBeforeAnyReadOrFlush) {
  // 30-byte records: a write-back holds 64 times the 546 the cache holds,
  // just under a megabyte.
  constexpr std::uint32_t kPerWriteBack = 64 * 546;
  enum class TThen { Flush, Get, Copy, Scan };
  struct TCase {
    const char* what;
    bool encrypted;
    TThen then;
  };
  for (const TCase& c : {TCase{"flushed", false, TThen::Flush}, TCase{"flushed, encrypted", true, TThen::Flush},
                         TCase{"read", false, TThen::Get}, TCase{"read, encrypted", true, TThen::Get},
                         TCase{"copied", true, TThen::Copy}, TCase{"scanned", true, TThen::Scan}}) {
    SCOPED_TRACE(c.what);
    CreateNamed(2, NarrowFields(), c.encrypted);
    AppendHeld(kPerWriteBack + 3);
    // The first megabyte went as it filled; the rest waits.
    EXPECT_EQ(Stats().WriteRuns, 1u);
    EXPECT_TRUE(file_->CachedRecordNumbers().empty());
    EXPECT_EQ(file_->GetPhysicalRecordCount(), kPerWriteBack + 5);
    const std::uint32_t last = kPerWriteBack + 5;
    switch (c.then) {
      case TThen::Flush:
        EXPECT_TRUE(file_->FlushRecords());
        EXPECT_FALSE(file_->FlushRecords());
        break;
      case TThen::Get: {
        // An earlier record's read ahead reaches the held ones.
        TRecord* record = Get(last - 1, true);
        EXPECT_EQ(Name(record), "new" + std::to_string(last - 1));
        file_->ReleaseRecord(record);
        record = Get(last, true);
        EXPECT_EQ(Name(record), "new" + std::to_string(last));
        EXPECT_EQ(RecordLink(record->GetBuffer()), last);
        file_->ReleaseRecord(record);
        break;
      }
      case TThen::Copy: {
        std::vector<std::uint8_t> copy(file_->GetRecordLength());
        EXPECT_TRUE(file_->CopyRecord(nullptr, last, copy.data(), copy.size(), {}));
        EXPECT_EQ(GetString(copy.data(), fields_[0]), "new" + std::to_string(last));
        break;
      }
      case TThen::Scan: {
        std::uint32_t seen = 0;
        file_->ScanRecords([&](const std::uint8_t* record, std::uint32_t number) {
          ++seen;
          if (number > 2) {
            EXPECT_EQ(GetString(record, fields_[0]), "new" + std::to_string(number));
          }
        });
        EXPECT_EQ(seen, last);
        break;
      }
    }
    EXPECT_EQ(Stats().WriteRuns, 2u);
    ExpectStoredAsAppended(last);
    if (c.encrypted) {
      const std::vector<std::uint8_t> raw = FileBytes();
      const std::string plain = "new" + std::to_string(last);
      const auto stored = raw.begin() + RecordOffsetOf(last) + fields_[0].Offset + 1;
      EXPECT_FALSE(std::equal(plain.begin(), plain.end(), stored));
    }
  }
}

TEST_F(HeldRecordsTest, HeldRecordsStayAsTheyWereWhenTheirWriteFails) {
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "plain");
    FailingDataFile* data = UseFailingFile();
    CreateNamed(2, NarrowFields(), encrypted);
    AppendHeld(10);
    data->writes = 0;
    data->fail_from = 1;
    EXPECT_EQ(RaisedCode([&] { file_->FlushRecords(); }), KURA_WRITEERR);
    // Written again, once: not scrambled twice.
    data->fail_from = 0;
    EXPECT_TRUE(file_->FlushRecords());
    ExpectStoredAsAppended(12);
  }
}

TEST_F(HeldRecordsTest, ReleaseAllRecordsDropsHeldRecordsUnwritten) {
  CreateNamed(2);
  const std::int64_t size = static_cast<std::int64_t>(FileBytes().size());
  AppendHeld(5);
  file_->ReleaseAllRecords();
  EXPECT_FALSE(file_->FlushRecords());
  EXPECT_EQ(static_cast<std::int64_t>(FileBytes().size()), size);
}

class RecordAllocationTest : public RecordCacheTest {
 protected:
  // Allocates a slot and makes it an active record, as record insertion does.
  std::uint32_t Allocate() {
    TRecord* record = nullptr;
    EXPECT_TRUE(file_->AllocateRecord(nullptr, record));
    if (record == nullptr) return 0;
    const std::uint32_t number = record->RecordNumber();
    record->Clear(true);
    record->SetModified(true);
    file_->ReleaseRecord(record);
    return number;
  }

  void Delete(std::uint32_t number) {
    TRecord* record = Get(number);
    file_->DeleteRecord(record);
    file_->ReleaseRecord(record);
  }
};

TEST_F(RecordAllocationTest, DeletedSlotsAreReusedLatestFirstOnlyWithAPrimaryIndex) {
  struct Case {
    bool primary_index;
    std::vector<std::uint32_t> slots;
  };
  const Case cases[] = {
      {true, {9, 5, 11}},
      {false, {11, 12, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.primary_index);
    CreateNamed(10);
    table_.SetNoPrimaryIndex(!c.primary_index);
    Delete(5);
    Delete(9);
    EXPECT_EQ(file_->Header().DeletedChainHead, 9u);
    ASSERT_TRUE(file_->FlushRecords());
    const std::vector<std::uint8_t> nine = StoredRecord(9);
    const std::vector<std::uint8_t> five = StoredRecord(5);
    EXPECT_EQ(nine[0], 1);
    EXPECT_EQ(five[0], 1);
    EXPECT_EQ(RecordLink(nine.data()), c.primary_index ? 5u : 0u);
    EXPECT_EQ(RecordLink(five.data()), 0u);

    std::vector<std::uint32_t> slots;
    for (int i = 0; i < 3; ++i) slots.push_back(Allocate());
    EXPECT_EQ(slots, c.slots);
    EXPECT_EQ(file_->Header().DeletedChainHead, 0u);
  }
}

TEST_F(RecordAllocationTest, DamagedDeletedChainIsAFileCorruption) {
  struct Deleted {
    std::uint32_t number;
    std::uint32_t link;
  };
  struct Case {
    const char* name;
    std::uint32_t head;
    std::vector<Deleted> deleted;
    int sound_allocations;  // before the damage is met
  };
  const Case cases[] = {
      {"head beyond the file", 50, {}, 0},
      {"link beyond the file", 5, {{5, 99}}, 0},
      {"link to the next record number", 5, {{5, 11}}, 0},
      {"head at an active record", 5, {}, 0},
      {"record linked to itself", 5, {{5, 5}}, 0},
      {"two records linked in a circle", 5, {{5, 9}, {9, 5}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateNamed(10);
    file_->CloseFile();
    Patch(9, 4, c.head);
    for (const Deleted& d : c.deleted) PatchRecordHeader(d.number, true, d.link);
    file_->OpenFile();
    for (int i = 0; i < c.sound_allocations; ++i) EXPECT_NE(Allocate(), 0u);
    TRecord* record = nullptr;
    EXPECT_EQ(RaisedCode([&] { file_->AllocateRecord(nullptr, record); }), KURA_FILECORRUPT);
    EXPECT_EQ(record, nullptr);
    file_->ReleaseAllRecords();
  }
}

TEST_F(RecordAllocationTest, DeletingADeletedRecordLeavesTheChainAlone) {
  CreateNamed(10);
  Delete(5);
  Delete(5);
  TRecord* record = Get(5);
  EXPECT_EQ(record->GetNextFree(), 0u);
  file_->ReleaseRecord(record);
  EXPECT_EQ(Allocate(), 5u);
  EXPECT_EQ(Allocate(), 11u);
}

}  // namespace
}  // namespace kura
