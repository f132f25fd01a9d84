#pragma once
// TkessansyoPForm, the statements' print options: the statement, the row,
// page and look options and prints A, B and C; StatementsPrintModel decides,
// statements_print.h prints.

#include <QDialog>

#include "app/statements/year_end/statements_print_model.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace app {

class TkessansyoPForm : public QDialog {
 public:
  // Opens on the statement the statements screen's active tab shows.
  TkessansyoPForm(TProgram& program, int statement, QWidget* owner = nullptr);

  StatementsPrintModel& Model() { return model_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void Repaint();
  void Print(TStatementsPrint print);

  StatementsPrintModel model_;
  QGroupBox* zero_large_ = nullptr;
  QGroupBox* page_break_ = nullptr;
  QGroupBox* asset_method_ = nullptr;
  QWidget* start_page_ = nullptr;
  QPushButton* print_a_ = nullptr;
  QPushButton* print_b_ = nullptr;
  QPushButton* print_c_ = nullptr;
  QLabel* label_b_ = nullptr;
  QLabel* label_c_ = nullptr;
  QLabel* font_label_ = nullptr;
  QLineEdit* font_size_ = nullptr;
  bool closed_ = false;
};

}  // namespace app
