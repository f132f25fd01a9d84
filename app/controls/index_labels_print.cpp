/*
 * Turns label rows into a prepared report: the sheet picks a layout file, the layout is loaded and
 * bound to the rows, and the result goes to the preview screen.
 */
#include "app/controls/index_labels_print.h"

#include "app/controls/report_layouts_print.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_preview_screen.h"

namespace app {

std::string IndexLabelLayout(TIndexSheet sheet) {
  return FindReportLayout(sheet == TIndexSheet::KpcT691bR ? "controls/index_labels_kpc_t691b_r.json"
                                                          : "controls/index_labels_lbp_t691b_r.json");
}

platform::TPreparedReport PrepareIndexLabels(platform::TDataSet& rows, TIndexSheet sheet) {
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(IndexLabelLayout(sheet));
  // The report gets the address of the caller's rows, so they must stay alive until Prepare() has
  // returned.
  report->SetDataSet("frxDBDataset1", &rows);
  return report->Prepare();
}

void TIndexLabelPreview::PrintLabels(platform::TDataSet& rows, TIndexSheet sheet) {
  platform::ShowReportPreview(PrepareIndexLabels(rows, sheet), owner_);
}

}  // namespace app
