/*
 * Puts a finished copy of a table in the place of the table itself by renaming files. The old
 * files first move aside under a free temporary name, then the copy's files take over the table's
 * names; a failure up to that point renames everything back. Only afterwards are the old files
 * deleted or kept as backups. Both tables must be closed in the directory, and an installed hook
 * is called before each of these file operations.
 */
#include "engine/storage/session/table_swap.h"

#include <array>
#include <vector>

#include "engine/foundation/file_handler.h"
#include "engine/foundation/file_list.h"
#include "engine/foundation/path_routines.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/name_text.h"
#include "platform/os/cp932.h"

namespace kura {

namespace {

constexpr std::string_view kSwapDataExtension = ".DAT";
constexpr std::string_view kSwapIndexExtension = ".IDX";
constexpr std::string_view kSwapBlobExtension = ".BLB";
// The table's files with their backup extensions, in the order they leave.
constexpr std::array<std::string_view, 3> kLeavingOrder = {kSwapDataExtension, kSwapIndexExtension,
                                                           kSwapBlobExtension};
// Matched by position with kLeavingOrder, so both arrays must change together.
constexpr std::array<std::string_view, 3> kBackupExtensions = {".DBK", ".IBK", ".BBK"};
// The copy's files in the order they arrive: the data file last.
constexpr std::array<std::string_view, 3> kArrivingOrder = {kSwapIndexExtension, kSwapBlobExtension,
                                                            kSwapDataExtension};
// Bytes of the table's name that a moved-aside or temporary name keeps, so
// that a leftover file shows whose it was.
constexpr std::size_t kKeptStemLength = 8;

TTableSwapHook& InstalledHook() {
  static TTableSwapHook hook;
  return hook;
}

// Runs before the file operation it announces, so a hook that throws stops the swap at that point
// just as a failed operation would.
void Step(TTableSwapStep step, const std::string& file) {
  if (InstalledHook()) InstalledHook()(step, file);
}

// A qualified name is used as it stands. Otherwise the name is joined straight to the directory's
// path, which therefore has to end with a delimiter.
std::string BasePath(const TDataDirectory& directory, std::string_view table) {
  const std::string name = TrimBlanks(table);
  return IsPathQualified(name) ? name : directory.Path() + name;
}

std::string TableFile(const std::string& base, std::string_view extension) {
  return ForceFileExtension(base, kSwapDataExtension, extension);
}

TFileKind KindOf(bool in_memory) { return in_memory ? TFileKind::Memory : TFileKind::Disk; }

bool Exists(const std::string& path, bool in_memory) {
  return DefaultFileList().FileExists(path, KindOf(in_memory));
}

void Rename(const std::string& from, const std::string& to, bool in_memory) {
  TFileHandler file;
  file.FileName = from;
  file.InMemory = in_memory;
  file.RenameFile(to);
}

void Delete(const std::string& path, bool in_memory) {
  TFileHandler file;
  file.FileName = path;
  file.InMemory = in_memory;
  file.DeleteFile();
}

// Where the file-name part of a table name starts.
std::size_t FileNameStart(std::string_view name) {
  // Searches from the end for the last delimiter or drive colon and returns the position after it:
  // "/data/parts" gives 6. A name without either gives 0.
  for (std::size_t i = name.size(); i > 0; --i) {
    if (IsPathDelimiterAt(name, i - 1) || name[i - 1] == ':') return i;
  }
  return 0;
}

std::string Unqualified(std::string_view name) {
  return RemoveFileExtension(TrimBlanks(name.substr(FileNameStart(name))), kSwapDataExtension);
}

// Only the file-name parts are compared, so an open table of the same name in another folder is
// refused too. Tables in memory and on disk do not stand in each other's way.
void RefuseOpenTable(const TDataDirectory& directory, std::string_view name, bool in_memory) {
  const std::string wanted = Unqualified(name);
  for (const auto& table : directory.Tables()) {
    if (table->InMemory() == in_memory && SameName(Unqualified(table->Name()), wanted)) {
      RaiseEngineError(KURA_OSEACCES,
                       {.database = directory.GetDatabaseName(), .table = wanted});
    }
  }
}

}  // namespace

// Returns the hook that was installed, so that a caller can put it back afterwards.
TTableSwapHook SetTableSwapHook(TTableSwapHook hook) {
  TTableSwapHook previous = std::move(InstalledHook());
  InstalledHook() = std::move(hook);
  return previous;
}

// For "/data/inventory2024" the first candidate is "/data/inventor~0". If a data, index or BLOB
// file of that name exists, "~1" is tried next, and so on. The folder stays the same, and no file
// is created here.
std::string FreeTableNameBeside(TDataDirectory& directory, std::string_view table,
                                bool in_memory) {
  const std::string name = TrimBlanks(table);
  const std::string folder = name.substr(0, FileNameStart(name));
  const std::string stem = platform::Cp932Cut(Unqualified(name), kKeptStemLength);
  for (std::uint64_t n = 0;; ++n) {
    const std::string candidate = folder + stem + "~" + std::to_string(n);
    const std::string base = BasePath(directory, candidate);
    bool taken = false;
    for (const std::string_view extension : kLeavingOrder) {
      taken = taken || Exists(TableFile(base, extension), in_memory);
    }
    if (!taken) return candidate;
  }
}

void SwapTableFiles(TDataDirectory& directory, std::string_view table, std::string_view replacement,
                    TSwapOptions options) {
  const bool in_memory = options.InMemory;
  const bool keep_backups = options.KeepBackups;
  RefuseOpenTable(directory, table, in_memory);
  RefuseOpenTable(directory, replacement, in_memory);
  const std::string old_base = BasePath(directory, table);
  const std::string new_base = BasePath(directory, replacement);
  // A copy without its data or index file is no table to put in place.
  for (const std::string_view extension : {kSwapDataExtension, kSwapIndexExtension}) {
    if (!Exists(TableFile(new_base, extension), in_memory)) {
      RaiseEngineError(KURA_OSENOENT, {.database = directory.GetDatabaseName(),
                                       .table = Unqualified(replacement)});
    }
  }
  // Chosen before anything moves, so all the old files share one free name.
  const std::string aside_base = BasePath(directory, FreeTableNameBeside(directory, table, in_memory));

  struct TMove {
    std::string From;
    std::string To;
  };
  std::vector<TMove> done;
  // A file that does not exist is skipped, which lets tables without a BLOB file through. A move
  // is noted only after its rename succeeded, so the way back touches nothing that never moved.
  const auto move = [&](TTableSwapStep step, const std::string& from, const std::string& to) {
    if (!Exists(from, in_memory)) return;
    Step(step, from);
    Rename(from, to, in_memory);
    done.push_back({from, to});
  };
  try {
    // The old data file leaves first and the new one arrives last. In between no data file carries
    // the table's name, so a half-swapped set of files does not pass for a table.
    for (const std::string_view extension : kLeavingOrder) {
      move(TTableSwapStep::MoveOldAside, TableFile(old_base, extension),
           TableFile(aside_base, extension));
    }
    for (const std::string_view extension : kArrivingOrder) {
      move(TTableSwapStep::MoveNewIn, TableFile(new_base, extension),
           TableFile(old_base, extension));
    }
  } catch (...) {
    // The copy's data file has not arrived: back to the old table.
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      // The error of the swap is the one to report.
      DropFailure([&] {
        Rename(it->To, it->From, in_memory);
      });
    }
    throw;
  }

  // The new table is in place; what is left concerns the old files only.
  TFirstError first;
  for (std::size_t i = 0; i < kLeavingOrder.size(); ++i) {
    const std::string aside = TableFile(aside_base, kLeavingOrder[i]);
    if (keep_backups) {
      const std::string backup = TableFile(old_base, kBackupExtensions[i]);
      first.Run([&] {
        // An earlier backup goes even when no old file will replace it. Otherwise a table that no
        // longer has a BLOB file would keep a .BBK from an older state beside its new .DBK and
        // .IBK.
        if (Exists(backup, in_memory)) {
          Step(TTableSwapStep::DropOldBackup, backup);
          Delete(backup, in_memory);
        }
        if (Exists(aside, in_memory)) {
          Step(TTableSwapStep::KeepOldAsBackup, aside);
          Rename(aside, backup, in_memory);
        }
      });
    } else {
      first.Run([&] {
        if (!Exists(aside, in_memory)) return;
        Step(TTableSwapStep::DeleteOld, aside);
        Delete(aside, in_memory);
      });
    }
  }
  first.Rethrow();
}

}  // namespace kura
