#pragma once
// One verification or repair of a table through a closed cursor, with what
// it logged and reported, and BLOB values written for damaged-table tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/record.h"

namespace kura::testing {

struct TRepairOutcome {
  bool Result = false;
  // The log lines, the time after "started at " and "completed at "
  // replaced by "<now>"; RawLog as written.
  std::vector<std::string> Log;
  std::vector<std::string> RawLog;
  std::vector<std::pair<std::string, std::uint16_t>> Steps;

  // The lines between the first and the last.
  std::vector<std::string> Findings() const;
  bool Reported(const std::string& step) const;
};

// Stores `data` as the value of the record's BLOB field, past the posting
// steps: a new BLOB ID, a chain of its own and the reference in the record
// (marked modified).
void StoreBlobValue(TDataCursor& cursor, TRecord& record, const TFieldDescriptor& field,
                    const std::vector<std::uint8_t>& data);

// The cursor's progress and log events are always called.
TRepairOutcome RepairRun(TDataCursor& cursor, TRepairOptions options);

}  // namespace kura::testing
