#pragma once
// The trial balance's two side screens as dialogs: Tshisanhyou2, the
// sub-account totals with their account chooser, and Tshisanhyou3, the
// totals by description of one account; each a grid with its sums below and
// the Excel export of the grid.

#include <array>

#include <QDialog>

#include "app/ledgers/trial_balance/description_totals_model.h"
#include "app/ledgers/trial_balance/subaccount_totals_model.h"

class QComboBox;
class QLabel;

namespace app {

class TEditEx;
class TLibXGrid;

class Tshisanhyou2 : public QDialog {
 public:
  // `preset` is the account of the opener's row.
  Tshisanhyou2(TProgram& program, const platform::Cp932String& preset, QWidget* owner = nullptr);
  ~Tshisanhyou2() override;
  SubAccountTotalsModel& Model() { return model_; }
  TLibXGrid& Grid() { return *grid_; }
  QComboBox& Chooser() { return *chooser_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void Repaint();

  TProgram& program_;
  SubAccountTotalsModel model_;
  QComboBox* chooser_ = nullptr;
  TLibXGrid* grid_ = nullptr;
  std::array<TEditEx*, 4> sums_{};
  bool shown_ = false;
  bool closed_ = false;
};

class Tshisanhyou3 : public QDialog {
 public:
  Tshisanhyou3(TProgram& program, const platform::Cp932String& code, const platform::Cp932String& name,
               QWidget* owner = nullptr);
  ~Tshisanhyou3() override;
  DescriptionTotalsModel& Model() { return model_; }
  TLibXGrid& Grid() { return *grid_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  TProgram& program_;
  DescriptionTotalsModel model_;
  QLabel* label_ = nullptr;
  TLibXGrid* grid_ = nullptr;
  std::array<TEditEx*, 4> sums_{};
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace app
