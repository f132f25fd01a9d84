#pragma once
// The two free chains of a table checked against what its records use: the
// BLOB file's free blocks and the data file's deleted records. A block or
// record on a free chain that is still in use would be handed out again and
// written over live data.

#include <cstdint>
#include <unordered_set>

namespace kura {

class TBlobCursor;
class TDataTable;
class TRecordCursor;

// Walks the BLOB free chain: each block on it that a record's chain uses,
// and a chain that leaves the file or runs in a circle, is one log line.
// Unless `verify_only`, the chain is then made again of every block that no
// record uses, lowest first. False when anything was found.
// The findings go to `blob_cursor`'s log.
bool VerifyBlobFreeChain(TBlobCursor& blob_cursor, TDataTable& table,
                         const std::unordered_set<std::uint32_t>& blocks_in_use, bool verify_only);

// Walks the deleted-record chain: a record on it that is not deleted, and
// a chain that leaves the file or runs in a circle, is one log line. (A
// repair has made the chain again in its record pass.) False when anything
// was found.
// The records are read for `reader`, the findings go to `log`.
bool VerifyDeletedRecordChain(TRecordCursor* reader, TBlobCursor& log, TDataTable& table,
                              bool verify_only);

}  // namespace kura
