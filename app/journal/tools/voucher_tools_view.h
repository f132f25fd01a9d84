#pragma once
// TInput_Work2, the tools window as a dialog: the yellow warning, sections
// １ to １１ with their fields and buttons, the blank strip at the lower left
// that shows the hidden customer button. It forwards to
// VoucherToolsWindowModel and closes when an operation says so.

#include <QDialog>

#include "app/journal/tools/voucher_tools_window_model.h"

class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class TInput_Work2 : public QDialog {
 public:
  explicit TInput_Work2(TProgram& program, QWidget* owner = nullptr);
  ~TInput_Work2() override;

  VoucherToolsWindowModel& Model() { return model_; }
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildSections();
  // Runs an operation; an engine error shows its message. Closes the
  // window when the operation says so.
  void Run(const std::function<bool()>& work);
  void TakeOptions();
  void ShowModel();

  VoucherToolsWindowModel model_;
  bool shown_ = false;
  bool closed_ = false;
  QLineEdit* range_from_ = nullptr;  // Edit1
  QLineEdit* range_to_ = nullptr;    // Edit2
  QButtonGroup* numbering_ = nullptr;  // RadioGroup3
  QButtonGroup* scope_ = nullptr;      // RadioGroup2
  QDateEdit* period_from_ = nullptr;   // DateEdit1
  QDateEdit* period_to_ = nullptr;     // DateEdit2
  QButtonGroup* tax_choice_ = nullptr;  // RadioGroup4
  QLineEdit* lowest_ = nullptr;    // Edit6
  QLineEdit* highest_ = nullptr;   // Edit7
  QLineEdit* old_class_ = nullptr;  // Edit4
  QLineEdit* new_class_ = nullptr;  // Edit5
  QLineEdit* account_ = nullptr;    // Edit3
  QLabel* account_name_ = nullptr;  // Label31
  QLabel* manual_ = nullptr;        // Label30
  QLabel* blank_strip_ = nullptr;   // Label25
  QPushButton* customer_ = nullptr;  // Button5
};

}  // namespace app
