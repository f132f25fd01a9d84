#pragma once
// Tkihonkinmeisai (基本金明細表), the basic-fund schedule's dialog: the
// navigator, the corporation-name choice, 印　　刷 and エクセル出力 above
// the grid over `kihonkinmeisai`, every cell editable; the rules live in
// BasicFundScheduleModel.

#include <QDialog>

#include "app/statements/schedules/basic_fund_schedule_model.h"

namespace app {

class TGridEditing;
class TLibXGrid;

class Tkihonkinmeisai : public QDialog {
 public:
  explicit Tkihonkinmeisai(TProgram& program, QWidget* owner = nullptr);
  ~Tkihonkinmeisai() override;

  BasicFundScheduleModel& Model() { return model_; }
  TLibXGrid& Grid() { return *grid_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  BasicFundScheduleModel model_;
  TLibXGrid* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace app
