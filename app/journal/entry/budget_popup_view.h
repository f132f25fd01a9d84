#pragma once
// TInput_Work3, the budget popup as a 510 × 310 dialog centred on the screen:
// the account and department, three captioned values and a close button
// that has the focus, so that Enter closes it.

#include <QDialog>

#include "app/journal/entry/budget_popup_model.h"

class QLabel;
class QPushButton;

namespace app {

class TInput_Work3 : public QDialog {
 public:
  TInput_Work3(TProgram& program, TBudgetPopupTarget& target, QWidget* owner = nullptr);
  BudgetPopupModel& Model() { return model_; }
  ~TInput_Work3() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Repaint();

  BudgetPopupModel model_;
  QLabel* account_ = nullptr;
  QLabel* dept_ = nullptr;
  QLabel* captions_[3] = {};
  QLabel* values_[3] = {};
  QPushButton* close_ = nullptr;
};

}  // namespace app
