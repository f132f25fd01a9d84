#pragma once
// TCSV_denpyo, "CSV伝票入力": a thin dialog over CustomerCsvModel; it closes
// after each run.

#include <QDialog>

#include "app/journal/transfer/customer_csv_model.h"

class QComboBox;

namespace app {

class TCSV_denpyo : public QDialog {
 public:
  explicit TCSV_denpyo(TProgram& program, QWidget* owner = nullptr);
  CustomerCsvModel& Model() { return model_; }

 private:
  CustomerCsvModel model_;
  QComboBox* depts_ = nullptr;
};

}  // namespace app
