#pragma once
// The link grids' エクセル button: the link table's grid columns as a sheet
// opened with the desktop's spreadsheet program.

#include "app/journal/link/link_tables.h"

namespace app {

// True when the sheet was handed to the desktop.
bool CopyLinkTableToExcel(TLinkKind kind);

}  // namespace app
