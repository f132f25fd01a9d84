#pragma once
// TdenpyoReNo, "伝票の科目コードの付替": a thin dialog over
// CodeReplacementModel; each code typed into the list's grid is stored as it
// is left.

#include <QDialog>

#include "app/journal/transfer/code_replacement_model.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace app {

class TGridEditing;

class TdenpyoReNo : public QDialog {
 public:
  explicit TdenpyoReNo(TProgram& program, QWidget* owner = nullptr);
  ~TdenpyoReNo() override;
  CodeReplacementModel& Model() { return model_; }
  QTableWidget* DBGrid1() const { return grid_; }
  void done(int result) override;

 private:
  bool TakeCell(int row, int column, const QString& text);
  void ShowList();
  void ShowStates();

  CodeReplacementModel model_;
  QTableWidget* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  QCheckBox* all_depts_ = nullptr;
  QComboBox* depts_ = nullptr;
  QCheckBox* all_dates_ = nullptr;
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
  QRadioButton* modes_[2] = {};
  QLineEdit* account_ = nullptr;
  QLabel* account_name_ = nullptr;
  bool closed_ = false;
};

}  // namespace app
