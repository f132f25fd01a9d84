// Table optimisation: the live records copied, in the order of an index,
// into a fresh table of the same definition beside the table, which then
// takes the table's place.

#include <memory>
#include <vector>

#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/table/table_swap.h"

namespace kura {

void TDataCursor::OptimizeTable(std::string_view index_name, bool no_backup,
                                bool progress_wanted) {
  CheckClosed();
  CheckExclusive();
  CheckWritable();
  // Progress only travels to a server, which then reports it back.
  access_->OptimizeTable(index_name, no_backup, progress_wanted);
}

void TDataCursor::LocalOptimizeTable(std::string_view index_name, bool no_backup) {
  // Closing the cursor clears its events: the end is reported through a
  // copy.
  const TProgressEvent progress = optimize_progress_event_;
  const auto report = [&](std::uint16_t percent) {
    if (progress) progress(*this, percent);
  };

  auto copy = std::make_unique<TDataCursor>(directory_);
  std::string copy_name;
  std::uint16_t reported = 0;
  TFirstError first;
  first.Run([&] {
    Open();
    SetIndexName(index_name);
    // In the table's own folder: the copy takes the table's place by
    // renames that never cross a file system.
    copy_name = FreeTableNameBeside(*directory_, table_name_, in_memory_);
    CreateOptimizedCopy(*copy, copy_name);
    CopyRecordsInto(*copy, [&](std::uint16_t percent) {
      report(percent);
      reported = percent;
    });
    copy->Close();
    Close();
    SwapTableFiles(*directory_, table_name_, copy_name, in_memory_, !no_backup);
  });
  if (first.Failed()) {
    // The old table is whole; an unfinished copy is no use to anyone.
    DropFailure([&] {
      copy->SetSuppressAutoInc(false);
      copy->Close(true);
      Close();
      if (!copy_name.empty() && directory_->TableExists(copy_name, in_memory_)) {
        copy->DeleteTable();
      }
    });
    first.Rethrow();
  }
  if (reported != 100) report(100);
}

void TDataCursor::CreateOptimizedCopy(TDataCursor& copy, const std::string& name) {
  TTableDefinition d;
  d.LanguageId = GetLanguageId();
  d.SortId = GetSortId();
  d.UserMajorVersion = GetUserMajorVersion();
  d.UserMinorVersion = GetUserMinorVersion();
  d.Encrypted = GetTableEncrypted();
  d.Password = d.Encrypted ? GetTablePassword() : std::string();
  d.Description = GetTableDescription();
  d.BlobBlockSize = GetBlobBlockSize();
  for (std::uint16_t n = 1; n <= table_->GetFieldCount(); ++n) {
    d.Fields.push_back(table_->GetFieldDesc(n));
  }
  if (!table_->GetNoPrimaryIndex()) d.Indexes[kPrimaryIndexSlot] = GetIndexDesc(kPrimaryIndexSlot);
  // Temporary indexes belong to this program's run, not to the table.
  for (int slot = 1; slot <= GetIndexCount(); ++slot) {
    const TIndexDescriptor index = GetIndexDesc(static_cast<std::uint8_t>(slot));
    if (index.Temporary == 0) d.Indexes[++d.SecondaryIndexCount] = index;
  }
  d.Indexes[kTextIndexSlot] = GetIndexDesc(kTextIndexSlot);
  d.PrimaryMayBeEmpty = true;
  d.StopWords = &GetStopWords();
  d.SpaceChars = GetSpaceChars();
  d.IncludeChars = GetIncludeChars();
  d.Overwrite = true;

  copy.SetTableName(name);
  copy.SetExclusive(true);
  copy.SetInMemory(in_memory_);
  copy.CreateTable(d);
  copy.Open();
  // Appended records keep their record IDs, and go to the end of the file
  // in the order they come.
  copy.SetSuppressAutoInc(true);
  copy.SwitchToIndex(kRecordOrderIndex);
}

void TDataCursor::CopyRecordsInto(TDataCursor& copy,
                                  const std::function<void(std::uint16_t)>& report) {
  std::vector<std::uint8_t> source(record_buffer_size_);
  std::vector<std::uint8_t> target(copy.GetRecordBufferSize());
  // Room for any stored value: none is longer than a record.
  std::vector<std::uint8_t> value(record_buffer_size_ + 1u);
  const std::uint32_t n = GetRecordCount();
  const std::uint16_t increment = GetProgressIncrement();
  std::uint16_t reported = 0;
  std::uint32_t c = 1;
  SetToBegin();
  while (GetNextRecord(source.data()) == 0) {
    TFirstError step;
    step.Run([&] {
      copy.InitRecord(target.data());
      for (std::uint16_t f = 1; f <= field_count_; ++f) {
        const TFieldDescriptor& desc = GetField(f).Desc;
        bool is_null = true;
        GetField(f, source.data(), is_null, nullptr);
        if (is_null) {
          // NULL stays NULL, whatever default the field has.
          copy.PutField(f, target.data(), nullptr);
        } else if (desc.FieldType != kFieldTypeBlob) {
          GetField(f, source.data(), is_null, value.data());
          copy.PutField(f, target.data(), value.data());
        } else {
          CopyBlobTo(copy, f, source.data(), f, target.data(), true);
        }
      }
      SetRecordId(target.data(), GetRecordId(source.data()));
      copy.AppendRecord(target.data(), false);
    });
    step.Run([&] { FreeAllBlobs(true); });
    step.Run([&] { copy.FreeAllBlobs(true); });
    step.Rethrow();
    const auto percent = static_cast<std::uint16_t>(std::uint64_t{c} * 100 / n);
    if (percent >= reported + increment) {
      report(percent);
      reported = percent;
    }
    ++c;
  }
  copy.Table()->DataFile().SetLastRecordID(GetAutoIncCounter());
}

}  // namespace kura
