#pragma once
// Tmotocyou2_P, the fund ledger's print options: the shown line, a range
// of lines or all lines, the range's start and end lines, lines without
// movements, page numbers and the two page options.
// FundLedgerPrintOptionsModel decides; the fund-ledger screen prints on OK.

#include <QDialog>

#include "app/ledgers/fund_ledger/fund_ledger_print_model.h"

class QGroupBox;
class QLabel;
class QWidget;

namespace app {

class Tmotocyou2_P : public QDialog {
 public:
  // Fills `request`, which starts from its defaults.
  Tmotocyou2_P(TProgram& program, TFundLedgerPrintRequest& request, QWidget* owner = nullptr);

  FundLedgerPrintOptionsModel& Model() { return model_; }

 private:
  void ShowMode();

  FundLedgerPrintOptionsModel model_;
  QWidget* panel1_ = nullptr;
  QGroupBox* radio_group3_ = nullptr;
  QLabel* labels_[4] = {};
};

}  // namespace app
