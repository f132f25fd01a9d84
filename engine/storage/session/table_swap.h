#pragma once
// Puts a finished copy of a table in the table's place. The copy is built
// as a table of its own beside the table (same folder, so that every move
// is a rename on one file system), then the files change places by renames
// alone, and the old files are deleted (or kept as backups) only once the
// new ones carry the table's name.
//
// Order of the moves: the table's data file leaves first and the copy's
// data file arrives last, so a table of that name exists only while all of
// its files are in place. Whatever single step fails, the table is left
// whole: before the copy's data file has arrived the moves done so far are
// undone and the old table stays; after it the new table stays, and the
// old files are left under their moved-aside names or as backups.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kura {

class TDataDirectory;

// Which tables SwapTableFiles swaps, and what becomes of the old files.
struct TSwapOptions {
  // Both tables are in memory.
  bool InMemory = false;
  // The old files stay as the table's backups.
  bool KeepBackups = false;
};

// The file operations of a swap, in the order they run.
enum class TTableSwapStep : std::uint8_t {
  MoveOldAside,     // a file of the table to a free name beside it
  MoveNewIn,        // a file of the copy to the table's name
  DropOldBackup,    // an older backup copy deleted
  KeepOldAsBackup,  // a moved-aside file renamed to its backup name
  DeleteOld,        // a moved-aside file deleted
};

// Called before each file operation of a swap with the step and the file it
// acts on; an exception from it stands for that operation failing. Tests
// install one to break a swap at every point.
using TTableSwapHook = std::function<void(TTableSwapStep step, const std::string& file)>;

// Installs `hook` for every later swap (an empty one removes it); returns
// the one installed before.
TTableSwapHook SetTableSwapHook(TTableSwapHook hook);

// A table name, in the folder of `table` (qualified as `table` is), whose
// data, index and BLOB files all do not exist yet.
std::string FreeTableNameBeside(TDataDirectory& directory, std::string_view table,
                                bool in_memory);

// Replaces the files of the closed table `table` (".DAT", ".IDX", and
// ".BLB" where either side has one) by those of the closed table
// `replacement` in the same folder, which then no longer exists under its
// own name. With `keep_backups` the old files become ".DBK", ".IBK" and
// ".BBK" of the table (older backups deleted, also where no file takes
// their place); without, they are deleted. 11013 when either table is open
// in the directory; failures raise with the table as context, after which
// the table is whole as described above.
void SwapTableFiles(TDataDirectory& directory, std::string_view table, std::string_view replacement,
                    TSwapOptions options);

}  // namespace kura
