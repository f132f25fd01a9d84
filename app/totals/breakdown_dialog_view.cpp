/*
 * Lays the period dialog out in Qt and passes its input to a model that outlives it. Radio clicks
 * reach the model at once, while the dates are copied over only when a run starts. After
 * activation and after each run Fill shows the model's state again, and the dialog closes as
 * accepted only when the run ended with Ok. The model's FormActivate and FormClose are tied to the
 * dialog's construction and destruction.
 */
#include "app/totals/breakdown_dialog_view.h"

#include <memory>
#include <vector>

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/core/handler_guard.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace breakdown_dialog_view {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QSpinBox* Spin(QWidget* parent, int minimum, int maximum) {
  auto* box = new QSpinBox(parent);
  box->setRange(minimum, maximum);
  return box;
}

// Builds one titled group and hands its button group back through `group`. The group box owns the
// button group, so the pointer is good for as long as the box exists.
QGroupBox* RadioGroup(QWidget* parent, const char* name, const char* title, const std::vector<const char*>& items,
                      QButtonGroup*& group) {
  auto* box = new QGroupBox(Text(title), parent);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  group = new QButtonGroup(box);
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* radio = new QRadioButton(Text(items[i]), box);
    // The id is given explicitly because Qt would otherwise assign negative ids. With the position
    // as id, the first item is 0 and the second is 1, just what the model's setters accept.
    group->addButton(radio, static_cast<int>(i));
    layout->addWidget(radio);
  }
  return box;
}

}  // namespace breakdown_dialog_view

Tkikan3C::Tkikan3C(BreakdownDialogModel& model, QWidget* owner) : QDialog(owner), model_(model) {
  using namespace breakdown_dialog_view;
  setObjectName(kBreakdownDialogScreen);
  setWindowTitle(platform::ToQString(model.Caption()));
  auto* layout = new QVBoxLayout(this);
  label1_ = new QLabel(this);
  label1_->setObjectName("Label1");
  layout->addWidget(label1_);
  layout->addWidget(new QLabel(Text("集計期間"), this));

  auto* dates = new QGridLayout;
  for (int row = 0; row < 2; ++row) {
    dates->addWidget(new QLabel(Text(row == 0 ? "自" : "至"), this), row, 0);
    // The six boxes lie in one array, three to a row: the start fills 0 to 2 and the end 3 to 5,
    // so the end month is 1 * 3 + 1 = 4.
    boxes_[row * 3] = Spin(this, BreakdownDialogModel::kYearMin, BreakdownDialogModel::kYearMax);
    boxes_[row * 3 + 1] = Spin(this, BreakdownDialogModel::kMonthMin, BreakdownDialogModel::kMonthMax);
    boxes_[row * 3 + 2] = Spin(this, BreakdownDialogModel::kDayMin, BreakdownDialogModel::kDayMax);
    const char* units[] = {"年", "月", "日"};
    for (int i = 0; i < 3; ++i) {
      // Column 0 holds the row's label, so the boxes go into columns 1, 3 and 5 and their units
      // into 2, 4 and 6.
      dates->addWidget(boxes_[row * 3 + i], row, 1 + i * 2);
      dates->addWidget(new QLabel(Text(units[i]), this), row, 2 + i * 2);
    }
  }
  layout->addLayout(dates);

  auto* groups = new QHBoxLayout;
  groups->addWidget(RadioGroup(this, "RadioGroup1", "整理伝票の扱い", {"含める", "整理伝票は除く"}, adjust_));
  groups->addWidget(RadioGroup(this, "RadioGroup2", "未決済伝票の扱い", {"含める", "未決済伝票は除く"}, unsettled_));
  groups->addWidget(RadioGroup(this, "RadioGroup3", "FlgH=999の科目の出力", {"する", "しない"}, output_));
  layout->addLayout(groups);

  auto* buttons = new QHBoxLayout;
  button1_ = new QPushButton(Text("実    行"), this);
  button1_->setObjectName("Button1");
  // As the default button it also answers the Enter key.
  button1_->setDefault(true);
  cancel_ = new QPushButton(Text("キャンセル"), this);
  cancel_->setObjectName("BitBtn2");
  buttons->addStretch();
  buttons->addWidget(button1_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  connect(button1_, &QPushButton::clicked, this, [this] { Run(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  // idClicked follows clicks and not setChecked, so Fill can set the radio buttons without calling
  // back into the model.
  connect(adjust_, &QButtonGroup::idClicked, this, [this](int id) { model_.SetAdjustIndex(id); });
  connect(unsettled_, &QButtonGroup::idClicked, this, [this](int id) { model_.SetUnsettledIndex(id); });
  connect(output_, &QButtonGroup::idClicked, this, [this](int id) { model_.SetOutputIndex(id); });

  // Activation comes before Fill, which copies the label, dates and choices that it has loaded.
  Guarded([this] { model_.FormActivate(); });
  Fill();
}

Tkikan3C::~Tkikan3C() {
  // Closes the work header however the dialog ended. The guard is there because an exception
  // leaving a destructor would end the program.
  Guarded([this] { model_.FormClose(); });
}

void Tkikan3C::Fill() {
  label1_->setText(platform::ToQString(model_.FiscalStartLabel()));
  const TBreakdownDate dates[] = {model_.Start, model_.End};
  for (int row = 0; row < 2; ++row) {
    // A spin box clamps to its range, so a model year of 0 would show as 1.
    boxes_[row * 3]->setValue(dates[row].Year);
    boxes_[row * 3 + 1]->setValue(dates[row].Month);
    boxes_[row * 3 + 2]->setValue(dates[row].Day);
  }
  // The groups are exclusive, so checking one button unchecks the other; button() gives null for
  // an unknown id.
  if (QAbstractButton* button = adjust_->button(model_.AdjustIndex())) button->setChecked(true);
  if (QAbstractButton* button = unsettled_->button(model_.UnsettledIndex())) button->setChecked(true);
  if (QAbstractButton* button = output_->button(model_.OutputIndex())) button->setChecked(true);
  // Brings the button back after Run has disabled it, since the model enables its own flag again
  // on success and on failure.
  button1_->setEnabled(model_.ButtonEnabled());
}

// The single place where dates go from the boxes to the model. A cancelled dialog therefore leaves
// the model's dates alone, though its radio choices have already been taken.
void Tkikan3C::TakeBoxes() {
  model_.Start = {boxes_[0]->value(), boxes_[1]->value(), boxes_[2]->value()};
  model_.End = {boxes_[3]->value(), boxes_[4]->value(), boxes_[5]->value()};
}

void Tkikan3C::Run() {
  // Has to come before Button1Click, which checks and uses the model's dates, not the boxes.
  TakeBoxes();
  button1_->setEnabled(false);
  // Starts as Failed, so a run that never returns a result can't close the dialog as accepted.
  TBreakdownRun result = TBreakdownRun::Failed;
  Guarded([this, &result] { result = model_.Button1Click(); });
  Fill();
  // Only a finished run closes with OK, so the statement never opens on
  // half-built tables.
  if (result == TBreakdownRun::Ok) accept();
}

void RegisterBreakdownScreens(platform::QtModalScreens& screens, BreakdownDialogModel& model) {
  // Each showing gets a new dialog over the same model, which is how the choices last from one
  // showing to the next.
  screens.Register(kBreakdownDialogScreen, [&model](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tkikan3C>(model, owner);
  });
}

}  // namespace app
