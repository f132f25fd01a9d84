#pragma once
// The tables of a fiscal year's data folder (database "AAA"): the script that
// creates every one of them when one is missing, and the tax classes the
// empty `syohizei` table is seeded with. Every screen reads these tables by
// these field names, and rows are copied between them by field position, so
// names, types, sizes, field order and keys must stay as they are.

#include <string>
#include <vector>

#include "app/tables/table_layout.h"
#include "platform/os/cp932.h"

namespace app {

// Every table of the folder in script order: names, types, sizes, field
// order, keys and indexes.
const std::vector<TTableLayout>& DataFolderLayouts();

// The creation script: CREATE TABLE / CREATE INDEX ... IF NOT EXISTS
// statements separated by ";", run as one query on "AAA". CP932.
const platform::Cp932String& MakeTableAScript();

// The statements of that script that make `tables` (names as the script
// writes them, compared without regard to case) and their indexes, in
// script order: the layouts of the data folder for another folder, such as
// a template chart's. CP932.
platform::Cp932String MakeTableAScriptFor(const std::vector<std::string>& tables);

// The 15 seed lines of `syohizei`, in order: comma-separated values stored
// field by field in table order ("0,非課税科目,1.05,0,105,4,25,100,,,,").
// CP932.
const std::vector<platform::Cp932String>& SyohizeiSeedLines();

}  // namespace app
