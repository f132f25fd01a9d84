#pragma once
// A whole table's files through a cursor: removing, renaming and emptying
// the table, moving its files to backup copies and back, and reading a
// closed table's data header with its password check.

#include <string>
#include <string_view>

#include "engine/storage/cursor/data_cursor.h"

namespace kura {

class TTableFiles {
 public:
  explicit TTableFiles(TDataCursor& cursor) : cursor_(cursor) {}

  // The checks of each operation, then the cursor's side does the work.
  void Delete();
  void Rename(std::string_view new_name);
  void BackupFiles();
  void BackupIndex();
  void RestoreIndex(TIndexRestoreOptions options);
  void Empty();
  void CheckPassword(TDataHeaderImage& header);

  // The local side's work of the same operations.
  void LocalDelete();
  void LocalRename(std::string_view new_name);
  void LocalBackupFiles();
  void LocalEmpty();
  void LocalReadClosedHeader(TDataHeaderImage& header);

  // Refuses a name no table file can have (11010), before any file is
  // touched.
  void CheckFileName(std::string_view name) const;
  // Asks the password event until the session holds the password (10498
  // when the event gives none).
  void RequirePassword(const std::string& password);

 private:
  TDataCursor& cursor_;
};

}  // namespace kura
