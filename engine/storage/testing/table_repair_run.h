#pragma once
// One verification or repair of a table through a closed cursor, with what
// it logged and reported.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/data_cursor.h"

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

TRepairOutcome RepairRun(TDataCursor& cursor, bool verify_only, bool force = false,
                         bool adopt = false);

}  // namespace kura::testing
