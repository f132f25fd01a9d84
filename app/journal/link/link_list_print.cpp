/*
 * Builds the two printed link lists by binding an open dataset to a JSON layout and turning it
 * into pages. The prepare functions return finished pages, which the preview functions only pass
 * on to the preview screen, so the same pages can be examined without a window. Each dataset is
 * handed over by address and closed only once its pages are prepared.
 */
#include "app/journal/link/link_list_print.h"

#include <memory>
#include <string>

#include "app/controls/report_layouts_print.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_preview_screen.h"

namespace app {

platform::TPreparedReport PrepareLinkList() {
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(FindReportLayout("journal/link_list.json"));
  kura::TKuraQuery rows;
  rows.SetName("LinkListQuery");
  rows.SetSessionName("BBB");
  rows.SetDatabaseName("AAA");
  rows.SetSQL("Select * From Link\n Order By Skamoku_CD");
  rows.Open();
  report->SetDataSet("LinkQuery", &rows);
  platform::TPreparedReport pages = report->Prepare();
  rows.Close();
  return pages;
}

void PreviewLinkList(QWidget* owner) { platform::ShowReportPreview(PrepareLinkList(), owner); }

platform::TPreparedReport PrepareConverterLinkList(TLinkKind kind) {
  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout("journal/link_list_converter.json"));
  kura::TKuraTable table;
  // `kind` picks the table, so one layout serves both `LinkD` and `LinkCFD`.
  PointTable(table, "AAA", LinkTableName(kind));
  table.Open();
  report->SetDataSet("LinkTable", &table);
  platform::TPreparedReport pages = report->Prepare();
  table.Close();
  return pages;
}

void PreviewConverterLinkList(TLinkKind kind, QWidget* owner) {
  platform::ShowReportPreview(PrepareConverterLinkList(kind), owner);
}

}  // namespace app
