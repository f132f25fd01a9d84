#pragma once
// TyosanPForm2, the revised-budget statements' print dialog: the revision,
// the statement, the print options, the print date, the boxes and
// "実　　行"; it forwards to RevisedBudgetModel and shows the statements in
// the report preview.

#include <QDialog>

#include "app/masters/budget/revised_budget_model.h"
#include "app/masters/budget/revised_budget_print.h"

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QWidget;

namespace app {

class TyosanPForm2 : public QDialog {
 public:
  TyosanPForm2(TProgram& program, const TBudgetPrintRequest& request, QWidget* owner = nullptr);

  RevisedBudgetModel& Model() { return model_; }
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Repaint();
  void Run(const std::function<void()>& work);

  TRevisedBudgetPreview preview_;
  RevisedBudgetModel model_;
  std::vector<QGroupBox*> groups_;
  std::vector<int*> group_values_;
  QGroupBox* large_rows_ = nullptr;
  QWidget* start_page_panel_ = nullptr;
  QLineEdit* height_ = nullptr;
  QLineEdit* font_size_ = nullptr;
  QLineEdit* margin_ = nullptr;
  QDateEdit* print_date_ = nullptr;
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace app
