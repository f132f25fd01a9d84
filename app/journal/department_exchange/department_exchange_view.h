#pragma once
// TBumonInOut, "部門データの入力・出力", and Tbumontougou, the department
// merge: thin dialogs over DepartmentExchangeModel and DepartmentMergeModel.
// A view-only login finds their buttons disabled.

#include <QDialog>

#include "app/journal/department_exchange/department_exchange_model.h"
#include "app/journal/department_exchange/department_merge_model.h"

class QLineEdit;
class QTableWidget;

namespace platform {
class QtModalScreens;
}

namespace app {

class TGridEditing;

class TBumonInOut : public QDialog {
 public:
  explicit TBumonInOut(TProgram& program, QWidget* owner = nullptr);
  DepartmentExchangeModel& Model() { return model_; }
  QTableWidget* DBGrid1() const { return grid_; }
  void done(int result) override;

 private:
  void TakeFields();
  // Stores a typed mark; false when it was refused (the user was told why).
  bool StoreMark(int row, const QString& text);
  DepartmentExchangeModel model_;
  QTableWidget* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  QLineEdit* folder_ = nullptr;
  bool closed_ = false;
};

class Tbumontougou : public QDialog {
 public:
  explicit Tbumontougou(TProgram& program, QWidget* owner = nullptr);
  DepartmentMergeModel& Model() { return model_; }

 private:
  void ShowRows(QTableWidget* grid, int dept);
  TProgram& program_;
  DepartmentMergeModel model_;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QTableWidget* target_ = nullptr;
  QTableWidget* source_ = nullptr;
};

// Registers "TBumonInOut" and "Tbumontougou", which the main menu opens.
void RegisterDepartmentExchangeScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
