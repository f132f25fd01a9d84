/*
 * Builds the voucher print and journal book dialogs as Qt widgets over models that hold the
 * choices and do the work. Each constructor calls the model's FormShow first, fills the widgets
 * from it and only then connects the signals, so the initial values trigger no handlers.
 * Department and text changes go to the model at once, while the other boxes are gathered by
 * TakeControls before a run and on closing. A finished run comes back through OnPreview, which
 * opens the preview. The destructors store the choices, so every way of closing a dialog saves
 * them.
 */
#include "app/journal/print/voucher_print_view.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/journal/print/journal_book_print.h"
#include "app/journal/print/voucher_print.h"

namespace app {

namespace {

// Literals in this source are UTF-8 while the model's strings are CP932, so each overload converts
// from its own encoding.
QString PrintDialogText(const char* utf8) { return QString::fromUtf8(utf8); }
QString PrintDialogText(const Cp932String& text) { return QString::fromStdString(text.ToUtf8()); }

// Year, month and day boxes of one date.
QHBoxLayout* DateRow(QWidget* owner, QSpinBox** boxes, const TSpinDate& date, const char* name) {
  auto* row = new QHBoxLayout();
  // The day goes up to 31 whatever the month, so 30 February can be entered; refusing it is the
  // model's job.
  const int ranges[3][2] = {{1990, 2999}, {1, 12}, {1, 31}};
  const int values[3] = {date.Year, date.Month, date.Day};
  for (int i = 0; i < 3; ++i) {
    boxes[i] = new QSpinBox(owner);
    // Only the first letter of the name counts: "From" gives SpinEdit1 to SpinEdit3, and anything
    // else SpinEdit4 to SpinEdit6. The tests find the boxes by these names.
    boxes[i]->setObjectName(QString("SpinEdit%1").arg(name[0] == 'F' ? i + 1 : i + 4));
    // Must come before setValue, because a spin box clamps to its current range and would cut a
    // year such as 2024 to the default maximum of 99. An empty date of zeros shows as 1990, 1, 1.
    boxes[i]->setRange(ranges[i][0], ranges[i][1]);
    boxes[i]->setValue(values[i]);
    row->addWidget(boxes[i]);
  }
  return row;
}

// The item's position is the option's value in the model, so the order of the items must not
// change without changing what the stored numbers mean.
QComboBox* Choice(QWidget* owner, const char* name, std::initializer_list<const char*> items, int current) {
  auto* box = new QComboBox(owner);
  box->setObjectName(name);
  for (const char* item : items) box->addItem(PrintDialogText(item));
  box->setCurrentIndex(current);
  return box;
}

QComboBox* Departments(QWidget* owner, const std::vector<Cp932String>& items, int current) {
  auto* box = new QComboBox(owner);
  box->setObjectName("ComboBox1");
  for (const Cp932String& item : items) box->addItem(PrintDialogText(item));
  box->setCurrentIndex(current);
  return box;
}

}  // namespace

TInput3PForm::TInput3PForm(TProgram& program, bool single_voucher, int single_voucher_no, QWidget* owner)
    : QDialog(owner), model_(program) {
  setObjectName("Input3PForm");
  setWindowTitle(PrintDialogText("印刷する伝票番号の範囲"));
  // Both single-voucher fields must be set before FormShow, which chooses the order and the number
  // range from them.
  model_.SingleVoucherMode = single_voucher;
  model_.SingleVoucherNo = Cp932String(single_voucher ? std::to_string(single_voucher_no) : std::string());
  model_.FormShow();
  auto* form = new QFormLayout(this);
  auto* departments = Departments(this, model_.DepartmentItems(), model_.DepartmentIndex());
  form->addRow(PrintDialogText("会計部門の選択"), departments);
  account_name_ = Choice(this, "RadioGroup5", {"合計", "部門名"}, model_.AccountName);
  form->addRow(PrintDialogText("会計名"), account_name_);
  // The form layout creates this label itself. It has to be shown and hidden along with the box,
  // or the caption would stay behind alone.
  QWidget* account_label = form->labelForField(account_name_);
  account_name_->setVisible(model_.AccountNameVisible());
  account_label->setVisible(model_.AccountNameVisible());
  order_ = Choice(this, "RadioGroup2", {"日付順", "伝票番号順"}, model_.Options.Order);
  form->addRow(PrintDialogText("整列順"), order_);
  form->addRow(PrintDialogText("期間範囲 自"), DateRow(this, &dates_[0], model_.From, "From"));
  // The second date starts at element 3, so `dates_` holds year, month and day of the start and
  // then of the end.
  form->addRow(PrintDialogText("至"), DateRow(this, &dates_[3], model_.To, "To"));
  auto* from_no = new QLineEdit(PrintDialogText(model_.Options.FromNo), this);
  from_no->setObjectName("REdit1");
  auto* to_no = new QLineEdit(PrintDialogText(model_.Options.ToNo), this);
  to_no->setObjectName("REdit2");
  auto* numbers = new QHBoxLayout();
  numbers->addWidget(from_no);
  numbers->addWidget(to_no);
  form->addRow(PrintDialogText("伝票番号範囲"), numbers);
  layout_ = Choice(this, "RadioGroup1",
                   {"１伝票印刷／ページ（　７行フォーム）", "２伝票印刷／ページ（　７行フォーム）",
                    "１伝票印刷／ページ（　20行フォーム）", "A5用紙への印刷", "B5用紙への印刷",
                    "１仕訳印刷（３分割フォーム）", "仕訳伝票（入金・出金・振替別）"},
                   model_.Options.Layout);
  form->addRow(PrintDialogText("選　　　　択"), layout_);
  kinds_ = Choice(this, "RadioGroup4", {"なし", "あり"}, model_.Options.KindDisplay);
  form->addRow(PrintDialogText("入出金振替別表示"), kinds_);
  auto* font = new QLineEdit(PrintDialogText(model_.Options.FontSize), this);
  font->setObjectName("Edit1");
  form->addRow(PrintDialogText("摘要名のフォントサイズ（空白だと既定値8）"), font);
  auto* run = new QPushButton(PrintDialogText("実　　行"), this);
  run->setObjectName("Button1");
  run->setDefault(true);
  auto* close = new QPushButton(PrintDialogText("閉じる"), this);
  close->setObjectName("BitBtn1");
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(run);
  buttons->addWidget(close);
  form->addRow(buttons);

  connect(departments, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this, departments, account_label](int index) {
            model_.ComboBox1Change(index);
            // The model may refuse a department, such as a subtotal, and keep its old index. The
            // box has already moved by then, so it is set back to what the model holds.
            if (departments->currentIndex() != model_.DepartmentIndex()) {
              // Without the blocker, setting the box back would emit the signal again and run
              // ComboBox1Change a second time.
              const QSignalBlocker block(departments);
              departments->setCurrentIndex(model_.DepartmentIndex());
            }
            account_name_->setVisible(model_.AccountNameVisible());
            account_label->setVisible(model_.AccountNameVisible());
          });
  // The three text fields are local to the constructor and TakeControls cannot reach them, so each
  // keystroke is copied into the options.
  connect(from_no, &QLineEdit::textChanged, this,
          [this](const QString& text) { model_.Options.FromNo = Cp932String::FromUtf8(text.toStdString()); });
  connect(to_no, &QLineEdit::textChanged, this,
          [this](const QString& text) { model_.Options.ToNo = Cp932String::FromUtf8(text.toStdString()); });
  connect(font, &QLineEdit::textChanged, this,
          [this](const QString& text) { model_.Options.FontSize = Cp932String::FromUtf8(text.toStdString()); });
  // The program is captured by reference and must outlive the dialog.
  model_.OnPreview = [this, &program](const TVoucherPreview& preview) { PreviewVoucherPrint(preview, program, this); };
  connect(run, &QPushButton::clicked, this, [this] {
    // The model still holds the old dates, layout and order until this call, so it must come
    // before the run. The dialog stays open whether the run succeeds or not.
    TakeControls();
    model_.Button1Click();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Leaves out the department and the text fields, which the model already has from their change
// signals. Layout and order go through the model's click handlers instead of being assigned
// directly.
void TInput3PForm::TakeControls() {
  model_.From = {dates_[0]->value(), dates_[1]->value(), dates_[2]->value()};
  model_.To = {dates_[3]->value(), dates_[4]->value(), dates_[5]->value()};
  model_.RadioGroup1Click(layout_->currentIndex());
  model_.RadioGroup2Click(order_->currentIndex());
  model_.Options.KindDisplay = kinds_->currentIndex();
  model_.AccountName = account_name_->currentIndex();
}

// The child widgets are still alive here, since the QWidget base deletes them only after this body
// and the members are done. An exception leaving a destructor would end the program, so failures
// to store are swallowed.
TInput3PForm::~TInput3PForm() {
  try {
    TakeControls();
    model_.FormClose();
  } catch (...) {
    // Closing on the way out: nothing left to report to.
  }
}

// Follows the same order as the voucher dialog: FormShow, widgets, signals. Here the model itself
// is passed to the preview, so the preview can read its days and total.
Tinput3PForm2::Tinput3PForm2(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("input3PForm2");
  setWindowTitle(PrintDialogText("仕訳日記帳の集計期間"));
  model_.FormShow();
  auto* form = new QFormLayout(this);
  auto* departments = Departments(this, model_.DepartmentItems(), model_.DepartmentIndex());
  form->addRow(PrintDialogText("会計部門の選択"), departments);
  form->addRow(PrintDialogText("自"), DateRow(this, &dates_[0], model_.From, "From"));
  form->addRow(PrintDialogText("至"), DateRow(this, &dates_[3], model_.To, "To"));
  page_break_ = Choice(this, "RadioGroup1", {"日次改ページ", "連続印刷"}, model_.PageBreak);
  form->addRow(PrintDialogText("改ページの選択"), page_break_);
  auto* run = new QPushButton(PrintDialogText("実　　行"), this);
  run->setObjectName("Button1");
  auto* close = new QPushButton(PrintDialogText("閉じる"), this);
  close->setObjectName("BitBtn1");
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(run);
  buttons->addWidget(close);
  form->addRow(buttons);
  connect(departments, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, departments](int index) {
    model_.ComboBox1Change(index);
    if (departments->currentIndex() != model_.DepartmentIndex()) {
      const QSignalBlocker block(departments);
      departments->setCurrentIndex(model_.DepartmentIndex());
    }
  });
  // Elements 2 and 5 are the two day boxes. Changing a day checks the dates at once, while a year
  // or month change waits: going from 31 January to February gives no message until a day changes
  // or the run starts.
  for (int day : {2, 5})
    connect(dates_[day], qOverload<int>(&QSpinBox::valueChanged), this, [this] {
      // check_Date looks at the model's dates, so the boxes have to be copied first.
      TakeControls();
      model_.check_Date();
    });
  model_.OnPreview = [this, &program] { PreviewJournalBook(model_, program, this); };
  connect(run, &QPushButton::clicked, this, [this] {
    TakeControls();
    model_.Button1Click();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void Tinput3PForm2::TakeControls() {
  model_.From = {dates_[0]->value(), dates_[1]->value(), dates_[2]->value()};
  model_.To = {dates_[3]->value(), dates_[4]->value(), dates_[5]->value()};
  model_.PageBreak = page_break_->currentIndex();
}

Tinput3PForm2::~Tinput3PForm2() {
  try {
    // Must precede FormClose, or the values stored would be those of the last run or day change.
    TakeControls();
    model_.FormClose();
  } catch (...) {
    // Closing on the way out: nothing left to report to.
  }
}

}  // namespace app
