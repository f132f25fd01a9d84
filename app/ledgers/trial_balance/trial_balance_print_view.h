#pragma once
// Tshisanhyou1PForm, the trial balance's print options: the statement, the
// row and look options and the four print buttons; TrialBalancePrintModel
// decides, trial_balance_print.h prints.

#include <QDialog>

#include "app/ledgers/trial_balance/trial_balance_print_model.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace app {

class Tshisanhyou1PForm : public QDialog {
 public:
  // Opens on the statement the trial balance's active tab shows.
  Tshisanhyou1PForm(TProgram& program, int statement, QWidget* owner = nullptr);

  TrialBalancePrintModel& Model() { return model_; }

 protected:
  void done(int result) override;

 private:
  void ShowButtons();
  void Print(TTrialBalanceButton button);

  TrialBalancePrintModel model_;
  QGroupBox* large_accounts_ = nullptr;
  QPushButton* print_a_ = nullptr;
  QPushButton* print_b1_ = nullptr;
  QPushButton* print_b2_ = nullptr;
  QPushButton* print_c_ = nullptr;
  QLabel* sub_label_ = nullptr;
  QLabel* description_label_ = nullptr;
  bool closed_ = false;
};

}  // namespace app
