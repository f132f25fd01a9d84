#pragma once
// The department breakdown's period dialog (Tkikan3C) as a Qt dialog over
// its long-lived model, registered by name with a stand-in for the
// breakdown statement it leads to, where no screen has that name yet.

#include <array>

#include <QDialog>

#include "app/totals/breakdown_dialog_model.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QSpinBox;

namespace platform {
class QtModalScreens;
}

namespace app {

class Tkikan3C : public QDialog {
 public:
  explicit Tkikan3C(BreakdownDialogModel& model, QWidget* owner = nullptr);
  ~Tkikan3C() override;

  QLabel* Label1() const { return label1_; }
  // year, month, day of the start (0-2) and the end (3-5).
  QSpinBox* Box(int i) const { return boxes_[static_cast<std::size_t>(i)]; }
  QButtonGroup* AdjustGroup() const { return adjust_; }
  QButtonGroup* UnsettledGroup() const { return unsettled_; }
  QButtonGroup* OutputGroup() const { return output_; }
  QPushButton* Button1() const { return button1_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  void Fill();
  void TakeBoxes();
  void Run();

  BreakdownDialogModel& model_;
  QLabel* label1_ = nullptr;
  std::array<QSpinBox*, 6> boxes_{};
  QButtonGroup* adjust_ = nullptr;
  QButtonGroup* unsettled_ = nullptr;
  QButtonGroup* output_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Registers "Tkikan3C" over `model` (which outlives the registration), and
// "Tbumonbetu" as a stand-in when no screen is registered under that name.
void RegisterBreakdownScreens(platform::QtModalScreens& screens, BreakdownDialogModel& model);

}  // namespace app
