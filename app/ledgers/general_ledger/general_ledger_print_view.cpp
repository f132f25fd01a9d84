/*
 * Builds the options dialog by hand and keeps it in step with LedgerPrintOptionsModel. A change of
 * range mode or a press of a range button goes to the model first, and ShowMode then reads the
 * model and its request back into the widgets. The remaining options work directly on fields of
 * that request, which belongs to the caller and must outlive the dialog.
 */
#include "app/ledgers/general_ledger/general_ledger_print_view.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ledgers/ledger_print_choice_view.h"
#include "platform/data/abort.h"
#include "platform/ui/qt_text.h"

namespace app {

Tmotocyou_P::Tmotocyou_P(TProgram& program, TLedgerPrintRequest& request, QWidget* owner)
    : QDialog(owner), model_(program, request) {
  setObjectName("motocyou_P");
  setWindowTitle(QString::fromUtf8(kLedgerPrintCaption));
  auto* layout = new QVBoxLayout(this);
  TLedgerPrintRequest& r = model_.Request();
  layout->addWidget(LedgerPrintChoice(this, "RadioGroup2", "印刷範囲の選択",
                                      {"画面に表示されている科目を印刷する。", "範囲指定印刷（勘定科目）",
                                       "範囲指定印刷（補助科目）", "すべて印刷（勘定科目）", "すべて印刷（補助科目）"},
                                      r.Mode, true, [this](int mode) {
                                        model_.RadioGroup2Click(mode);
                                        ShowMode();
                                      }));
  panel1_ = new QWidget(this);
  panel1_->setObjectName("Panel1");
  auto* range = new QVBoxLayout(panel1_);
  // label refers to the member pointer itself, so the two calls fill start_label_ and end_label_
  // for ShowMode. The click handler runs after this constructor has returned and so takes start by
  // value.
  auto range_row = [this, range](const char* name, const char* caption, QLabel*& label, bool start) {
    auto* row = new QHBoxLayout();
    auto* button = new QPushButton(QString::fromUtf8(caption), panel1_);
    button->setObjectName(name);
    label = new QLabel(panel1_);
    label->setMinimumWidth(260);
    row->addWidget(button);
    row->addWidget(label);
    row->addStretch();
    range->addLayout(row);
    connect(button, &QPushButton::clicked, this, [this, start] {
      // An exception must not pass through Qt's event loop, so it ends here; the labels are
      // refreshed after a failure too.
      try {
        if (start) model_.Button1Click(this);
        else model_.Button2Click(this);
      } catch (...) {
        platform::HandleApplicationException();
      }
      ShowMode();
    });
  };
  range_row("Button1", "印刷開始科目", start_label_, true);
  range_row("Button2", "印刷終了科目", end_label_, false);
  layout->addWidget(panel1_);
  radio_group3_ = AddLedgerPrintOptions(this, layout, "範囲期間内に取引のない科目", r.LinesOption, r.PageNumbers, r.Duplex, r.NoBreak);
  // Uses the panel, both labels and radio_group3_, so it comes after they are made.
  ShowMode();
}

void Tmotocyou_P::ShowMode() {
  panel1_->setVisible(model_.Panel1Visible());
  radio_group3_->setVisible(model_.RadioGroup3Visible());
  const TLedgerPrintRequest& r = model_.Request();
  start_label_->setText(platform::ToQString(Cp932String(r.Label1.bytes() + "  " + r.Label2.bytes())));
  end_label_->setText(platform::ToQString(Cp932String(r.Label3.bytes() + "  " + r.Label4.bytes())));
  // The mode's height, but never less than the choices need: a smaller one
  // squeezes the range choice out of sight.
  layout()->activate();
  // With a model height of 300 and the panel shown this asks for 360, but a minimum hint of 380
  // would win.
  setFixedHeight(std::max(model_.Height() + (model_.Panel1Visible() ? 60 : 0), minimumSizeHint().height()));
  adjustSize();
}

}  // namespace app
