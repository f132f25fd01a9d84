#pragma once
// The index labels on their sheet: the layout of the chosen sheet (six
// columns of tab labels, each name twice, written vertically and turned as
// the tab is read) run over the label rows as "frxDBDataset1".

#include <memory>
#include <string>

#include "app/controls/index_labels_model.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

// The layout file of a sheet under reports/.
std::string IndexLabelLayout(TIndexSheet sheet);

// The labels of `rows` (`科目名`) prepared on the sheet's pages.
platform::TPreparedReport PrepareIndexLabels(platform::TDataSet& rows, TIndexSheet sheet);

// Shows the labels in the report preview, from which the user prints.
class TIndexLabelPreview : public TIndexLabelPrinter {
 public:
  explicit TIndexLabelPreview(QWidget* owner) : owner_(owner) {}
  void PrintLabels(platform::TDataSet& rows, TIndexSheet sheet) override;

 private:
  QWidget* owner_;
};

}  // namespace app
