/*
 * Builds the options dialog in code and keeps it in step with its model. A click goes to the model
 * first, and ShowMode then copies the model's state back into the widgets, so the widgets decide
 * nothing themselves. The request belongs to the caller and is changed through the model.
 */
#include "app/ledgers/fund_ledger/fund_ledger_print_view.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ledgers/ledger_print_choice_view.h"
#include "platform/data/abort.h"
#include "platform/ui/qt_text.h"

namespace app {

Tmotocyou2_P::Tmotocyou2_P(TProgram& program, TFundLedgerPrintRequest& request, QWidget* owner)
    : QDialog(owner), model_(program, request) {
  setObjectName("motocyou2_P");
  setWindowTitle(QString::fromUtf8(kFundLedgerPrintCaption));
  auto* layout = new QVBoxLayout(this);
  TFundLedgerPrintRequest& r = model_.Request();
  layout->addWidget(LedgerPrintChoice(this, "RadioGroup2", "印刷範囲の選択",
                                      {"画面に表示されている科目を印刷する。", "勘定科目を範囲指定して、連続印刷をする。",
                                       "勘定科目をすべて連続印刷する。"},
                                      r.Mode, true, [this](int mode) {
                                        model_.RadioGroup2Click(mode);
                                        // Follows the model call, since visibility is read from
                                        // the mode just stored.
                                        ShowMode();
                                      }));
  // Both range rows live in this one widget, so hiding it hides them together.
  panel1_ = new QWidget(this);
  panel1_->setObjectName("Panel1");
  auto* range = new QVBoxLayout(panel1_);
  auto range_row = [this, range](const char* name, const char* caption, int first_label, bool start) {
    auto* row = new QHBoxLayout();
    auto* button = new QPushButton(QString::fromUtf8(caption), panel1_);
    button->setObjectName(name);
    row->addWidget(button);
    // Indexes count from 0 and object names from 1: first_label 2 fills labels_[2] and labels_[3],
    // named Label3 and Label4.
    for (int k = first_label; k < first_label + 2; ++k) {
      labels_[k] = new QLabel(panel1_);
      labels_[k]->setObjectName(QString("Label%1").arg(k + 1));
      labels_[k]->setMinimumWidth(k == first_label ? 50 : 200);
      row->addWidget(labels_[k]);
    }
    row->addStretch();
    range->addLayout(row);
    // Captures start by value, because the parameters of range_row are gone by the time of a
    // click.
    connect(button, &QPushButton::clicked, this, [this, start] {
      // Qt does not support exceptions leaving a slot, so they are handed to the application's
      // handler here, and the labels are refreshed either way.
      try {
        if (start) model_.Button1Click(this);
        else model_.Button2Click(this);
      } catch (...) {
        platform::HandleApplicationException();
      }
      ShowMode();
    });
  };
  range_row("Button1", "印刷開始科目", 0, true);
  range_row("Button2", "印刷終了科目", 2, false);
  layout->addWidget(panel1_);
  radio_group3_ = AddLedgerPrintOptions(this, layout, "期間範囲内に取引のない科目", r.LinesOption, r.PageNumbers, r.Duplex, r.NoBreak);
  // Comes last because it uses the panel, the four labels and the third group, which are all set
  // by now.
  ShowMode();
}

void Tmotocyou2_P::ShowMode() {
  panel1_->setVisible(model_.Panel1Visible());
  radio_group3_->setVisible(model_.RadioGroup3Visible());
  const TFundLedgerPrintRequest& r = model_.Request();
  const Cp932String* texts[] = {&r.Label1, &r.Label2, &r.Label3, &r.Label4};
  for (int k = 0; k < 4; ++k) labels_[k]->setText(platform::ToQString(*texts[k]));
  // 370 high, or more where the range panel needs it.
  setMinimumHeight(370);
  // Runs after visibility and texts are set, so that the size fits what is now shown.
  adjustSize();
}

}  // namespace app
