/*
 * Provides the two dialogs that ask for the tax period, one for the standard and one for the
 * simplified computation, on a shared frame of spin boxes and buttons. The model owns the dates:
 * activation copies them from the model into the boxes, and each handler copies the boxes back
 * before it calls the model. A handler that skipped this copy would work on old dates.
 */
#include "app/statements/tax/tax_period_view.h"

#include <functional>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/core/handler_guard.h"
#include "app/statements/tax/simplified_tax_print.h"
#include "app/statements/tax/tax_label_view.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// "自" or "至" with year, month and day.
QHBoxLayout* TaxSpinRow(QWidget* parent, const char* caption, QSpinBox** spins, int first_number) {
  // Fills three consecutive entries of spins, so the caller passes the start of the array or its
  // fourth element. The object names follow first_number: 4 gives SpinEdit4 to SpinEdit6. The day
  // goes up to 31 in any month, so the boxes can hold a date that does not exist.
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(platform::CaptionText(caption), parent));
  const int ranges[3][2] = {{1990, 2999}, {1, 12}, {1, 31}};
  const char* units[3] = {"年", "月", "日"};
  for (int i = 0; i < 3; ++i) {
    spins[i] = new QSpinBox(parent);
    spins[i]->setObjectName(QString("SpinEdit%1").arg(first_number + i));
    spins[i]->setRange(ranges[i][0], ranges[i][1]);
    spins[i]->setMinimumWidth(i == 0 ? 80 : 56);
    row->addWidget(spins[i]);
    row->addWidget(new QLabel(platform::CaptionText(units[i]), parent));
  }
  row->addStretch();
  return row;
}

QPushButton* TaxButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(platform::CaptionText(caption), parent);
  button->setObjectName(name);
  return button;
}

// The period rows, the label and the buttons shared by both screens.
void TaxPeriodFrame(QDialog* dialog, QVBoxLayout* layout, std::array<QSpinBox*, 6>& spins,
                    const std::function<void()>& label_action, QPushButton*& run) {
  auto* label = new TaxDoubleClickLabel(platform::CaptionText("消費税計算の説明はここをダブルクリック"), dialog,
                                        label_action);
  label->setObjectName("Label1");
  label->setAutoFillBackground(true);
  label->setStyleSheet("background: #80ff80; padding: 4px;");
  layout->addWidget(label);
  layout->addLayout(TaxSpinRow(dialog, "自", spins.data(), 1));
  layout->addLayout(TaxSpinRow(dialog, "至", spins.data() + 3, 4));
  auto* buttons = new QHBoxLayout;
  // The run button is handed back through the reference because each dialog connects its own
  // handler to it. The close button behaves the same in both and is connected here.
  run = TaxButton(dialog, "BitBtn1", "実　行");
  run->setDefault(true);
  QPushButton* close = TaxButton(dialog, "BitBtn2", "閉じる");
  buttons->addStretch();
  buttons->addWidget(run);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
}

}  // namespace

Tsyohizei::Tsyohizei(TProgram& program, TStandardTaxRequest& request, QWidget* owner)
    : QDialog(owner), model_(program, request, this) {
  setObjectName("syohizei");
  setWindowTitle(platform::CaptionText("消費税計算"));
  auto* layout = new QVBoxLayout(this);
  QPushButton* run = nullptr;
  TaxPeriodFrame(this, layout, spins_, [this] { model_.Label1DblClick(); }, run);
  // Only the day boxes report a finished edit to the model. A changed year or month reaches it
  // with the next ReadSpins, at the latest when the run button is clicked.
  connect(spins_[2], &QSpinBox::editingFinished, this, [this] {
    ReadSpins();
    Guarded([this] { model_.SpinEdit3Change(); });
  });
  connect(spins_[5], &QSpinBox::editingFinished, this, [this] {
    ReadSpins();
    Guarded([this] { model_.SpinEdit6Change(); });
  });
  connect(run, &QPushButton::clicked, this, [this] {
    ReadSpins();
    Guarded([this] { model_.BitBtn1Click(); });
    // The screen is active again once the result screen has closed.
    Activate();
  });
  resize(420, model_.Height);
}

void Tsyohizei::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Activate();
}

void Tsyohizei::Activate() {
  Guarded([this] { model_.FormActivate(); });
  // setValue does not emit editingFinished, so filling the boxes does not call the model's change
  // handlers. A value outside a box's range is clamped to it.
  for (int i = 0; i < 6; ++i) spins_[i]->setValue(model_.SpinEdit[i]);
}

void Tsyohizei::ReadSpins() {
  for (int i = 0; i < 6; ++i) model_.SpinEdit[i] = spins_[i]->value();
}

Tsyohizei2::Tsyohizei2(TProgram& program, QWidget* owner) : QDialog(owner), program_(program), model_(program) {
  setObjectName("syohizei2");
  setWindowTitle(platform::CaptionText("消費税計算（簡易計算）"));
  auto* layout = new QVBoxLayout(this);
  QPushButton* run = nullptr;
  TaxPeriodFrame(this, layout, spins_, [this] { model_.Label1DblClick(); }, run);
  auto* group = new QGroupBox(platform::CaptionText("選　択"), this);
  group->setObjectName("RadioGroup3");
  auto* choices = new QHBoxLayout(group);
  reports_[0] = new QRadioButton(platform::CaptionText("消費税集計一覧表"), group);
  reports_[1] = new QRadioButton(platform::CaptionText("消費税取引明細書"), group);
  reports_[0]->setChecked(true);
  for (QRadioButton* r : reports_) choices->addWidget(r);
  // The frame has already placed the label, the two date rows and the buttons at positions 0 to 3,
  // so inserting at 3 puts the choice between the dates and the buttons.
  layout->insertWidget(3, group);
  connect(spins_[2], &QSpinBox::editingFinished, this, [this] {
    ReadSpins();
    Guarded([this] { model_.SpinEdit3Change(); });
  });
  connect(spins_[5], &QSpinBox::editingFinished, this, [this] {
    ReadSpins();
    Guarded([this] { model_.SpinEdit6Change(); });
  });
  // The model calls this during its run with the report to show, so it must be set before the run
  // button can be clicked.
  model_.Print = [this](int report, const Cp932String& title) {
    PreviewSimplifiedTax(model_, program_, report, title, this);
  };
  connect(run, &QPushButton::clicked, this, [this] {
    ReadSpins();
    // The report choice is handed over only here, just before the run; clicking a radio button
    // alone does not tell the model. Unlike in the other dialog, the boxes are not filled again
    // after the run.
    model_.RadioGroup3 = reports_[1]->isChecked() ? 1 : 0;
    Guarded([this] { model_.BitBtn1Click(); });
  });
  resize(model_.Width, model_.Height);
}

void Tsyohizei2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Activate();
}

void Tsyohizei2::Activate() {
  Guarded([this] { model_.FormActivate(); });
  for (int i = 0; i < 6; ++i) spins_[i]->setValue(model_.SpinEdit[i]);
}

void Tsyohizei2::ReadSpins() {
  for (int i = 0; i < 6; ++i) model_.SpinEdit[i] = spins_[i]->value();
}

}  // namespace app
