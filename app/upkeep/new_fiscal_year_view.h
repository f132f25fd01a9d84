#pragma once
// TShinnendo, the new fiscal year's screen: a thin dialog over
// NewFiscalYearModel. It closes after a run, also after a refusal; the
// main menu then works on the data folder anew.

#include <QDialog>

#include "app/upkeep/new_fiscal_year_model.h"

class QLabel;
class QPushButton;
class QSpinBox;

namespace platform {
class QtModalScreens;
}

namespace app {

class TREdit;

class TShinnendo : public QDialog {
 public:
  explicit TShinnendo(TProgram& program, QWidget* owner = nullptr, TFileCopier copy_file = {});
  NewFiscalYearModel& Model() { return model_; }
  TREdit* NewPathEdit() const { return new_path_; }
  QSpinBox* YearEdit() const { return year_; }
  QSpinBox* MonthEdit() const { return month_; }
  QSpinBox* DayEdit() const { return day_; }
  QPushButton* BitBtn1() const { return run_; }

 private:
  void Run();

  NewFiscalYearModel model_;
  TREdit* new_path_ = nullptr;
  QSpinBox* year_ = nullptr;
  QSpinBox* month_ = nullptr;
  QSpinBox* day_ = nullptr;
  QPushButton* run_ = nullptr;
};

// Registers "TShinnendo"; `program` outlives it.
void RegisterNewFiscalYearScreen(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
