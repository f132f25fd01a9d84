#pragma once
// Tdenpyo_Load, "伝票の読込", and Tdenpyo_Bhenkou, "伝票の部門一括変更": thin
// dialogs over VoucherLoadModel and DeptChangeModel. The department change
// renumbers the journal when it closes after a change.

#include <QDialog>

#include "app/journal/transfer/dept_change_model.h"
#include "app/journal/transfer/voucher_load_model.h"

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace app {

class Tdenpyo_Load : public QDialog {
 public:
  explicit Tdenpyo_Load(TProgram& program, QWidget* owner = nullptr);
  VoucherLoadModel& Model() { return model_; }
  void done(int result) override;

 private:
  void TakeFields();
  VoucherLoadModel model_;
  QLineEdit* folder_ = nullptr;
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
  bool closed_ = false;
};

class Tdenpyo_Bhenkou : public QDialog {
 public:
  explicit Tdenpyo_Bhenkou(TProgram& program, QWidget* owner = nullptr);
  DeptChangeModel& Model() { return model_; }
  void done(int result) override;

 private:
  DeptChangeModel model_;
  QComboBox* old_dept_ = nullptr;
  QComboBox* new_dept_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
};

}  // namespace app
