#pragma once
// The voucher screen's tab 仕訳点検: the button that runs the check, the
// listed failures (DBGrid6) with their memos, and a click on a row handing
// its voucher to the entry tab; forwards to VoucherCheckModel.

#include <QWidget>

#include "app/journal/tools/voucher_check.h"

class QPushButton;
class QTableWidget;

namespace app {

class TVoucherCheckTab : public QWidget {
 public:
  TVoucherCheckTab(TProgram& program, TEntryScreenState& state, QWidget* parent = nullptr);
  ~TVoucherCheckTab() override;

  VoucherCheckModel& Model() { return model_; }
  QTableWidget* Grid() const { return grid_; }

 private:
  void Run();
  void ShowRows();

  VoucherCheckModel model_;
  QPushButton* run_ = nullptr;  // BitBtn10
  QTableWidget* grid_ = nullptr;
};

}  // namespace app
