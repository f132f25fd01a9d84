#pragma once
// Where the single running copy keeps its claim: one folder per user that
// every copy of that user finds whatever its TMPDIR says, so that two
// copies started with different temporary folders still meet.

#include <string>

namespace platform {

// "$XDG_RUNTIME_DIR/kura-<uid>/" when the per-user runtime folder is set
// (absolute), else "/tmp/kura-<uid>/"; created with mode 0700 and checked
// as in UserPrivateFolderIn. Returns 0 and stores the folder, or the errno.
int SingleInstanceFolder(std::string& folder);

}  // namespace platform
