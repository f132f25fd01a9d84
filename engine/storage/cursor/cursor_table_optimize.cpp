// Table optimisation: the live records copied, in the order of an index,
// into a fresh table of the same definition beside the table, which then
// takes the table's place. The cursor's operation makes the checks and
// hands the work to its side; the local side's work is TTableOptimize's,
// which copies the records through cursors. The copy's definition is
// maintenance's (DefinitionLike).

#include <memory>
#include <vector>

#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/programming_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/cursor/cursor_table_optimize.h"
#include "engine/storage/maintenance/table_optimize.h"
#include "engine/storage/session/table_swap.h"

namespace kura {

void TDataCursor::OptimizeTable(std::string_view index_name, TOptimizeOptions options) {
  CheckClosed();
  CheckExclusive();
  CheckWritable();
  // Progress only travels to a server, which then reports it back.
  access_->OptimizeTable(index_name, options);
}

// Requires an exclusive cursor (checked): the copy takes the table's place.
void TTableOptimize::Run() {
  TDataCursor& c = cursor_;
  // Closing the cursor clears its events: the end is reported through a
  // copy.
  const TDataCursor::TProgressEvent progress = c.optimize_progress_event_;
  const auto report = [&](std::uint16_t percent) {
    if (progress) progress(c, percent);
  };

  auto copy = std::make_unique<TDataCursor>(c.directory_);
  std::string copy_name;
  std::uint16_t reported = 0;
  TFirstError first;
  first.Run([&] {
    c.Open();
    KURA_ASSERT(c.table_->MayChangeFiles());
    c.SetIndexName(index_name_);
    // In the table's own folder: the copy takes the table's place by
    // renames that never cross a file system.
    copy_name = FreeTableNameBeside(*c.directory_, c.table_name_, c.open_mode_.InMemory);
    CreateCopy(*copy, copy_name);
    CopyRecordsInto(*copy, [&](std::uint16_t percent) {
      report(percent);
      reported = percent;
    });
    copy->Close();
    c.Close();
    SwapTableFiles(*c.directory_, c.table_name_, copy_name,
                   {.InMemory = c.open_mode_.InMemory, .KeepBackups = !no_backup_});
  });
  if (first.Failed()) {
    // The old table is whole; an unfinished copy is no use to anyone.
    DropFailure([&] {
      copy->SetSuppressAutoInc(false);
      copy->Close(true);
      c.Close();
      if (!copy_name.empty() && c.directory_->TableExists(copy_name, c.open_mode_.InMemory)) {
        copy->DeleteTable();
      }
    });
    first.Rethrow();
  }
  if (reported != 100) report(100);
}

void TTableOptimize::CreateCopy(TDataCursor& copy, const std::string& name) {
  TDataCursor& c = cursor_;
  TTableCreateDefinition d = DefinitionLike(*c.table_, c.GetTextIndexParams());
  copy.SetTableName(name);
  copy.SetExclusive(true);
  copy.SetInMemory(c.open_mode_.InMemory);
  copy.CreateTable(d);
  copy.Open();
  // Appended records keep their record IDs, and go to the end of the file
  // in the order they come.
  copy.SetSuppressAutoInc(true);
  copy.SwitchToIndex(kRecordOrderIndex);
}

void TTableOptimize::CopyRecordsInto(TDataCursor& copy,
                                     const std::function<void(std::uint16_t)>& report) {
  TDataCursor& c = cursor_;
  std::vector<std::uint8_t> source(c.record_buffer_size_);
  std::vector<std::uint8_t> target(copy.GetRecordBufferSize());
  // Room for any stored value: none is longer than a record.
  std::vector<std::uint8_t> value(c.record_buffer_size_ + 1u);
  const std::uint32_t n = c.GetRecordCount();
  const std::uint16_t increment = c.GetProgressIncrement();
  std::uint16_t reported = 0;
  std::uint32_t count = 1;
  c.SetToBegin();
  while (c.GetNextRecord(source.data()) == 0) {
    TFirstError step;
    step.Run([&] {
      copy.InitRecord(target.data());
      for (std::uint16_t f = 1; f <= c.field_count_; ++f) {
        const TFieldDescriptor& desc = c.GetField(f).Desc;
        bool is_null = true;
        c.GetField(f, source.data(), is_null, nullptr);
        if (is_null) {
          // NULL stays NULL, whatever default the field has.
          copy.PutField(f, target.data(), nullptr);
        } else if (desc.FieldType != kFieldTypeBlob) {
          c.GetField(f, source.data(), is_null, value.data());
          copy.PutField(f, target.data(), value.data());
        } else {
          c.CopyBlobTo(copy, f, source.data(), f, target.data(), true);
        }
      }
      TDataCursor::SetRecordId(target.data(), TDataCursor::GetRecordId(source.data()));
      copy.AppendRecord(target.data(), false);
    });
    step.Run([&] { c.FreeAllBlobs({.All = true}); });
    step.Run([&] { copy.FreeAllBlobs({.All = true}); });
    step.Rethrow();
    const auto percent = static_cast<std::uint16_t>(std::uint64_t{count} * 100 / n);
    if (percent >= reported + increment) {
      report(percent);
      reported = percent;
    }
    ++count;
  }
  copy.Table()->DataFile().SetLastRecordID(c.GetAutoIncCounter());
}

}  // namespace kura
