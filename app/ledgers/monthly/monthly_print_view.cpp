/*
 * Builds the dialog that edits the monthly print options held in MonthlyPrintModel. The
 * constructor loads the stored options and hands each field to the control that edits it. Nothing
 * here copies control values back, so printing and saving work on whatever the options hold at
 * that moment. Printing leaves the dialog open for another run, and closing it writes the options
 * to the settings store.
 */
#include "app/ledgers/monthly/monthly_print_view.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ledgers/ledger_print_choice_view.h"
#include "app/ledgers/monthly/monthly_print.h"
#include "app/masters/budget/statement_options_view.h"
#include "app/core/handler_guard.h"

namespace app {

namespace {

// Stacks the two texts to the left of the box. Adding the box to the row's layout makes the row
// its parent, so it is deleted with the row whatever parent it was created with.
QWidget* MonthlyLabelledBox(QWidget* parent, const char* label, QLineEdit* box, const char* after) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* labels = new QVBoxLayout;
  labels->addWidget(new QLabel(QString::fromUtf8(label), row));
  labels->addWidget(new QLabel(QString::fromUtf8(after), row));
  layout->addLayout(labels);
  layout->addWidget(box);
  layout->addStretch();
  return row;
}

}  // namespace

TtukibetuPForm::TtukibetuPForm(TProgram& program, const TMonthlyPrintRequest& request, QWidget* owner)
    : QDialog(owner), model_(program, request) {
  setObjectName("TtukibetuPForm");
  setWindowTitle(QString::fromUtf8("月別集計の印刷"));
  resize(700, 300);
  // Must run before the controls are built, since they start from these values; a stored row
  // spacing of 12, for example, is already back to 5 here.
  model_.FormShow();
  TMonthlyPrintOptions& o = model_.Options();

  auto* grid = new QGridLayout(this);
  grid->addWidget(StatementOptionGroup(this, "RadioGroup3", "", {"Ｂ／Ｓ科目", "Ｐ／Ｌ科目", "Ｃ／Ｆ科目"}, o.Statement, {}),
                  0, 0, 1, 2);
  // The callback uses large_zero_, which the next statement creates, so it must not run while this
  // group is being built.
  grid->addWidget(StatementOptionGroup(this, "RadioGroup1", "０円の科目", {"印刷する", "印刷しない"}, o.ZeroAccounts,
                                       [this] { large_zero_->setVisible(model_.LargeZeroVisible()); }),
                  1, 0);
  large_zero_ = StatementOptionGroup(this, "RadioGroup1B", "大科目の０円", {"印刷する", "印刷しない"}, o.LargeZero, {});
  grid->addWidget(large_zero_, 1, 1);
  grid->addWidget(StatementOptionGroup(this, "RadioGroup2", "表示科目の範囲",
                                       {"すべて印刷", "小科目を除く", "準大科目以上", "大科目のみ"}, o.Range, {}),
                  2, 0, 1, 2);
  grid->addWidget(StatementOptionGroup(this, "RadioGroup8", "大科目の網掛け", {"する", "しない"}, o.Shading, {}), 3, 0);
  auto* sizes = new QWidget(this);
  auto* sizes_layout = new QHBoxLayout(sizes);
  sizes_layout->setContentsMargins(0, 0, 0, 0);
  sizes_layout->addWidget(MonthlyLabelledBox(sizes, "行間隔", LedgerPrintNumberBox(sizes, "Edit1", o.RowSpacing), "(標準　5mm)"));
  sizes_layout->addWidget(
      MonthlyLabelledBox(sizes, "フォントサイズ", LedgerPrintNumberBox(sizes, "Edit2", o.FontSize), "(標準　8)"));
  sizes_layout->addWidget(MonthlyLabelledBox(sizes, "上余白", LedgerPrintNumberBox(sizes, "Edit4", o.TopMargin), "mm"));
  grid->addWidget(sizes, 3, 1);

  auto* buttons = new QVBoxLayout;
  auto* print = new QPushButton(QString::fromUtf8("印　刷　Ａ"), this);
  print->setObjectName("Button1");
  print->setMinimumHeight(36);
  auto* close = new QPushButton(QString::fromUtf8("閉じる"), this);
  close->setObjectName("BitBtn1");
  close->setMinimumHeight(36);
  buttons->addWidget(print);
  buttons->addStretch();
  buttons->addWidget(close);
  grid->addLayout(buttons, 0, 2, 4, 1);
  connect(print, &QPushButton::clicked, this, [this] { Print(); });
  // reject ends in done, so closing by this button also saves the options; there is no way here to
  // discard changes.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // The callback covers later changes only; a stored choice that prints zero accounts has to hide
  // the group from the start.
  large_zero_->setVisible(model_.LargeZeroVisible());
}

void TtukibetuPForm::Print() {
  Guarded([&] { PreviewMonthlyPrint(model_, this); });
}

// closed_ is set before the save, so a second call neither stores the options again nor retries a
// save that failed.
void TtukibetuPForm::done(int result) {
  if (!closed_) {
    closed_ = true;
    Guarded([&] { model_.FormClose(); });
  }
  QDialog::done(result);
}

}  // namespace app
