#pragma once
// The period dialogs (Tkikan, Tkikan1B, TkikanD) as Qt dialogs over their
// long-lived models, registered by name; and stand-ins for the reports they
// open, for the names no report has registered yet.

#include <array>

#include <QDialog>

#include "app/totals/period_dialog_model.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QSpinBox;

namespace platform {
class QtModalScreens;
}

namespace app {

struct TProgramForms;

class TPeriodDialog : public QDialog {
 public:
  explicit TPeriodDialog(PeriodDialogModel& model, QWidget* owner = nullptr);
  ~TPeriodDialog() override;

  QLabel* FiscalStart() const { return label1_; }
  // year, month, day of the start (0-2) and the end (3-5).
  QSpinBox* Box(int i) const { return boxes_[static_cast<std::size_t>(i)]; }
  QButtonGroup* AdjustGroup() const { return adjust_; }
  QButtonGroup* UnsettledGroup() const { return unsettled_; }
  QPushButton* Button1() const { return button1_; }

 private:
  void Fill();
  void TakeBoxes();
  void Run();

  PeriodDialogModel& model_;
  QLabel* label1_ = nullptr;
  std::array<QSpinBox*, 6> boxes_{};
  QButtonGroup* adjust_ = nullptr;
  QButtonGroup* unsettled_ = nullptr;
  QPushButton* button1_ = nullptr;
  bool filling_ = false;
};

// Registers "Tkikan", "Tkikan1B" and "TkikanD", and for the reports they
// open ("Tmotocyou", "Tshisanhyou1", "Ttukibetu", "Tkessansyo1",
// "Tmotocyou2") a stand-in where no screen is registered under the name.
void RegisterPeriodDialogs(platform::QtModalScreens& screens, TProgramForms& forms);

}  // namespace app
