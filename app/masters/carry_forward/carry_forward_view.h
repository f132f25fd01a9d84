#pragma once
// Tkurikoshi, the carry-forward screen as a dialog: the department list, the
// grid of balance-sheet rows (amounts "#,###"; green, blue and red rows),
// the two side sums and the buttons; and Tkurikoshi2, the sub-account
// window. Both forward to their models and repaint from them; their grids
// take typing through the grids' one editing behaviour (TGridEditing).

#include <functional>

#include <QDialog>

#include "app/masters/carry_forward/carry_forward_screen_model.h"
#include "app/masters/carry_forward/sub_account_opening_model.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace platform {
class QtModalScreens;
}

namespace app {

class TGridEditing;
class TLibXGrid;

class Tkurikoshi : public QDialog {
 public:
  Tkurikoshi(TProgram& program, TCarryForwardRequest& request, QWidget* owner = nullptr);
  ~Tkurikoshi() override;

  CarryForwardScreenModel& Model() { return model_; }
  TLibXGrid* FixDBGrid1() const { return grid_; }
  QComboBox* ComboBox1() const { return departments_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Repaint();
  void Run(const std::function<void()>& work);
  // Runs `work` on the grid row `row` of the model's view; false when it
  // failed (the failure is told).
  bool RunOnRow(int row, const std::function<void()>& work);

  CarryForwardScreenModel model_;
  QComboBox* departments_ = nullptr;
  TLibXGrid* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  QLineEdit* debit_ = nullptr;
  QLineEdit* credit_ = nullptr;
  QPushButton* sub_accounts_ = nullptr;
  bool repainting_ = false;
  bool closed_ = false;
};

class Tkurikoshi2 : public QDialog {
 public:
  Tkurikoshi2(const TCarryForwardRequest& request, QWidget* owner = nullptr);
  ~Tkurikoshi2() override;

  SubAccountOpeningModel& Model() { return model_; }
  TLibXGrid* DBGrid1() const { return grid_; }
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool RunOnRow(int row, const std::function<void()>& work);

  SubAccountOpeningModel model_;
  TLibXGrid* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  bool closed_ = false;
};

// "Tkurikoshi", "Tkurikoshi2" and "TkurikoshiPForm" registered by name.
void RegisterCarryForwardScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
