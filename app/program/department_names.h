#pragma once
// The department names the screens' department boxes list.

#include <vector>

#include "platform/os/cp932.h"

namespace kura {
class TKuraTable;
}

namespace app {

// The names of `BUMON` by code 0 to 20 (empty for a code without a row or a
// name), read through `bumon`, which is opened unfiltered and closed again.
std::vector<platform::Cp932String> ReadDepartmentNames(kura::TKuraTable& bumon);

}  // namespace app
