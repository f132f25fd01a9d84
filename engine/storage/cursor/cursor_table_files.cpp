// The cursor's operations on its whole table's files: removing, renaming
// and emptying the table, moving its files to backup copies and back, and
// the reading of a closed table's header with its password check. The
// cursor checks its own state here; the side does the work.

#include <string>

#include "engine/foundation/engine_error.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/maintenance/table_files.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"

namespace kura {

// ---------------------------------------------------------------------------
// Names and passwords

void TDataCursor::CheckTableFileName(std::string_view name) const {
  kura::CheckTableFileName(directory_->Path(), DatabaseName(), name);
}

void TDataCursor::RequireTablePassword(const std::string& password) {
  // The handler may add the password to the session (or ask the user again)
  // as often as it answers true.
  while (!Session().PasswordExists(password)) {
    if (!password_event_ || !password_event_(*this)) RaiseCursorError(KURA_NOTSUFFTABLERIGHTS);
  }
}

// ---------------------------------------------------------------------------
// Delete, rename, backups

void TDataCursor::DeleteTable() {
  CheckClosed();
  CheckTableFileName(table_name_);
  TDataHeaderImage header{};
  CheckTablePassword(header);
  access_->DeleteTable();
}

void TDataCursor::RenameTable(std::string_view new_name) {
  CheckClosed();
  CheckTableFileName(table_name_);
  CheckTableFileName(new_name);
  TDataHeaderImage header{};
  CheckTablePassword(header);
  access_->RenameTable(new_name);
}

void TDataCursor::BackupTableFiles() {
  CheckClosed();
  access_->BackupTableFiles();
}

void TDataCursor::BackupIndexFile() {
  CheckExclusive();
  CheckWritable();
  if (!open_) RaiseCursorError(KURA_OSEBADF);
  access_->BackupIndexFile();
}

void TDataCursor::RestoreIndexFile(TIndexRestoreOptions options) {
  CheckExclusive();
  if (!open_) RaiseCursorError(KURA_OSEBADF);
  access_->RestoreIndexFile(options);
}

// ---------------------------------------------------------------------------
// Empty

void TDataCursor::EmptyTable() {
  CheckExclusive();
  CheckWritable();
  // There are no files to empty before the cursor is open.
  if (!open_) RaiseCursorError(KURA_OSEBADF);
  access_->EmptyTable();
}

// ---------------------------------------------------------------------------
// The header of a closed table

void TDataCursor::CheckTablePassword(TDataHeaderImage& header) {
  if (open_) {
    header = table_->DataFile().GetHeaderImage();
    return;
  }
  CheckTableFileName(table_name_);
  access_->ReadClosedHeader(header);
  TDataFileHeader decoded{};
  if (!DecodeClosedDataHeader(header, decoded)) return;
  if (decoded.Encrypted != 0) RequireTablePassword(TDataFile::HeaderPassword(decoded));
}

}  // namespace kura
