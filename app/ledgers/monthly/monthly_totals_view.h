#pragma once
// Ttukibetu, the monthly totals' dialog (maximised): the mode and zero-row
// choices and the buttons on top, one read-only grid per statement in three
// tabs with the fiscal months as column titles; everything it decides comes
// from MonthlyTotalsModel.

#include <array>

#include <QDialog>

#include "app/ledgers/monthly/monthly_totals_model.h"

class QTabWidget;

namespace app {

class TLibXGrid;

class Ttukibetu : public QDialog {
 public:
  // `handover` receives the print's request (see MonthlyTotalsModel).
  Ttukibetu(TProgram& program, TMonthlyPrintRequest* handover = nullptr, QWidget* owner = nullptr);
  ~Ttukibetu() override;

  MonthlyTotalsModel& Model() { return model_; }
  TLibXGrid& Grid(int tab) { return *grids_.at(tab); }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  // Runs a model command and shows the grids afresh; engine errors go to
  // the message box.
  template <class Command> void Run(Command command);
  void Repaint();

  MonthlyTotalsModel model_;
  QTabWidget* pages_ = nullptr;
  std::array<TLibXGrid*, MonthlyTotalsModel::kTabCount> grids_{};
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace app
