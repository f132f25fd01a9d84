#pragma once
// The budget statements on paper: the budget statement layout (kinds 0 to
// 3), the personnel statement (kinds 4 and 5) and the landscape corrections
// statement, each run over the selection as "frxDBDataset1" and the heading
// as "frxDBDatasetHead", with the print options applied by name.

#include <string>

#include "app/masters/budget/budget_statement_model.h"
#include "platform/report/report.h"

namespace app {

class TDM;

// The layout file of a print under reports/.
std::string BudgetStatementLayout(const TBudgetStatementJob& job);

// The statement prepared on its pages; `rows` is open.
platform::TPreparedReport PrepareBudgetStatement(platform::TDataSet& rows, TDM& dm, const TBudgetStatementJob& job);

// Shows the statement in the report preview, from which the user prints.
class TBudgetStatementPreview : public TBudgetStatementPrinter {
 public:
  TBudgetStatementPreview(TDM& dm, QWidget* owner) : dm_(dm), owner_(owner) {}
  void PrintStatement(platform::TDataSet& rows, const TBudgetStatementJob& job) override;

 private:
  TDM& dm_;
  QWidget* owner_;
};

}  // namespace app
