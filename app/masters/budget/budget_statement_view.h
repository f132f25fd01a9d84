#pragma once
// TyosanPForm, the budget statements' print form as a dialog: the statement
// kind, the print options, the boxes and the two print buttons; it forwards
// to BudgetStatementModel and shows the statements in the report preview.

#include <QDialog>

#include "app/masters/budget/budget_statement_model.h"
#include "app/masters/budget/budget_statement_print.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace app {

class TyosanPForm : public QDialog {
 public:
  TyosanPForm(TProgram& program, const TBudgetPrintRequest& request, QWidget* owner = nullptr);

  BudgetStatementModel& Model() { return model_; }
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Repaint();
  void Run(const std::function<void()>& work);

  TBudgetStatementPreview preview_;
  BudgetStatementModel model_;
  QGroupBox* kinds_ = nullptr;
  QGroupBox* zero_rows_ = nullptr;
  QGroupBox* large_rows_ = nullptr;
  QGroupBox* detail_rows_ = nullptr;
  QGroupBox* zero_print_ = nullptr;
  QGroupBox* page_break_ = nullptr;
  QGroupBox* page_numbers_ = nullptr;
  QGroupBox* shading_ = nullptr;
  QGroupBox* notes_ = nullptr;
  QGroupBox* dept_name_ = nullptr;
  QWidget* start_page_panel_ = nullptr;
  QWidget* end_date_panel_ = nullptr;
  QLineEdit* spacing_ = nullptr;
  QLineEdit* font_size_ = nullptr;
  QLineEdit* margin_ = nullptr;
  QLineEdit* start_page_ = nullptr;
  QCheckBox* use_end_date_ = nullptr;
  QDateEdit* end_date_ = nullptr;
  QLabel* font_caption_ = nullptr;
  QPushButton* print_b_ = nullptr;
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace app
