#pragma once
// Folder creation and copying on the program's paths: CP932 text with "\" or
// "/" between folders, turned into operating-system names (UTF-8) only at the
// system call. A "\" that is the second byte of a double-byte character (表,
// ソ, 予 end in 0x5C) never separates folders.

#include "platform/os/cp932.h"

class QWidget;

namespace app {

using platform::Cp932String;

// Creates every folder named by the path up to each single-byte separator,
// from the left; the part after the last separator is not created, so
// callers pass paths ending in one. True when at least one folder was
// created; a level that cannot be created is passed over.
bool ForceFolder(const Cp932String& path);

// Copies `source` (a folder, or a single file) as an entry of its own name
// into the folder `destination`, which is created with its missing parents.
// The progress gauge shows the entries copied; an entry that exists already
// asks whether to replace it (Yes replaces, No keeps it, Cancel stops), with
// `owner` as the question's window. True only when every entry was copied
// and the destination folder exists: a kept file, a cancel, an entry that
// cannot be read or written, or a destination inside the source gives false.
// A file is written beside its target and renamed over it, so a failed copy
// leaves the file it would have replaced as it was. `os_error`, when
// given, receives the system's error of the first entry that could not be
// written (ENOSPC for a full disk), 0 when there was none.
bool CopyFolder(QWidget* owner, const Cp932String& source, const Cp932String& destination,
                int* os_error = nullptr);

// Copies the file `file_name` of `source_folder` into `destination_folder`
// (created with its missing parents), replacing a file of that name. True
// when the copy was made.
bool CopyFileToFolder(const Cp932String& source_folder, const Cp932String& destination_folder,
                      const Cp932String& file_name);

// Copies the files of the table `table` (data, index and BLOB files, those
// that exist) from `source_folder` into `destination_folder`. True when its
// data file was copied; false, with nothing copied, when the source has no
// such table.
bool CopyTableFiles(const Cp932String& source_folder, const Cp932String& destination_folder,
                    const std::string& table);

}  // namespace app
