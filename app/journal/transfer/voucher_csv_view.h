#pragma once
// TCSV_Out, "ＣＳＶ入力・出力": a thin dialog over VoucherCsvModel. The
// import department is the program's selected department, which the voucher
// screen's department box sets.

#include <QDialog>

#include "app/journal/transfer/voucher_csv_model.h"
#include "platform/ui/qt_progress_gauge.h"

class QLineEdit;
class QRadioButton;
class QPushButton;

namespace app {

class TCSV_Out : public QDialog {
 public:
  explicit TCSV_Out(TProgram& program, QWidget* owner = nullptr);
  VoucherCsvModel& Model() { return model_; }
  void done(int result) override;

 private:
  VoucherCsvModel model_;
  platform::QtProgressGauge gauge_{this};
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QRadioButton* modes_[2] = {};
  bool closed_ = false;
};

}  // namespace app
