#pragma once
// Tmotocyou2, the fund ledger's dialog: the period and the buttons on top,
// the line count, the ledger grid, the period sums and the closing balance
// below; everything it decides comes from FundLedgerModel.

#include <QDialog>

#include "app/ledgers/fund_ledger/fund_ledger_model.h"

class QLineEdit;

namespace app {

class TEditEx;
class TLibXGrid;

class Tmotocyou2 : public QDialog {
 public:
  explicit Tmotocyou2(TProgram& program, QWidget* owner = nullptr);
  ~Tmotocyou2() override;

  FundLedgerModel& Model() { return model_; }
  TLibXGrid& Grid() { return *grid_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  template <class Command> void Run(Command command);
  void Repaint();

  FundLedgerModel model_;
  TLibXGrid* grid_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  QLineEdit* edit3_ = nullptr;
  TEditEx* sums_[3] = {};
  bool shown_once_ = false;
  bool closed_ = false;
};

}  // namespace app
