#pragma once
// The revised-budget statements on paper: layout 1 (activity and fund
// statements, reports/masters/revised_budget.json) and layout 2 (personnel,
// revised_personnel.json), run over the selection on `WKTBL` as
// "frxDBDataset1" and the heading as "frxDBDatasetHead".

#include <string>

#include "app/masters/budget/revised_budget_model.h"
#include "platform/report/report.h"

namespace app {

class TDM;

std::string RevisedBudgetLayout(const TRevisedBudgetJob& job);

platform::TPreparedReport PrepareRevisedBudget(platform::TDataSet& rows, TDM& dm, const TRevisedBudgetJob& job);

class TRevisedBudgetPreview : public TRevisedBudgetPrinter {
 public:
  TRevisedBudgetPreview(TDM& dm, QWidget* owner) : dm_(dm), owner_(owner) {}
  void PrintRevised(platform::TDataSet& rows, const TRevisedBudgetJob& job) override;

 private:
  TDM& dm_;
  QWidget* owner_;
};

}  // namespace app
