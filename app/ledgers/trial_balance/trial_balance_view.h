#pragma once
// Tshisanhyou1, the trial balance's dialog: the period and the buttons on
// top, one read-only grid per statement in three tabs, the debit and credit
// totals below; everything it decides comes from TrialBalanceModel.

#include <array>

#include <QDialog>

#include "app/ledgers/trial_balance/trial_balance_model.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace app {

class TEditEx;
class TLibXGrid;

class Tshisanhyou1 : public QDialog {
 public:
  // `handover` receives the side screens' requests (see TrialBalanceModel).
  Tshisanhyou1(TProgram& program, TTrialBalanceRequest* handover = nullptr, QWidget* owner = nullptr);
  ~Tshisanhyou1() override;

  TrialBalanceModel& Model() { return model_; }
  TLibXGrid& Grid(int tab) { return *grids_.at(tab); }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void Activate();
  // Runs a model command and repaints; engine errors go to the message box.
  template <class Command> void Run(Command command);
  void Repaint();

  TrialBalanceModel model_;
  QTabWidget* pages_ = nullptr;
  std::array<TLibXGrid*, TrialBalanceModel::kTabCount> grids_{};
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QRadioButton* show_zero_ = nullptr;
  QRadioButton* hide_zero_ = nullptr;
  QPushButton* sub_accounts_ = nullptr;
  QPushButton* descriptions_ = nullptr;
  TEditEx* debit_ = nullptr;
  TEditEx* credit_ = nullptr;
  bool closed_ = false;
};

}  // namespace app
