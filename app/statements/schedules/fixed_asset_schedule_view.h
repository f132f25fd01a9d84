#pragma once
// Tkoteimeisai, the fixed-asset schedule's dialog: the navigator that edits
// a row's description, the page-number and corporation-name options, the
// print and Excel buttons and the grid of the rows; the rows live in
// FixedAssetScheduleModel.

#include <QDialog>

#include "app/statements/schedules/fixed_asset_schedule_model.h"
#include "app/statements/schedules/schedule_screens.h"

namespace app {

class TGridEditing;
class TLibXGrid;
class TScheduleNavigator;

class Tkoteimeisai : public QDialog {
 public:
  explicit Tkoteimeisai(TProgram& program, QWidget* owner = nullptr);
  ~Tkoteimeisai() override;

  FixedAssetScheduleModel& Model() { return model_; }
  TLibXGrid& Grid() { return *grid_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  TProgram& program_;
  FixedAssetScheduleModel model_;
  TLibXGrid* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  TScheduleNavigator* navigator_ = nullptr;
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace app
