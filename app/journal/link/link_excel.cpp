/*
 * Opens the link table of the given kind, describes its columns as the link grids show them, and
 * lets a grid model copy them to a sheet. Fund kinds get two extra number columns, six instead of
 * four.
 */
#include "app/journal/link/link_excel.h"

#include <vector>

#include "app/controls/lib_x_grid_model.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"

namespace app {

bool CopyLinkTableToExcel(TLinkKind kind) {
  kura::TKuraTable table;
  PointTable(table, "AAA", LinkTableName(kind));
  platform::TDataSource source(&table);
  table.Open();
  auto title = [](const char* utf8) { return Cp932String::FromUtf8(utf8); };
  std::vector<TGridColumn> columns;
  if (IsFundKind(kind)) columns.push_back({"Skamoku_SNo", title("連番"), 40});
  columns.push_back({"Skamoku_CD", title("コード"), 50});
  columns.push_back({"Skamokumei", title("社福科目名"), 200});
  if (IsFundKind(kind)) columns.push_back({"Gkamoku_SNo", title("連番"), 40});
  columns.push_back({"Gkamoku_CD", title("コード"), 50});
  columns.push_back({"Gkamokumei", title("学校科目名"), 200});
  TLibXGridModel grid;
  grid.Rows().SetDataSource(&source);
  grid.Rows().SetColumns(columns);
  const bool opened = grid.CopyExcel();
  // The source is detached before the table closes, so the grid model no longer refers to it; the
  // result waits in a variable until then.
  grid.Rows().SetDataSource(nullptr);
  table.Close();
  return opened;
}

}  // namespace app
