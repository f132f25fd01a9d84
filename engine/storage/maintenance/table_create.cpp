// Making, removing, renaming and emptying a whole table through a cursor,
// the reading of a closed table's header with its password check, and the
// moves of a table's files to backup copies and back.

#include <algorithm>
#include <cstring>

#include "engine/foundation/file_handler.h"
#include "engine/foundation/path_routines.h"
#include "engine/foundation/text_index_words.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/maintenance/table_create.h"
#include "engine/storage/table/text_index_params_store.h"

namespace kura {

namespace {

// Names and paths are short strings.
constexpr std::size_t kTableMaxNameLength = 255;
// ".DAT", ".IDX", ".BLB" and the backup extensions alike.
constexpr std::size_t kExtensionLength = 4;
constexpr std::size_t kTableVersionOffset = 8;

bool IsEmptySet(const TCharSet& set) { return set == TCharSet{}; }

}  // namespace

void TDataCursor::CheckTableFileName(std::string_view name) const {
  // A NUL would end the name early at the operating system, and a longer
  // name cannot be handed on whole: either could reach another file than
  // the one named. A name of blanks (or a folder with no name after it) is
  // trimmed to nothing and would put the files beside the folder, not in it.
  const bool has_nul = name.find('\0') != std::string_view::npos;
  const bool blank = TrimBlanks(ExtractTableName(name, "")).empty();
  const std::string path =
      IsPathQualified(name) ? std::string(name) : directory_->Path() + std::string(name);
  if (!has_nul && !blank && name.size() <= kTableMaxNameLength &&
      path.size() + kExtensionLength <= kTableMaxNameLength) {
    return;
  }
  const std::string shown(name.substr(0, std::min(name.find('\0'), kTableMaxNameLength)));
  RaiseEngineError(KURA_OSENOENT, {.database = DatabaseName(), .table = shown});
}

void TDataCursor::RequireTablePassword(const std::string& password) {
  // The handler may add the password to the session (or ask the user again)
  // as often as it answers true.
  while (!Session().PasswordExists(password)) {
    if (!password_event_ || !password_event_(*this)) RaiseCursorError(KURA_NOTSUFFTABLERIGHTS);
  }
}

// ---------------------------------------------------------------------------
// Create

void TDataCursor::CreateTable(TTableDefinition& d) { TTableCreate(*this, d).Run(); }

void TTableCreate::Run() {
  TDataCursor& c = cursor_;
  TDataCursor::TTableDefinition& d = definition_;
  c.CheckClosed();
  c.CheckExclusive();
  c.CheckWritable();
  c.CheckTableFileName(c.table_name_);
  const std::string database = c.DatabaseName();
  ValidateTableDefinition({database, c.table_name_}, d.LanguageId, d.SortId, d.Fields, 0,
                          d.Indexes, d.SecondaryIndexCount, d.BlobBlockSize, d.Encrypted,
                          d.Password, d.PrimaryMayBeEmpty);
  if (!d.Overwrite && c.directory_->TableExists(c.table_name_, c.in_memory_)) {
    c.RaiseCursorError(KURA_TABLEEXISTS);
  }

  TTableFilesDefinition files;
  files.LanguageId = d.LanguageId;
  files.SortId = d.SortId;
  files.UserMajorVersion = d.UserMajorVersion;
  files.UserMinorVersion = d.UserMinorVersion;
  files.Encrypted = d.Encrypted;
  files.Password = d.Password;
  files.Description = d.Description;
  files.BlobBlockSize = d.BlobBlockSize;
  files.Fields = d.Fields;
  files.Indexes = d.Indexes;
  files.SecondaryIndexCount = d.SecondaryIndexCount;
  // The text index's keys have the engine's own form: only its key fields
  // come from the definition.
  TIndexDescriptor& text = files.Indexes[kTextIndexSlot];
  const TIndexDescriptor given = text;
  text = TIndexHeader::Fresh().Slots[kTextIndexSlot];
  text.FieldNumbers = given.FieldNumbers;
  text.KeyFieldCount = given.KeyFieldCount;
  c.FreeFieldDescriptors();
  TDataTable* table = nullptr;
  c.directory_->GetTableForCreate(c.table_name_, table, c.in_memory_, c.temporary_, files);
  c.table_ = table;
  c.open_ = true;
  c.SetSyncTable(c.table_);
  c.SetSyncExclusive(true, false);

  TFirstError first;
  first.Run([&] { c.access_->FinishCreate(d); });
  // Closing writes the text-index parameters into the new index file.
  first.Run([&] { c.Close(); });
  if (first.Failed() && c.open_) {
    // The error of the create is the one to report.
    DropFailure([&] {
      c.Close(true);
    });
  }
  first.Rethrow();
}

void TTableCreate::TakeTextIndexParams(TDataCursor& c, const TDataCursor::TTableDefinition& d) {
  c.language_id_ = d.LanguageId;
  c.sort_id_ = d.SortId;
  // A table that replaces one with BLOB fields must not inherit its BLOB
  // file.
  if (c.table_->DataFile().GetBlobFieldCount() == 0) {
    TFileHandler blob;
    c.PrepareTableFileHandler(blob, ".BLB");
    if (blob.FileExists()) blob.DeleteFile();
  }
  TTextIndexParams params(d.LanguageId, d.SortId);
  params.StopWords.SetSorted(true);
  GetDefaultTextIndexParams(params.StopWords, params.SpaceChars, params.IncludeChars);
  if (d.StopWords != nullptr) {
    params.StopWords.Clear();
    for (int i = 0; i < d.StopWords->Count(); ++i) params.StopWords.Add(d.StopWords->Strings(i));
  }
  if (!IsEmptySet(d.SpaceChars)) params.SpaceChars = d.SpaceChars;
  if (!IsEmptySet(d.IncludeChars)) params.IncludeChars = d.IncludeChars;
  c.SetTextIndexParams(&params.StopWords, params.SpaceChars, params.IncludeChars);
  c.SaveUpdateCounters();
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

void TDataCursor::LocalDeleteTable() { directory_->DeleteTable(table_name_, in_memory_); }

void TDataCursor::RenameTable(std::string_view new_name) {
  CheckClosed();
  CheckTableFileName(table_name_);
  CheckTableFileName(new_name);
  TDataHeaderImage header{};
  CheckTablePassword(header);
  access_->RenameTable(new_name);
}

void TDataCursor::LocalRenameTable(std::string_view new_name) {
  directory_->RenameTable(table_name_, new_name, in_memory_, false);
}

void TDataCursor::BackupTableFiles() {
  CheckClosed();
  access_->BackupTableFiles();
}

void TDataCursor::LocalBackupTableFiles() {
  CheckTableFileName(table_name_);
  directory_->RenameTable(table_name_, table_name_, in_memory_, true);
}

void TDataCursor::BackupIndexFile() {
  CheckExclusive();
  CheckWritable();
  if (!open_) RaiseCursorError(KURA_OSEBADF);
  access_->BackupIndexFile();
}

void TDataCursor::RestoreIndexFile(bool skip_copy, bool delete_backup) {
  CheckExclusive();
  if (!open_) RaiseCursorError(KURA_OSEBADF);
  access_->RestoreIndexFile(skip_copy, delete_backup);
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

void TDataCursor::LocalEmptyTable() {
  // The index file that keeps them is about to be emptied.
  if (!text_params_loaded_) LoadTextIndexParams();
  // A temporary result table is emptied and refilled at every execution
  // of its query: cutting its files each time costs more than the rows.
  table_->EmptyFiles(result_table_ && temporary_);
  if (Session().ForceBufferFlush()) table_->Flush(false, true, true, true, true);
  text_params_modified_ = true;
  RefreshRange();
  position_ = {};
  position_.AtBeginning = true;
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
  const TDataFileHeader decoded = DecodeDataFileHeader(header);
  if (decoded.Version != kDataFileVersion) {
    const std::uint8_t version = header[kTableVersionOffset];
    header.fill(0);
    header[kTableVersionOffset] = version;
    return;
  }
  if (decoded.Encrypted != 0) RequireTablePassword(TDataFile::HeaderPassword(decoded));
}

void TDataCursor::LocalReadClosedHeader(TDataHeaderImage& header) {
  TFileHandler file;
  PrepareTableFileHandler(file, ".DAT");
  file.OpenFile();
  TFirstError first;
  first.Run([&] { file.ReadAt(0, header.data(), static_cast<std::int32_t>(header.size())); });
  first.Run([&] { file.CloseFile(); });
  first.Rethrow();
}

}  // namespace kura
