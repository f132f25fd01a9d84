/*
 * Provides a small parts table and sessions that open it, so that a test can act as several users
 * of the same files. A temporary program creates the table and closes it again before the test
 * opens it through programs of its own. Parts are added by allocating a record, filling it,
 * releasing it and raising the active count, followed by a flush. Locks are probed through a
 * separate file handler.
 */
#include "engine/storage/testing/shared_table_fixture.h"

#include <gtest/gtest.h>

#include "engine/foundation/file_handler.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/raw_file.h"
#include "engine/storage/testing/record_file_fixture.h"

namespace kura::testing {

namespace {

std::vector<TFieldDescriptor> PartsFields(bool blobs) {
  std::vector<TFieldDescriptor> fields = {Field("Code", kFieldTypeInteger),
                                          Field("Name", kFieldTypeString, 20)};
  // Added last, so that Code and Name keep field numbers 1 and 2 with or without the blob.
  if (blobs) fields.push_back(Field("Notes", kFieldTypeBlob, 0, 0, 1));
  return LaidOut(fields);
}

const TFieldDescriptor& CodeField(TDataTable& table) { return table.GetFieldDesc(1); }

}  // namespace

TProgram::TProgram(const std::string& folder)
    : directory_(session_.OpenDataDirectory("books", folder)) {}

TProgram::~TProgram() { session_.CloseDataDirectory(directory_); }

TDataTable& TProgram::Open(const std::string& name, bool exclusive) {
  TDataTable* table = nullptr;
  directory_->OpenTable(name, table, {.Exclusive = exclusive});
  if (table == nullptr) throw std::runtime_error("open refused");
  return *table;
}

void TProgram::Close(TDataTable& table) {
  EXPECT_NO_THROW(directory_->CloseTable(&table, false, {}));
}

void SharedTableTest::CreateParts(const TPartsShape& shape, const std::string& name) {
  const std::vector<TFieldDescriptor> fields = PartsFields(shape.Blobs);
  TTableFilesDefinition definition;
  definition.Fields = fields;
  if (shape.PrimaryIndex) {
    TIndexDescriptor& primary = definition.Indexes[kPrimaryIndexSlot];
    primary.KeyFieldCount = 1;
    // Field numbers start at 1, so this is Code.
    primary.FieldNumbers[0] = 1;
    primary.KeySize = 5;
    primary.Unique = 1;
  }
  TProgram maker(Folder());
  TDataTable* table = nullptr;
  // A failed ASSERT returns from this function only; the caller goes on, and the destructor of
  // `maker` still closes its directory.
  ASSERT_NO_THROW(maker.Directory().GetTableForCreate(name, table, {}, definition));
  maker.Close(*table);
}

std::vector<std::uint8_t> SharedTableTest::Bytes(const std::string& name) const {
  return ReadRawFile(File(name));
}

bool SharedTableTest::RangeFree(const std::string& name, std::int64_t offset,
                                std::int64_t length) const {
  TFileHandler probe;
  probe.FileName = File(name);
  probe.OpenFile();
  // Tries the lock and gives it back at once, so the answer holds only for the moment of the call.
  const bool free = probe.LockRange(true, offset, length);
  if (free) probe.LockRange(false, offset, length);
  return free;
}

namespace {

// A failed allocation returns from here only, so the callers below still flush, and AppendPart
// still releases its write lock.
void AddPart(TDataTable& table, std::int32_t code) {
  TRecord* record = nullptr;
  ASSERT_TRUE(table.AllocateRecord(nullptr, record));
  record->Clear(true);
  PutInteger(record->GetBuffer(), CodeField(table), code);
  // Set before the release, after which the record must no longer be touched here.
  record->SetModified(true);
  table.ReleaseRecord(record);
  table.IncActiveRecordCount();
}

}  // namespace

void AppendPart(TDataTable& table, std::int32_t code) {
  table.WriteLock();
  AddPart(table, code);
  // Flushed before the unlock, so the new record and count are handed on while the write lock is
  // still held.
  table.Flush();
  table.WriteUnlock();
}

// Unlike AppendPart it takes no write lock itself, and it asks the flush to force the data and
// index headers.
void AppendPartBuffered(TDataTable& table, std::int32_t code) {
  AddPart(table, code);
  table.Flush({.ForceDataHeader = true, .ForceIndexHeader = true});
}

std::int32_t PartCode(TDataTable& table, std::uint32_t n) {
  TRecord* record = nullptr;
  EXPECT_TRUE(table.GetRecord(nullptr, n, record, {.Forward = true}));
  // The value is copied out before the release, as the buffer belongs to the record.
  const std::int32_t code = GetInteger(record->GetBuffer(), CodeField(table));
  table.ReleaseRecord(record);
  return code;
}

}  // namespace kura::testing
