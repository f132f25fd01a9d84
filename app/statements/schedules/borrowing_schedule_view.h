#pragma once
// Tkariiremeisai (借入金明細書), the borrowings schedule's dialog: the
// navigator, the page number and the two print choices, 印　　刷 and
// エクセル出力 above the grid over `kariiremeisai`; the rules live in
// BorrowingScheduleModel.

#include <QDialog>

#include "app/statements/schedules/borrowing_schedule_model.h"

namespace app {

class TGridEditing;
class TLibXGrid;

class Tkariiremeisai : public QDialog {
 public:
  explicit Tkariiremeisai(TProgram& program, QWidget* owner = nullptr);
  ~Tkariiremeisai() override;

  BorrowingScheduleModel& Model() { return model_; }
  TLibXGrid& Grid() { return *grid_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  BorrowingScheduleModel model_;
  TLibXGrid* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace app
