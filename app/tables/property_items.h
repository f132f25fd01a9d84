#pragma once
// The property inventory's items (`zaisan2B`: the user's 所属, 面積 and 備考)
// live in the work folder, shared by every fiscal year, outside the data
// folder. A backup carries a copy of them inside its copy of the data
// folder; a work folder without them (a new machine, a lost work folder)
// takes them back from the data folder it opens.

#include <string>

#include "platform/os/cp932.h"

namespace app {

inline constexpr char kPropertyItemsTable[] = "zaisan2B";

// Copies the items of `work_folder` into `data_folder` (a backup's copy).
// False when there are none or they could not be copied.
bool BackUpPropertyItems(const platform::Cp932String& work_folder, const platform::Cp932String& data_folder);

// When `work_folder` holds no items table, copies the one `data_folder`
// carries into it. True when items were brought back.
bool RestorePropertyItems(const platform::Cp932String& data_folder, const platform::Cp932String& work_folder);

}  // namespace app
