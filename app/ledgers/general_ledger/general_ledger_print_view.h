#pragma once
// Tmotocyou_P, the general ledger's print options: the range mode, the
// range's start and end accounts, ledgers without lines, page numbers and
// the two page options. LedgerPrintOptionsModel decides; the ledger screen
// prints on OK.

#include <QDialog>

#include "app/ledgers/general_ledger/general_ledger_print_model.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QWidget;

namespace app {

class Tmotocyou_P : public QDialog {
 public:
  // Fills `request`, which starts from its defaults.
  Tmotocyou_P(TProgram& program, TLedgerPrintRequest& request, QWidget* owner = nullptr);

  LedgerPrintOptionsModel& Model() { return model_; }

 private:
  void ShowMode();

  LedgerPrintOptionsModel model_;
  QWidget* panel1_ = nullptr;
  QGroupBox* radio_group3_ = nullptr;
  QLabel* start_label_ = nullptr;
  QLabel* end_label_ = nullptr;
};

}  // namespace app
