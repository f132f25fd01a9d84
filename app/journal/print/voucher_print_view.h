#pragma once
// TInput3PForm and Tinput3PForm2, the voucher print and journal book
// dialogs: department box, spin boxes for the period, the options, 実　　行
// (which previews) and the close button.

#include <QDialog>

#include <array>

#include "app/journal/print/journal_book_model.h"
#include "app/journal/print/voucher_print_model.h"

class QComboBox;
class QSpinBox;

namespace app {

class TInput3PForm : public QDialog {
 public:
  TInput3PForm(TProgram& program, bool single_voucher, int single_voucher_no, QWidget* owner = nullptr);
  ~TInput3PForm() override;
  VoucherPrintModel& Model() { return model_; }

 private:
  void TakeControls();
  VoucherPrintModel model_;
  std::array<QSpinBox*, 6> dates_{};
  QComboBox* layout_ = nullptr;
  QComboBox* order_ = nullptr;
  QComboBox* kinds_ = nullptr;
  QComboBox* account_name_ = nullptr;
};

class Tinput3PForm2 : public QDialog {
 public:
  Tinput3PForm2(TProgram& program, QWidget* owner = nullptr);
  ~Tinput3PForm2() override;
  JournalBookModel& Model() { return model_; }

 private:
  void TakeControls();
  JournalBookModel model_;
  std::array<QSpinBox*, 6> dates_{};
  QComboBox* page_break_ = nullptr;
};

}  // namespace app
