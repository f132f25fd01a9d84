/*
 * Builds the dialog in code and drives the label model from it. The constructor ticks the account
 * boxes from the model's defaults; afterwards the widgets hold the state, and Run copies it back
 * into the model before each run. The positions in boxes_ and the order of the sheet list are the
 * link between the two, so the constructor and Run must be changed together.
 */
#include "app/controls/index_labels_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/controls/index_labels_print.h"
#include "platform/data/abort.h"
#include "platform/ui/qt_text.h"

namespace app {

TIndex::TIndex(int chart_choice, QWidget* owner) : QDialog(owner) {
  setObjectName("Index");
  setWindowTitle("Index");
  model_.ChartChoice = chart_choice;
  // Has to come before `ticked` is filled below, which reads these two members.
  if (chart_choice == 1) model_.AssetAccounts = model_.LiabilityAccounts = false;
  auto* layout = new QVBoxLayout(this);

  const char* captions[8] = {"大科目(FlgA=3)", "中科目(FlgA=2)", "小科目の計科目(FlgA=1)", "入力科目(FlgA=0)",
                             "資産科目",       "負債科目",       "収入科目",               "支出科目"};
  const bool ticked[8] = {model_.LargeAccounts, model_.MiddleAccounts, model_.SubtotalAccounts,
                          model_.InputAccounts, model_.AssetAccounts,  model_.LiabilityAccounts,
                          model_.ReceiptAccounts, model_.PaymentAccounts};
  auto* levels = new QGroupBox(platform::CaptionText("科目の階層"), this);
  auto* classes = new QGroupBox(platform::CaptionText("科目の区分"), this);
  auto* level_layout = new QVBoxLayout(levels);
  auto* class_layout = new QVBoxLayout(classes);
  // The first four boxes go to the levels group and the rest to the classes. Object names count
  // from 1, so boxes_[4] is "CheckBox5".
  for (int i = 0; i < 8; ++i) {
    boxes_[i] = new QCheckBox(platform::CaptionText(captions[i]), this);
    boxes_[i]->setObjectName(QString("CheckBox%1").arg(i + 1));
    boxes_[i]->setChecked(ticked[i]);
    (i < 4 ? level_layout : class_layout)->addWidget(boxes_[i]);
  }
  // Hidden boxes are still read by Run; they count as unticked because the model's members were
  // cleared above.
  if (chart_choice == 1) boxes_[4]->setVisible(false), boxes_[5]->setVisible(false);
  auto* groups = new QHBoxLayout;
  groups->addWidget(levels);
  groups->addWidget(classes);
  layout->addLayout(groups);

  auto* options = new QGridLayout;
  used_only_ = new QRadioButton(platform::CaptionText("使用科目のみ"), this);
  used_only_->setObjectName("RadioButton1");
  used_only_->setChecked(true);
  // Radio buttons of one parent exclude each other in Qt, so Run needs to ask used_only_ alone.
  all_accounts_ = new QRadioButton(platform::CaptionText("全ての科目"), this);
  all_accounts_->setObjectName("RadioButton2");
  options->addWidget(used_only_, 0, 0);
  options->addWidget(all_accounts_, 0, 1);
  options->addWidget(new QLabel(platform::CaptionText("フォント数"), this), 1, 0);
  edit1_ = new QLineEdit("8", this);
  edit1_->setObjectName("Edit1");
  options->addWidget(edit1_, 1, 1);
  options->addWidget(new QLabel(platform::CaptionText("用紙規格"), this), 2, 0);
  sheet_ = new QComboBox(this);
  sheet_->setObjectName("ComboBox1");
  // Run goes by position: index 1 is the LBP sheet, so a new entry must not be put before it.
  sheet_->addItem("KPC-T691B-R");
  sheet_->addItem(platform::CaptionText("LBP-T691B-R(販売完了品)"));
  options->addWidget(sheet_, 2, 1);
  layout->addLayout(options);
  layout->addWidget(new QLabel(platform::CaptionText("コクヨ　タックインデックス（大）A4　４２面　に対応しています。"), this));

  auto* buttons = new QHBoxLayout;
  run_ = new QPushButton(platform::CaptionText("実　　行"), this);
  run_->setObjectName("Button2");
  auto* close = new QPushButton(platform::CaptionText("閉じる"), this);
  close->setObjectName("Button1");
  buttons->addStretch();
  buttons->addWidget(run_);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(run_, &QPushButton::clicked, this, [this] {
    // The preview lives on the stack for the length of the run, with this dialog as the owner of
    // the preview screen.
    TIndexLabelPreview preview(this);
    try {
      Run(preview);
    } catch (...) {
      platform::HandleApplicationException();
    }
  });
}

// Overwrites the model's boxes, font text and sheet with the widgets' state, so values set through
// Model() beforehand are lost; ChartChoice alone keeps what the constructor gave it. The answer is
// that of Button2Click: true when labels were printed.
bool TIndex::Run(TIndexLabelPrinter& printer) {
  model_.LargeAccounts = boxes_[0]->isChecked();
  model_.MiddleAccounts = boxes_[1]->isChecked();
  model_.SubtotalAccounts = boxes_[2]->isChecked();
  model_.InputAccounts = boxes_[3]->isChecked();
  model_.AssetAccounts = boxes_[4]->isChecked();
  model_.LiabilityAccounts = boxes_[5]->isChecked();
  model_.ReceiptAccounts = boxes_[6]->isChecked();
  model_.PaymentAccounts = boxes_[7]->isChecked();
  model_.UsedAccountsOnly = used_only_->isChecked();
  model_.FontCount = platform::FromQString(edit1_->text());
  // Every index other than 1, also -1 for no selection, means the KPC sheet.
  model_.Sheet = sheet_->currentIndex() == 1 ? TIndexSheet::LbpT691bR : TIndexSheet::KpcT691bR;
  return model_.Button2Click(printer);
}

}  // namespace app
