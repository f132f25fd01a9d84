#pragma once
// TkurikoshiPForm, the opening balance sheet's print dialog: the two
// options, the row height, font size and left margin, and "印　刷　Ａ",
// which shows the sheet in the report preview.

#include <memory>

#include <QDialog>

#include "app/masters/carry_forward/opening_sheet_model.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace app {

class TkurikoshiPForm : public QDialog {
 public:
  // `printer` null: the report preview.
  TkurikoshiPForm(TProgram& program, QWidget* owner = nullptr, TOpeningSheetPrinter* printer = nullptr);
  ~TkurikoshiPForm() override;

  OpeningSheetModel& Model() { return *model_; }
  // "印　刷　Ａ" with the boxes as they stand.
  void Button1Click();

 private:
  std::unique_ptr<TOpeningSheetPrinter> preview_;
  std::unique_ptr<OpeningSheetModel> model_;
  QButtonGroup* zero_ = nullptr;
  QButtonGroup* small_ = nullptr;
  QLineEdit* row_height_ = nullptr;
  QLineEdit* font_size_ = nullptr;
  QLineEdit* left_margin_ = nullptr;
  QPushButton* print_ = nullptr;
};

}  // namespace app
