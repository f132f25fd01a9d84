#pragma once
// Tinput4, the cash and deposit book as a dialog: the header (department,
// cash account, sub-account, period and the buttons), the grid of rows and
// the bottom panel with the count and the totals. Everything it shows and
// does goes through CashBookModel; the view only forwards and repaints.

#include <QDialog>

#include "app/journal/cash_book/cash_book_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace app {

class TGridEditing;
class TTypedDatePicker;

class Tinput4 : public QDialog {
 public:
  Tinput4(TProgram& program, QWidget* owner = nullptr);
  ~Tinput4() override;

  CashBookModel& Model() { return model_; }
  QTableWidget* DBGrid1() const { return grid_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Repaint();
  // Stores a committed cell text in the row and posts it; false when the
  // text cannot be read (the user is told why).
  bool TakeCell(int row, int column, const QString& text);
  // A period picker left (or Enter in it, or a day picked in its
  // calendar): its date changes the period; a typed text that is no date is
  // refused with a message and the period's date put back.
  void ReadPeriodBox(TTypedDatePicker* box);
  void Print();
  void ExcelOutput();

  TProgram& program_;
  CashBookModel model_;
  bool shown_ = false;
  bool repainting_ = false;
  bool closing_ = false;
  bool reading_period_ = false;
  QComboBox* dept_ = nullptr;
  QLineEdit* cash_code_ = nullptr;
  QComboBox* cash_ = nullptr;
  QLineEdit* sub_code_ = nullptr;
  QComboBox* sub_ = nullptr;
  TTypedDatePicker* from_ = nullptr;
  TTypedDatePicker* to_ = nullptr;
  QTableWidget* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  QLineEdit* count_ = nullptr;
  QLabel* totals_[4] = {};
  QLabel* manual_ = nullptr;
};

}  // namespace app
