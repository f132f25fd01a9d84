#pragma once
// The two consumption-tax period screens as dialogs: Tsyohizei (the
// standard method's totals) and Tsyohizei2 (the simplified method), each
// the period in six spin edits, the run and close buttons and the label
// that opens the explanation document.

#include <array>

#include <QDialog>

#include "app/statements/tax/simplified_tax_model.h"
#include "app/statements/tax/tax_totals_model.h"

class QRadioButton;
class QSpinBox;

namespace app {

class Tsyohizei : public QDialog {
 public:
  Tsyohizei(TProgram& program, TStandardTaxRequest& request, QWidget* owner = nullptr);
  TaxTotalsModel& Model() { return model_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Activate();
  void ReadSpins();

  TaxTotalsModel model_;
  std::array<QSpinBox*, 6> spins_{};
};

class Tsyohizei2 : public QDialog {
 public:
  Tsyohizei2(TProgram& program, QWidget* owner = nullptr);
  SimplifiedTaxModel& Model() { return model_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Activate();
  void ReadSpins();

  TProgram& program_;
  SimplifiedTaxModel model_;
  std::array<QSpinBox*, 6> spins_{};
  std::array<QRadioButton*, 2> reports_{};
};

}  // namespace app
