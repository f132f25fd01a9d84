/*
 * Builds a dialog over a period model that lives longer than the dialog, and registers such
 * dialogs by name. The constructor creates and connects the widgets, activates the model, then
 * copies its state into the widgets with Fill. After that a click on a radio button reaches the
 * model at once, while the date boxes reach it only through TakeBoxes, on a change of day or on
 * the run button. The destructor closes what the constructor activated.
 */
#include "app/shell/period_dialog_view.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/core/handler_guard.h"
#include "app/shell/program_forms.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

QString PeriodText(const char* utf8) { return QString::fromUtf8(utf8); }

QSpinBox* PeriodSpin(QWidget* parent, int minimum, int maximum, bool tinted, bool enabled) {
  auto* box = new QSpinBox(parent);
  // QSpinBox holds any value set later within this range, so TakeBoxes cannot read one outside it.
  box->setRange(minimum, maximum);
  box->setEnabled(enabled);
  if (tinted) box->setStyleSheet("QSpinBox { background: #ffffe0; }");
  return box;
}

// Hands back the button group through `group`; the returned box owns it. An item's position
// becomes its button id, and that id is the index the model receives, so the order of `items`
// matters.
QGroupBox* PeriodRadioGroup(QWidget* parent, const char* title, const std::vector<const char*>& items,
                            QButtonGroup*& group) {
  auto* box = new QGroupBox(PeriodText(title), parent);
  auto* layout = new QVBoxLayout(box);
  group = new QButtonGroup(box);
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* radio = new QRadioButton(PeriodText(items[i]), box);
    group->addButton(radio, static_cast<int>(i));
    layout->addWidget(radio);
  }
  return box;
}

}  // namespace

TPeriodDialog::TPeriodDialog(PeriodDialogModel& model, QWidget* owner) : QDialog(owner), model_(model) {
  setObjectName(model.Name());
  setWindowTitle(platform::ToQString(model.Caption()));
  auto* layout = new QVBoxLayout(this);
  label1_ = new QLabel(this);
  label1_->setObjectName("Label1");
  layout->addWidget(label1_);
  layout->addWidget(new QLabel(PeriodText("集計期間"), this));

  auto* dates = new QGridLayout;
  const bool start_typed = model.StartEditable();
  const bool tinted = model.Kind() != TPeriodDialogKind::Tkikan1B;
  for (int row = 0; row < 2; ++row) {
    dates->addWidget(new QLabel(PeriodText(row == 0 ? "自" : "至"), this), row, 0);
    const bool start = row == 0;
    const bool enabled = !start || start_typed;
    const bool tint = start && tinted;
    // A box's index is row * 3 plus 0 for the year, 1 for the month and 2 for the day, so the
    // end's day is 1 * 3 + 2 = 5. The connections, Fill and TakeBoxes rely on this layout.
    boxes_[row * 3] = PeriodSpin(this, PeriodDialogModel::kYearMin, PeriodDialogModel::kYearMax, tint, enabled);
    boxes_[row * 3 + 1] = PeriodSpin(this, PeriodDialogModel::kMonthMin, PeriodDialogModel::kMonthMax, tint, enabled);
    boxes_[row * 3 + 2] = PeriodSpin(this, PeriodDialogModel::kDayMin, PeriodDialogModel::kDayMax, tint, enabled);
    const char* units[] = {"年", "月", "日"};
    for (int i = 0; i < 3; ++i) {
      // Boxes go to grid columns 1, 3 and 5, and their unit labels to 2, 4 and 6; column 0 holds
      // the row's label.
      dates->addWidget(boxes_[row * 3 + i], row, 1 + i * 2);
      dates->addWidget(new QLabel(PeriodText(units[i]), this), row, 2 + i * 2);
    }
  }
  layout->addLayout(dates);

  std::vector<const char*> adjust_items = {"含める", "整理伝票は除く"};
  // Appended last so that the first two choices keep ids 0 and 1 whether or not the third one, id
  // 2, exists.
  if (model.AdjustChoiceCount() == 3) adjust_items.push_back("整理伝票のみ");
  auto* groups = new QHBoxLayout;
  groups->addWidget(PeriodRadioGroup(this, "整理伝票の扱い", adjust_items, adjust_));
  groups->addWidget(PeriodRadioGroup(this, "未決済伝票の扱い", {"含める", "未決済伝票は除く"}, unsettled_));
  layout->addLayout(groups);

  auto* buttons = new QHBoxLayout;
  button1_ = new QPushButton(PeriodText("実    行"), this);
  button1_->setObjectName("Button1");
  button1_->setDefault(true);
  auto* cancel = new QPushButton(PeriodText("キャンセル"), this);
  cancel->setObjectName("BitBtn2");
  buttons->addStretch();
  buttons->addWidget(button1_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(button1_, &QPushButton::clicked, this, [this] { Run(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  // Only a change of a day box checks the dates.
  for (int day : {2, 5}) {
    connect(boxes_[static_cast<std::size_t>(day)], qOverload<int>(&QSpinBox::valueChanged), this, [this] {
      // setValue in Fill emits valueChanged as well. Without this test, setting the start's day
      // would call TakeBoxes while the end boxes still show old values, and those would overwrite
      // the model's end date.
      if (filling_) return;
      TakeBoxes();
      Guarded([this] { model_.check_Date(); });
    });
  }
  // idClicked comes from clicks and not from setChecked, so Fill can select a button without the
  // filling_ test.
  connect(adjust_, &QButtonGroup::idClicked, this, [this](int id) { model_.SetAdjustIndex(id); });
  connect(unsettled_, &QButtonGroup::idClicked, this, [this](int id) { model_.SetUnsettledIndex(id); });

  // Has to come before Fill, so that the widgets show the state the activation leaves.
  Guarded([this] { model_.FormActivate(); });
  Fill();
}

TPeriodDialog::~TPeriodDialog() {
  Guarded([this] { model_.FormClose(); });
}

void TPeriodDialog::Fill() {
  filling_ = true;
  label1_->setText(platform::ToQString(model_.FiscalStartLabel()));
  const TDateBoxes dates[] = {model_.Start, model_.End};
  for (int row = 0; row < 2; ++row) {
    boxes_[row * 3]->setValue(dates[row].Year);
    boxes_[row * 3 + 1]->setValue(dates[row].Month);
    boxes_[row * 3 + 2]->setValue(dates[row].Day);
  }
  // button() returns null for an id the group does not have, such as 2 in a group of two; the
  // selection then stays as it was.
  if (QAbstractButton* button = adjust_->button(model_.AdjustIndex())) button->setChecked(true);
  if (QAbstractButton* button = unsettled_->button(model_.UnsettledIndex())) button->setChecked(true);
  button1_->setEnabled(model_.ButtonEnabled());
  filling_ = false;
}

void TPeriodDialog::TakeBoxes() {
  model_.Start = {boxes_[0]->value(), boxes_[1]->value(), boxes_[2]->value()};
  model_.End = {boxes_[3]->value(), boxes_[4]->value(), boxes_[5]->value()};
}

void TPeriodDialog::Run() {
  TakeBoxes();
  // Keeps the button from being pressed again while the model runs; Fill then sets it from
  // ButtonEnabled.
  button1_->setEnabled(false);
  // Starts as Failed so that the dialog stays open if the guarded call ends without a result.
  TPeriodRun result = TPeriodRun::Failed;
  Guarded([this, &result] { result = model_.Button1Click(); });
  Fill();
  if (result == TPeriodRun::Ok) accept();
}

void RegisterPeriodDialogs(platform::QtModalScreens& screens, TProgramForms& forms) {
  for (PeriodDialogModel* model : {&forms.kikan, &forms.kikan1B, &forms.kikanD}) {
    // Each showing builds a new dialog over the same model. The lambda keeps only a pointer into
    // `forms`, so `forms` must outlive the registration.
    screens.Register(model->Name(), [model](QWidget* owner) -> std::unique_ptr<QDialog> {
      return std::make_unique<TPeriodDialog>(*model, owner);
    });
  }
  // The reports themselves are built elsewhere; until then a stand-in says
  // so, so that the menu's path can be followed to its end.
  for (const char* report : {"Tmotocyou", "Tshisanhyou1", "Ttukibetu", "Tkessansyo1", "Tmotocyou2"}) {
    if (screens.Has(report)) continue;
    // Capturing the bare pointer is enough because `report` points to a string literal, which
    // lasts as long as the program.
    screens.Register(report, [report](QWidget* owner) -> std::unique_ptr<QDialog> {
      auto dialog = std::make_unique<QDialog>(owner);
      dialog->setObjectName(report);
      dialog->setWindowTitle(QString::fromUtf8(report));
      auto* layout = new QVBoxLayout(dialog.get());
      layout->addWidget(new QLabel(PeriodText("この帳票はまだ用意されていません。"), dialog.get()));
      auto* close = new QDialogButtonBox(QDialogButtonBox::Close, dialog.get());
      // The Close button has the reject role, so pressing it emits rejected, and the dialog closes
      // through reject.
      QObject::connect(close, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
      layout->addWidget(close);
      return dialog;
    });
  }
}

}  // namespace app
