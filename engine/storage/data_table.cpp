/*
 * Binds a table to its directory and reaches the session through that directory.
 */
#include "engine/storage/data_table.h"

#include "engine/storage/data_directory.h"

namespace kura {

TDataTable::TDataTable(TDataDirectory* directory) : directory_(directory) {}

TDataSession* TDataTable::Session() const { return directory_->Session(); }

}  // namespace kura
