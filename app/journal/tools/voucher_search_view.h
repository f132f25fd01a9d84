#pragma once
// The voucher screen's tab 仕訳検索: the condition panel, the result grid
// LibXGrid1 (single-line entries corrected in place, compound lines blue and
// read-only), the totals and the buttons, forwarding to VoucherSearchModel.
// The screen hosting it calls TabShow and TabHide as the tab is entered and
// left.

#include <functional>

#include <QWidget>

#include "app/controls/lib_x_grid_model.h"
#include "app/journal/tools/voucher_search_model.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace app {

class EntryScreenModel;
class TGridEditing;

class TVoucherSearchTab : public QWidget {
 public:
  TVoucherSearchTab(TProgram& program, EntryScreenModel& entry, QWidget* parent = nullptr);
  ~TVoucherSearchTab() override;

  VoucherSearchModel& Model() { return model_; }
  QTableWidget* Grid() const { return grid_; }
  // The Excel copy's export (its CSV file and the lines of the last copy).
  TLibXGridModel& Sheet() { return sheet_; }
  void TabShow();
  void TabHide();
  // Corrections typed or pending that no write has stored yet.
  bool HoldsUnsaved() const { return model_.Pending() || model_.Edited(); }
  // Writes them as the screen closes (the user chose so); false when some
  // were refused and stay.
  bool WriteHeld();
  // The screen's tab change: TabShow on entering, TabHide on leaving.
  void PageChanged(bool this_tab);

  // The grid's columns in order; the model's column of an editable one.
  static int ColumnCount();
  static bool EditableColumn(int column, TSearchColumn& which);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildConditions();
  void TakeConditions();
  void ShowConditions();
  void ShowRows();
  void ShowRow(int row);
  void ShowTotals();
  void PostCurrentRow();
  // A text typed into a cell: false (with the message) when refused.
  bool TakeCell(int row, int column, const QString& text);
  void DoubleClicked(int row);
  void CodeEnter(QLineEdit* edit);
  void Search();
  void Excel();
  void Print();
  void ShowDepartments();

  TProgram& program_;
  EntryScreenModel& entry_;
  VoucherSearchModel model_;
  TLibXGridModel sheet_;
  bool painting_ = false;
  bool on_show_ = false;
  int posted_row_ = -1;  // the row whose edits post when the cursor leaves it

  QButtonGroup* scope_ = nullptr;        // RadioGroup3
  QGroupBox* scope_box_ = nullptr;
  QComboBox* departments_ = nullptr;     // ComboBox2
  QButtonGroup* voucher_class_ = nullptr;  // RadioGroup6
  QGroupBox* class_box_ = nullptr;
  QButtonGroup* order_ = nullptr;        // RadioGroup2
  QLineEdit* lcode_ = nullptr;
  QLineEdit* rcode_ = nullptr;
  QLineEdit* lhcode_ = nullptr;
  QLineEdit* rhcode_ = nullptr;
  QLabel* lname_ = nullptr;
  QLabel* rname_ = nullptr;
  QLabel* lhname_ = nullptr;
  QLabel* rhname_ = nullptr;
  QLineEdit* tekiyo_ = nullptr;
  QDateEdit* from_ = nullptr;  // DateEdit1
  QDateEdit* to_ = nullptr;    // DateEdit2
  QLineEdit* kin_a_ = nullptr;
  QLineEdit* kin_b_ = nullptr;
  QPushButton* search_ = nullptr;     // Button15
  QPushButton* write_back_ = nullptr; // Button10
  QTableWidget* grid_ = nullptr;      // LibXGrid1
  TGridEditing* editing_ = nullptr;
  QLineEdit* count_ = nullptr;        // Edit7
  QLineEdit* debit_total_ = nullptr;  // Edit1
  QLineEdit* credit_total_ = nullptr; // Edit2
};

// The money text of the totals: the yen sign and thousands separators.
std::string SearchTotalText(Yen amount);

}  // namespace app
