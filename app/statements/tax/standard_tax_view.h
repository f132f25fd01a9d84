#pragma once
// Tsyohizei_fm, the standard method's result screen: five tabs (the two
// account lists with their sums, the computation, the two entry lists), the
// deduction-method choice, print, Excel and the manual's label.

#include <map>
#include <string>

#include <QDialog>

#include "app/statements/tax/standard_tax_model.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace app {

class TLibXGrid;

class Tsyohizei_fm : public QDialog {
 public:
  Tsyohizei_fm(TProgram& program, const TStandardTaxRequest& request, QWidget* owner = nullptr);
  ~Tsyohizei_fm() override;
  StandardTaxModel& Model() { return model_; }
  QTabWidget& Tabs() { return *tabs_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* ComputationTab();
  QWidget* ListTab(const char* grid_name, const char* source, const char* sum_grid, const char* sum_source);
  void Repaint();
  void FormatGrids();

  TProgram& program_;
  StandardTaxModel model_;
  QTabWidget* tabs_ = nullptr;
  QWidget* panel2_ = nullptr;
  QWidget* panel3_ = nullptr;
  QWidget* panel4_ = nullptr;
  QLabel* segments_ = nullptr;
  std::array<QRadioButton*, 2> methods_{};
  std::map<std::string, QLineEdit*> fields_;
  std::map<std::string, QLabel*> hints_;
  std::map<std::string, TLibXGrid*> grids_;
  bool shown_ = false;
};

}  // namespace app
