#pragma once
// Tshisanhyou_CHK, the check list's dialog: the list of activity accounts
// against fund lines in a read-only grid, the print and the close buttons;
// the list itself comes from FundCheckModel.

#include <QDialog>

#include "app/ledgers/fund_check/fund_check_model.h"

namespace app {

class TLibXGrid;

class Tshisanhyou_CHK : public QDialog {
 public:
  explicit Tshisanhyou_CHK(TProgram& program, QWidget* owner = nullptr);
  ~Tshisanhyou_CHK() override;

  FundCheckModel& Model() { return model_; }
  TLibXGrid& Grid() { return *grid_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  FundCheckModel model_;
  TLibXGrid* grid_ = nullptr;
  bool closed_ = false;
};

}  // namespace app
