// The cursor's CreateTable: its own checks and open state around the
// table's side of the create (maintenance/table_create.h), the side's last
// step, and the close.

#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/maintenance/table_create.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/table/data_table.h"

namespace kura {

void TDataCursor::CreateTable(TTableDefinition& d) {
  CheckClosed();
  CheckExclusive();
  CheckWritable();
  CheckTableFileName(table_name_);
  const std::string database = DatabaseName();
  const TTableFilesDefinition files = CheckedFilesForCreate({database, table_name_}, d);
  if (!d.Overwrite && directory_->TableExists(table_name_, open_mode_.InMemory)) {
    RaiseCursorError(KURA_TABLEEXISTS);
  }

  FreeFieldDescriptors();
  TDataTable* table = nullptr;
  directory_->GetTableForCreate(table_name_, table, open_mode_, files);
  table_ = table;
  open_ = true;
  SetSyncTable(table_);
  SetSyncExclusive({.Exclusive = true});

  TFirstError first;
  first.Run([&] { access_->FinishCreate(d); });
  // Closing writes the text-index parameters into the new index file.
  first.Run([&] { Close(); });
  if (first.Failed() && open_) {
    // The error of the create is the one to report.
    DropFailure([&] { Close(true); });
  }
  first.Rethrow();
}

}  // namespace kura
