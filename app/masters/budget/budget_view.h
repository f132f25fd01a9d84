#pragma once
// Tyosan, the budget screen as a dialog: the department list, the side
// choice, the correction switches, the buttons and four tabs, each with its
// grid (amounts "#,#", total rows in blue) and its two footer boxes; it
// forwards to BudgetScreenModel and repaints from it. The grids take typing
// through the grids' one editing behaviour (TGridEditing).

#include <array>

#include <QDialog>

#include "app/masters/budget/budget_screen_model.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace app {

class TGridEditing;
class TLibXGrid;

class Tyosan : public QDialog {
 public:
  Tyosan(TProgram& program, TBudgetPrintRequest& request, QWidget* owner = nullptr);
  ~Tyosan() override;

  BudgetScreenModel& Model() { return model_; }
  QTabWidget* PageControl1() const { return tabs_; }
  TLibXGrid* Grid(int tab) const { return grids_[tab]; }
  QComboBox* ComboBox1() const { return departments_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Repaint();
  void Run(const std::function<void()>& work);
  // Runs `work` on the row `row` of the tab's grid while that tab is the
  // active one; false when it is not or the work failed (told).
  bool RunOnRow(int tab, int row, const std::function<void()>& work);
  void FormatAmounts();

  BudgetScreenModel model_;
  QComboBox* departments_ = nullptr;
  QLabel* dept_label_ = nullptr;
  QButtonGroup* sides_ = nullptr;
  std::array<QCheckBox*, 4> switches_{};
  QCheckBox* with_notes_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* revised_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  std::array<TLibXGrid*, 4> grids_{};
  std::array<TGridEditing*, 4> editing_{};
  std::array<std::array<QLineEdit*, 2>, 4> footers_{};
  bool repainting_ = false;
  bool closed_ = false;
};

}  // namespace app
