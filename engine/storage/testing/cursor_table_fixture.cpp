/*
 * Prepares tables on disk for tests that drive a TDataCursor. The constructor starts the engine
 * and opens a directory on the test's folder; CreateTable then makes a table's files from a
 * definition, and AppendRecords fills them below the level of ordinary posting, allocating slots
 * and keeping the record-ID index and the active record count in step itself. It puts no keys into
 * the primary index. A table has to be created before AppendRecords or OpenCursor can use it.
 */
#include "engine/storage/testing/cursor_table_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>

#include "engine/storage/table/data_table.h"
#include "engine/storage/session/engine_startup.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/files/record.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/record_file_fixture.h"

namespace kura::testing {

CursorTableTest::CursorTableTest() {
  InitializeEngine();
  session_ = std::make_unique<TDataSession>(false);
  directory_ = session_->OpenDataDirectory("books", Folder());
}

// Teardown runs in reverse of the constructor: the directory is closed through the session that
// opened it, and the session goes before the engine shuts down.
CursorTableTest::~CursorTableTest() {
  session_->CloseDataDirectory(directory_);
  session_.reset();
  ShutdownEngine();
}

void CursorTableTest::CreateTable(const std::string& name, const TCursorTableShape& shape) {
  std::vector<TFieldDescriptor> fields = shape.Fields;
  if (fields.empty()) {
    fields = {Field("Code", kFieldTypeInteger), Field("Name", kFieldTypeString, 20)};
  }
  fields = LaidOut(fields);
  TTableFilesDefinition definition;
  definition.Fields = fields;
  definition.Encrypted = shape.Encrypted;
  definition.Password = shape.Password;
  definition.Description = shape.Description;
  definition.BlobBlockSize = shape.BlobBlockSize;
  definition.UserMajorVersion = shape.UserMajorVersion;
  definition.UserMinorVersion = shape.UserMinorVersion;
  // A text index without key fields, as table creation leaves it.
  definition.Indexes[kTextIndexSlot] = TIndexHeader::Fresh().Slots[kTextIndexSlot];
  if (shape.PrimaryIndex) {
    TIndexDescriptor& primary = definition.Indexes[kPrimaryIndexSlot];
    primary.KeyFieldCount = 1;
    primary.FieldNumbers[0] = 1;
    primary.KeySize = static_cast<std::uint16_t>(GetKeyFieldSize(fields[0]) + 1);
    primary.Unique = 1;
  }
  TDataTable* table = nullptr;
  // ASSERT leaves the function on failure, so CloseTable is not reached with a table that was
  // never handed out.
  ASSERT_NO_THROW(directory_->GetTableForCreate(name, table, {}, definition));
  ASSERT_NO_THROW(directory_->CloseTable(table, false, {}));
}

// Works in two passes under one write lock. For codes {3, -5, 7} the first pass stores 3, 5 and 7
// and raises the active count by three; the second deletes the record holding 5 and lowers the
// count by one.
void CursorTableTest::AppendRecords(const std::string& name,
                                    const std::vector<std::int32_t>& codes) {
  // Through a cursor, so that every record has its key in the record-ID
  // index as posting gives it one (led by the deleted flag).
  std::unique_ptr<TDataCursor> writer = OpenCursor(name);
  TDataTable* table = writer->Table();
  writer->WriteLockForCursor();
  const std::uint8_t active = writer->GetActiveIndexNumber();
  writer->SetActiveIndexNumber(kRecordIdIndexSlot);
  std::array<std::uint8_t, kCursorKeyBufferSize> key{};
  std::vector<std::uint32_t> deleted;
  for (const std::int32_t code : codes) {
    TRecord* record = nullptr;
    ASSERT_TRUE(table->AllocateRecord(nullptr, record));
    // A slot taken from the deleted records has its record-ID key already.
    const bool reused = record->IsDeleted();
    std::array<std::uint8_t, kCursorKeyBufferSize> old_key{};
    // The old key is built from the slot's bytes, so it has to be taken before Clear and
    // PutInteger change them.
    if (reused) writer->BuildRecordIdKey(record->GetBuffer(), record->GetBuffer(), old_key.data());
    record->Clear(true);
    PutInteger(record->GetBuffer(), table->GetFieldDesc(1), code < 0 ? -code : code);
    record->SetModified(true);
    table->IncActiveRecordCount();
    writer->BuildRecordIdKey(record->GetBuffer(), record->GetBuffer(), key.data());
    // A reused slot has its key swapped for the new one; a plain insert would leave the key of the
    // deleted state beside it.
    if (reused) writer->ReplaceKey(old_key.data(), key.data(), record->RecordNumber());
    else writer->InsertKey(key.data(), record->RecordNumber());
    if (code < 0) deleted.push_back(record->RecordNumber());
    table->ReleaseRecord(record);
  }
  // Deleted only once all are there: a new record would take a deleted slot.
  for (const std::uint32_t n : deleted) {
    TRecord* record = nullptr;
    ASSERT_TRUE(table->GetRecord(nullptr, n, record, {.Forward = true}));
    std::array<std::uint8_t, kCursorKeyBufferSize> old_key{};
    writer->BuildRecordIdKey(record->GetBuffer(), record->GetBuffer(), old_key.data());
    table->DataFile().DeleteRecord(record);
    record->SetModified(true);
    // The deleted flag is part of the key, so the same record now has a different key, and the one
    // built before DeleteRecord is needed to name the entry being replaced.
    writer->BuildRecordIdKey(record->GetBuffer(), record->GetBuffer(), key.data());
    writer->ReplaceKey(old_key.data(), key.data(), n);
    table->DecActiveRecordCount();
    table->ReleaseRecord(record);
  }
  writer->SetActiveIndexNumber(active);
  // Flushed while the write lock is still held, so the changes go out before the lock is given up.
  table->Flush();
  table->WriteUnlock();
}

std::unique_ptr<TDataCursor> CursorTableTest::NewCursor(const std::string& name, bool exclusive) {
  auto cursor = std::make_unique<TDataCursor>(directory_);
  cursor->SetTableName(name);
  cursor->SetExclusive(exclusive);
  return cursor;
}

std::unique_ptr<TDataCursor> CursorTableTest::OpenCursor(const std::string& name,
                                                         bool exclusive) {
  std::unique_ptr<TDataCursor> cursor = NewCursor(name, exclusive);
  cursor->Open();
  return cursor;
}

std::vector<std::string> CursorTableTest::FolderFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order; sorting lets a test compare the list with a fixed
  // one.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kura::testing
