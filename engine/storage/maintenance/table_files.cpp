// Removing, renaming and emptying a whole table through a cursor, the
// reading of a closed table's header with its password check, and the
// moves of a table's files to backup copies and back.

#include "engine/storage/maintenance/table_files.h"

#include <algorithm>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/file_handler.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/path_routines.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"

namespace kura {

namespace {

// Names and paths are short strings.
constexpr std::size_t kTableFilesMaxNameLength = 255;
// ".DAT", ".IDX", ".BLB" and the backup extensions alike.
constexpr std::size_t kTableFilesExtensionLength = 4;
constexpr std::size_t kTableFilesVersionOffset = 8;

}  // namespace

// ---------------------------------------------------------------------------
// The cursor's operations

void TDataCursor::CheckTableFileName(std::string_view name) const {
  TTableFiles(const_cast<TDataCursor&>(*this)).CheckFileName(name);
}

void TDataCursor::RequireTablePassword(const std::string& password) {
  TTableFiles(*this).RequirePassword(password);
}

void TDataCursor::DeleteTable() { TTableFiles(*this).Delete(); }

void TDataCursor::RenameTable(std::string_view new_name) { TTableFiles(*this).Rename(new_name); }

void TDataCursor::BackupTableFiles() { TTableFiles(*this).BackupFiles(); }

void TDataCursor::BackupIndexFile() { TTableFiles(*this).BackupIndex(); }

void TDataCursor::RestoreIndexFile(TIndexRestoreOptions options) {
  TTableFiles(*this).RestoreIndex(options);
}

void TDataCursor::EmptyTable() { TTableFiles(*this).Empty(); }

void TDataCursor::CheckTablePassword(TDataHeaderImage& header) {
  TTableFiles(*this).CheckPassword(header);
}

// ---------------------------------------------------------------------------
// Names and passwords

void TTableFiles::CheckFileName(std::string_view name) const {
  const TDataCursor& c = cursor_;
  // A NUL would end the name early at the operating system, and a longer
  // name cannot be handed on whole: either could reach another file than
  // the one named. A name of blanks (or a folder with no name after it) is
  // trimmed to nothing and would put the files beside the folder, not in it.
  const bool has_nul = name.find('\0') != std::string_view::npos;
  const bool blank = TrimBlanks(ExtractTableName(name, "")).empty();
  const std::string path =
      IsPathQualified(name) ? std::string(name) : c.directory_->Path() + std::string(name);
  if (!has_nul && !blank && name.size() <= kTableFilesMaxNameLength &&
      path.size() + kTableFilesExtensionLength <= kTableFilesMaxNameLength) {
    return;
  }
  const std::string shown(name.substr(0, std::min(name.find('\0'), kTableFilesMaxNameLength)));
  RaiseEngineError(KURA_OSENOENT, {.database = c.DatabaseName(), .table = shown});
}

void TTableFiles::RequirePassword(const std::string& password) {
  TDataCursor& c = cursor_;
  // The handler may add the password to the session (or ask the user again)
  // as often as it answers true.
  while (!c.Session().PasswordExists(password)) {
    if (!c.password_event_ || !c.password_event_(c)) c.RaiseCursorError(KURA_NOTSUFFTABLERIGHTS);
  }
}

// ---------------------------------------------------------------------------
// Delete, rename, backups

void TTableFiles::Delete() {
  TDataCursor& c = cursor_;
  c.CheckClosed();
  CheckFileName(c.table_name_);
  TDataHeaderImage header{};
  CheckPassword(header);
  c.access_->DeleteTable();
}

void TTableFiles::LocalDelete() {
  cursor_.directory_->DeleteTable(cursor_.table_name_, cursor_.open_mode_.InMemory);
}

void TTableFiles::Rename(std::string_view new_name) {
  TDataCursor& c = cursor_;
  c.CheckClosed();
  CheckFileName(c.table_name_);
  CheckFileName(new_name);
  TDataHeaderImage header{};
  CheckPassword(header);
  c.access_->RenameTable(new_name);
}

void TTableFiles::LocalRename(std::string_view new_name) {
  cursor_.directory_->RenameTable(cursor_.table_name_, new_name,
                                  {.InMemory = cursor_.open_mode_.InMemory});
}

void TTableFiles::BackupFiles() {
  cursor_.CheckClosed();
  cursor_.access_->BackupTableFiles();
}

void TTableFiles::LocalBackupFiles() {
  TDataCursor& c = cursor_;
  CheckFileName(c.table_name_);
  c.directory_->RenameTable(c.table_name_, c.table_name_,
                            {.InMemory = c.open_mode_.InMemory, .ToBackup = true});
}

void TTableFiles::BackupIndex() {
  TDataCursor& c = cursor_;
  c.CheckExclusive();
  c.CheckWritable();
  if (!c.open_) c.RaiseCursorError(KURA_OSEBADF);
  c.access_->BackupIndexFile();
}

void TTableFiles::RestoreIndex(TIndexRestoreOptions options) {
  TDataCursor& c = cursor_;
  c.CheckExclusive();
  if (!c.open_) c.RaiseCursorError(KURA_OSEBADF);
  c.access_->RestoreIndexFile(options);
}

// ---------------------------------------------------------------------------
// Empty

void TTableFiles::Empty() {
  TDataCursor& c = cursor_;
  c.CheckExclusive();
  c.CheckWritable();
  // There are no files to empty before the cursor is open.
  if (!c.open_) c.RaiseCursorError(KURA_OSEBADF);
  c.access_->EmptyTable();
}

void TTableFiles::LocalEmpty() {
  TDataCursor& c = cursor_;
  // The index file that keeps them is about to be emptied.
  if (!c.text_params_loaded_) c.LoadTextIndexParams();
  // A temporary result table is emptied and refilled at every execution
  // of its query: cutting its files each time costs more than the rows.
  c.table_->EmptyFiles(c.open_mode_.ResultTable && c.open_mode_.Temporary);
  if (c.Session().ForceBufferFlush()) c.table_->Flush({.ForceDataHeader = true,
                                                               .ForceIndexHeader = true,
                                                               .ForceBlobHeader = true,
                                                               .ForceOsFlush = true});
  c.text_params_modified_ = true;
  c.RefreshRange();
  c.position_ = {};
  c.position_.AtBeginning = true;
}

// ---------------------------------------------------------------------------
// The header of a closed table

void TTableFiles::CheckPassword(TDataHeaderImage& header) {
  TDataCursor& c = cursor_;
  if (c.open_) {
    header = c.table_->DataFile().GetHeaderImage();
    return;
  }
  CheckFileName(c.table_name_);
  c.access_->ReadClosedHeader(header);
  const TDataFileHeader decoded = DecodeDataFileHeader(header);
  if (decoded.Version != kDataFileVersion) {
    const std::uint8_t version = header[kTableFilesVersionOffset];
    header.fill(0);
    header[kTableFilesVersionOffset] = version;
    return;
  }
  if (decoded.Encrypted != 0) RequirePassword(TDataFile::HeaderPassword(decoded));
}

void TTableFiles::LocalReadClosedHeader(TDataHeaderImage& header) {
  TFileHandler file;
  cursor_.PrepareTableFileHandler(file, ".DAT");
  file.OpenFile();
  TFirstError first;
  first.Run([&] { file.ReadAt(0, header.data(), static_cast<std::int32_t>(header.size())); });
  first.Run([&] { file.CloseFile(); });
  first.Rethrow();
}

}  // namespace kura
