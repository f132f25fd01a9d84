#pragma once
// The opening balance sheet on paper: reports/masters/opening_balance_sheet.json
// over `WTBL9` as "frxDBDataset1" and the heading as "frxDBDatasetHead",
// with the dialog's left margin, font size and row height applied by name.

#include "app/masters/carry_forward/opening_sheet_model.h"
#include "platform/report/report.h"

namespace app {

class TDM;

// The sheet prepared on its pages; `lines` is open.
platform::TPreparedReport PrepareOpeningSheet(platform::TDataSet& lines, TDM& dm, const TOpeningSheetJob& job);

// Shows the sheet in the report preview, from which the user prints.
class TOpeningSheetPreview : public TOpeningSheetPrinter {
 public:
  TOpeningSheetPreview(TDM& dm, QWidget* owner) : dm_(dm), owner_(owner) {}
  void PrintSheet(platform::TDataSet& lines, const TOpeningSheetJob& job) override;

 private:
  TDM& dm_;
  QWidget* owner_;
};

}  // namespace app
