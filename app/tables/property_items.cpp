#include "app/tables/property_items.h"

#include "app/core/folders.h"
#include "app/tables/table_access.h"

namespace app {

bool BackUpPropertyItems(const platform::Cp932String& work_folder, const platform::Cp932String& data_folder) {
  return CopyTableFiles(work_folder, data_folder, kPropertyItemsTable);
}

bool RestorePropertyItems(const platform::Cp932String& data_folder, const platform::Cp932String& work_folder) {
  // Items the work folder has are the newest: never replaced.
  if (TableExists("WWW", kPropertyItemsTable)) return false;
  return CopyTableFiles(data_folder, work_folder, kPropertyItemsTable);
}

}  // namespace app
