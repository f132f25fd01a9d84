#pragma once
// TBumonM, the department register as a dialog: the grid of departments 1 to
// 20 (name and aggregation class editable), the template choice, "実　行",
// the cancel button and the move, insert and delete panel. It closes with
// Accepted exactly when the chart screen is to follow.

#include <QDialog>

#include "app/controls/grid_editing.h"
#include "app/masters/register/department_register_model.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace app {

class TGridEditing;

class TBumonM : public QDialog {
 public:
  explicit TBumonM(TProgram& program, QWidget* owner = nullptr);

  DepartmentRegisterModel& Model() { return model_; }
  QTableWidget* DBGrid1() const { return grid_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Repaint();
  void Run(const std::function<void()>& work);
  // Stores a typed name or aggregation class; false when it is refused
  // (the user is told why).
  bool StoreCell(int row, int column, const QString& text);
  TGridCell EnterFrom(int row, int column) const;
  int CurrentCode() const;
  void Finish();

  DepartmentRegisterModel model_;
  QTableWidget* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  QButtonGroup* templates_ = nullptr;
  QPushButton* run_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* chart_edit_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QLabel* manual_ = nullptr;
  QLabel* hidden_spot_ = nullptr;
};

}  // namespace app
