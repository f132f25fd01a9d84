#pragma once
// A flag column of the charts (`FlgA` … `FlgJ`) as the routines read it:
// empty (NULL) is no value, so it equals none.

#include <optional>

namespace app {

inline bool FlagIs(const std::optional<int>& flag, int value) { return flag.has_value() && *flag == value; }

}  // namespace app
