#pragma once
// The layouts of the folders' tables as the descriptions of the tables write
// them, kept apart from the declaration the program creates them from, so
// that a test compares the two rather than the declaration with itself.

#include "app/tables/testing/table_layouts.h"

namespace app::testing {

// The text of the descriptions: folder titles in brackets ("[program]",
// "[data]", "[work]", "[upgrade]", and "[link]" and "[link scratch]" for the
// data and work folder's tables that the link screens make), then one table
// per line.
const char* WrittenLayoutsSource();

// The descriptions read into layouts: types as written (CHARACTER or
// VARCHAR), keys as "primary key (a, b)" and "index name (a, b)" (indexes in
// name order), compression as "none" or "full"; tables in name order.
TLayoutFolders WrittenLayouts();

// The same with VARCHAR read as CHARACTER and without compression: what a
// dump of a folder can show.
TLayoutFolders WrittenLayoutsAsStored();

}  // namespace app::testing
