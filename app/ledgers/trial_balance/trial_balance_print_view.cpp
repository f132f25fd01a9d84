/*
 * Builds the dialog in which the user chooses what the trial balance prints and starts one of four
 * prints. The constructor lets the model load its options first and then makes controls on those
 * same option fields, so a radio choice is in the model as soon as it is clicked. ShowButtons
 * takes visibility from the model after the choices that affect it, and Print hands the model with
 * the pressed button to the preview. Closing by any route ends in done, which closes the model
 * once. Print and done catch exceptions themselves, so none passes through Qt's event handling.
 */
#include "app/ledgers/trial_balance/trial_balance_print_view.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ledgers/ledger_print_choice_view.h"
#include "app/ledgers/trial_balance/trial_balance_print.h"
#include "app/masters/budget/statement_options_view.h"
#include "platform/data/abort.h"

namespace app {

namespace {

// The caller makes the box under another parent; adding it to this layout moves it to the row
// widget, which then owns it. The stretch keeps the three parts together at the left.
QWidget* TrialBalanceLabelledBox(QWidget* parent, const char* label, QLineEdit* box, const char* after) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(QString::fromUtf8(label), row));
  layout->addWidget(box);
  layout->addWidget(new QLabel(QString::fromUtf8(after), row));
  layout->addStretch();
  return row;
}

}  // namespace

Tshisanhyou1PForm::Tshisanhyou1PForm(TProgram& program, int statement, QWidget* owner)
    : QDialog(owner), model_(program, statement) {
  setObjectName("Tshisanhyou1PForm");
  setWindowTitle(QString::fromUtf8(kTrialBalancePrintCaption));
  resize(760, 380);
  // Must come before the controls are made: it brings in the stored options, and the controls take
  // their starting values from them.
  model_.FormShow();
  // A reference, not a copy, so that what the groups write reaches the model.
  TTrialBalancePrintOptions& o = model_.Options();

  auto* grid = new QGridLayout(this);
  // The group has already written the new index when the callback runs. The model hears of it
  // before ShowButtons, which could otherwise still show the former statement's buttons.
  grid->addWidget(StatementOptionGroup(this, "RadioGroup3", "", {"貸借対照表", "消費収支計算書", "資金収支計算書"},
                                       o.Statement, [this] { model_.RadioGroup3Click(model_.Options().Statement); ShowButtons(); }),
                  0, 0, 1, 2);
  // No model call is needed here, but the visibility of 大科目の印刷 depends on this choice: it appears
  // only with しない, index 1.
  grid->addWidget(StatementOptionGroup(this, "RadioGroup1", "０円科目の印刷", {"する", "しない"}, o.ZeroAccounts,
                                       [this] { ShowButtons(); }),
                  1, 0);
  large_accounts_ = StatementOptionGroup(this, "RadioGroup1B", "大科目の印刷", {"する", "しない"}, o.LargeAccounts, {});
  grid->addWidget(large_accounts_, 1, 1);
  // The position of a caption is the value stored in the option, 0 for すべて印刷 up to 3 for 大科目以上, so
  // changing the order would change what stored options mean.
  grid->addWidget(StatementOptionGroup(this, "RadioGroup2", "小科目の印刷",
                                       {"すべて印刷", "小科目を除く", "準大科目以上", "大科目以上"}, o.SmallAccounts, {}),
                  2, 0, 1, 2);
  grid->addWidget(StatementOptionGroup(this, "RadioGroup4", "0の印刷", {"０にする", "空白にする"}, o.ZeroAmounts, {}),
                  3, 0);
  grid->addWidget(StatementOptionGroup(this, "RadioGroup5", "改ページ", {"す　る", "しない"}, o.PageBreak, {}), 3, 1);
  grid->addWidget(StatementOptionGroup(this, "RadioGroup8", "大科目の網掛け", {"する", "しない"}, o.Shading, {}), 4, 0);
  auto* sizes = new QWidget(this);
  auto* sizes_layout = new QVBoxLayout(sizes);
  sizes_layout->setContentsMargins(0, 0, 0, 0);
  sizes_layout->addWidget(
      TrialBalanceLabelledBox(sizes, "行間隔", LedgerPrintNumberBox(sizes, "Edit1", o.RowSpacing), "(標準　5mm)"));
  sizes_layout->addWidget(
      TrialBalanceLabelledBox(sizes, "フォントサイズ", LedgerPrintNumberBox(sizes, "Edit2", o.FontSize), "(標準　9)"));
  sizes_layout->addWidget(TrialBalanceLabelledBox(sizes, "左余白", LedgerPrintNumberBox(sizes, "Edit4", o.LeftMargin), "mm"));
  grid->addWidget(sizes, 4, 1);

  auto* buttons = new QWidget(this);
  auto* column = new QGridLayout(buttons);
  // The object names set here are what the tests use to find the buttons, so they have to stay as
  // they are.
  auto button = [buttons](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), buttons);
    b->setObjectName(name);
    b->setMinimumHeight(36);
    return b;
  };
  print_a_ = button("Button1", "印　刷　Ａ");
  print_b1_ = button("Button2", "印　刷　Ｂ1");
  print_b2_ = button("Button2_2", "印　刷　Ｂ2");
  print_c_ = button("Button3", "印　刷　C");
  auto* close = button("BitBtn1", "閉じる");
  sub_label_ = new QLabel(QString::fromUtf8("補助科目での金額集計"), buttons);
  description_label_ = new QLabel(QString::fromUtf8("摘要名での金額集計"), buttons);
  column->addWidget(print_a_, 0, 0);
  column->addWidget(print_b1_, 1, 0);
  column->addWidget(print_b2_, 2, 0);
  // Spans the rows of B1 and B2, because one caption explains both.
  column->addWidget(sub_label_, 1, 1, 2, 1);
  column->addWidget(print_c_, 3, 0);
  column->addWidget(description_label_, 3, 1);
  column->addWidget(close, 4, 0);
  grid->addWidget(buttons, 0, 2, 5, 1);
  connect(print_a_, &QPushButton::clicked, this, [this] { Print(TTrialBalanceButton::A); });
  connect(print_b1_, &QPushButton::clicked, this, [this] { Print(TTrialBalanceButton::B1); });
  connect(print_b2_, &QPushButton::clicked, this, [this] { Print(TTrialBalanceButton::B2); });
  connect(print_c_, &QPushButton::clicked, this, [this] { Print(TTrialBalanceButton::C); });
  // reject goes through done, so this button closes the model in the same way as the Esc key.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Last, since it touches the buttons, labels and group through members that are null until the
  // lines above have set them.
  ShowButtons();
}

void Tshisanhyou1PForm::ShowButtons() {
  const TTrialBalanceButtons& b = model_.Buttons();
  print_a_->setVisible(b.A);
  print_b1_->setVisible(b.B1);
  print_b2_->setVisible(b.B2);
  print_c_->setVisible(b.C);
  sub_label_->setVisible(b.Labels);
  description_label_->setVisible(b.Labels);
  large_accounts_->setVisible(model_.LargeAccountsVisible());
}

// After an error the dialog stays open with its options, so the user can change them and print
// again.
void Tshisanhyou1PForm::Print(TTrialBalanceButton button) {
  try {
    PreviewTrialBalance(model_, button, this);
  } catch (...) {
    platform::HandleApplicationException();
  }
}

void Tshisanhyou1PForm::done(int result) {
  if (!closed_) {
    // Set before FormClose, so a close that fails is not tried again by a second call. The error
    // is reported and the dialog still closes.
    closed_ = true;
    try {
      model_.FormClose();
    } catch (...) {
      platform::HandleApplicationException();
    }
  }
  QDialog::done(result);
}

}  // namespace app
