/*
 * Builds the new-year dialog in code and connects it to its model. The constructor lets the model
 * prepare its proposals, then copies them into the widgets once; nothing flows back until the run
 * button is clicked. Run then hands the typed path and the boundary date to the model, starts the
 * run and closes the dialog with the outcome as its result. The registration function at the end
 * makes the dialog available to the modal screens by name.
 */
#include "app/upkeep/new_fiscal_year_view.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/controls/r_edit_view.h"
#include "app/core/handler_guard.h"
#include "platform/ui/qt_event_action.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::CaptionText;

// The object name is what findChild looks up, so renaming a label breaks the tests that search for
// it. The parent owns the label and deletes it.
QLabel* ShinLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(CaptionText(text), parent);
  label->setObjectName(name);
  return label;
}

QSpinBox* ShinSpin(QWidget* parent, const char* name, int low, int high, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  // The range has to come before the value: a new spin box allows 0 to 99, so setting 2025 first
  // would be cut to 99.
  spin->setRange(low, high);
  spin->setValue(value);
  return spin;
}

QFrame* ShinYellowPanel(QWidget* parent, const char* name) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameShape(QFrame::StyledPanel);
  // Without this a child widget does not paint its own window colour, and the yellow set below
  // would not show.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::yellow);
  palette.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(palette);
  return panel;
}

}  // namespace

TShinnendo::TShinnendo(TProgram& program, QWidget* owner, TFileCopier copy_file)
    : QDialog(owner), model_(program, std::move(copy_file)) {
  setObjectName("Shinnendo");
  // Must run before anything below reads the model, since the caption, both paths and the boundary
  // date are filled in here.
  Guarded([this] { model_.FormShow(); });
  setWindowTitle(QString::fromStdString(model_.Caption()));
  setMinimumWidth(640);
  auto* layout = new QVBoxLayout(this);

  QFrame* header = ShinYellowPanel(this, "Panel1");
  auto* header_layout = new QVBoxLayout(header);
  QLabel* title = ShinLabel(header, "Label1", "新年度更新処理");
  QFont font = title->font();
  font.setPointSize(16);
  font.setBold(true);
  title->setFont(font);
  header_layout->addWidget(title);
  header_layout->addWidget(ShinLabel(header, "Label2", "すべての部門（経理区分）が同時に新年度更新処理されます。"));
  layout->addWidget(header);

  auto* paths = new QGridLayout;
  paths->addWidget(ShinLabel(this, "Label3", "データパス名"), 0, 0);
  paths->addWidget(ShinLabel(this, "Label4", "前年度"), 0, 1);
  QLabel* current = ShinLabel(this, "Label5", "");
  current->setText(platform::ToQString(model_.CurrentPath()));
  current->setFrameShape(QFrame::Panel);
  current->setFrameShadow(QFrame::Sunken);
  paths->addWidget(current, 0, 2);
  paths->addWidget(ShinLabel(this, "Label6", "↓"), 1, 2, Qt::AlignHCenter);
  paths->addWidget(ShinLabel(this, "Label7", "新年度"), 2, 1);
  new_path_ = new TREdit(this);
  new_path_->setObjectName("REdit1");
  new_path_->setText(platform::ToQString(model_.NewPath()));
  paths->addWidget(new_path_, 2, 2);
  paths->addWidget(ShinLabel(this, "Label8", "新年度のデータパス名を入れてください。"), 3, 2);
  paths->setColumnStretch(2, 1);
  layout->addLayout(paths);

  auto* boundary = new QHBoxLayout;
  auto* boundary_caption = new QVBoxLayout;
  boundary_caption->addWidget(ShinLabel(this, "Label9", "会計期末期日"));
  boundary_caption->addWidget(ShinLabel(this, "Label10", "前年度会計と新年度会計の境になる期日"));
  boundary->addLayout(boundary_caption);
  year_ = ShinSpin(this, "SpinEdit1", 1, 2999, model_.Year());
  month_ = ShinSpin(this, "SpinEdit2", 1, 12, model_.Month());
  // The limit is 31 whatever the month, so a date such as 30 February can be entered; the model
  // refuses it when the run is started.
  day_ = ShinSpin(this, "SpinEdit3", 1, 31, model_.Day());
  boundary->addWidget(year_);
  boundary->addWidget(ShinLabel(this, "Label11", "年"));
  boundary->addWidget(month_);
  boundary->addWidget(ShinLabel(this, "Label12", "月"));
  boundary->addWidget(day_);
  boundary->addWidget(ShinLabel(this, "Label13", "日"));
  boundary->addStretch(1);
  layout->addLayout(boundary);

  // One sentence split over three labels. They get empty object names because nothing looks them
  // up.
  for (const char* line : {"会計期末の正しい期日が自動的に出ますが、もし違って", "いる場合はこの処理を中断して、会計期首期日や会計の",
                           "選択をもう一度、確認してください。"})
    layout->addWidget(ShinLabel(this, "", line));

  auto* buttons = new QHBoxLayout;
  QLabel* manual = ShinLabel(this, "Label14", "説明はここをダブルクリック");
  manual->setCursor(Qt::PointingHandCursor);
  platform::OnDoubleClick(manual, [this] { Guarded([this] { model_.ManualLabelDblClick(); }); });
  buttons->addWidget(manual);
  buttons->addStretch(1);
  run_ = new QPushButton(CaptionText("実    行"), this);
  run_->setObjectName("BitBtn1");
  auto* cancel = new QPushButton(CaptionText("キャンセル"), this);
  cancel->setObjectName("BitBtn2");
  for (QPushButton* button : {run_, cancel}) {
    button->setMinimumHeight(32);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the path field
    // would then press one of them. Switched off, the run starts only when its button is pressed.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);

  connect(run_, &QPushButton::clicked, this, [this] { Run(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  new_path_->setFocus();
}

// Moves the input into the model and runs it. The dialog closes as accepted only if BitBtn1Click
// returned true; a refusal, a failure or a cancelled run leaves `made` false and closes it as
// rejected.
void TShinnendo::Run() {
  bool made = false;
  try {
    model_.SetNewPath(platform::FromQString(new_path_->text()));
  } catch (const platform::ECp932ConversionError&) {
    // Reached when the typed text has characters that CP932 cannot represent, such as an emoji.
    // The model has not been started, so the dialog stays open and the path can be corrected.
    platform::ShowMessage(Cp932String::FromUtf8("データパス名に誤りがありますので、訂正してください。"));
    return;
  }
  model_.SetBoundary(year_->value(), month_->value(), day_->value());
  Guarded([this, &made] { made = model_.BitBtn1Click(this); });
  done(made ? QDialog::Accepted : QDialog::Rejected);
}

void RegisterNewFiscalYearScreen(platform::QtModalScreens& screens, TProgram& program) {
  // A new dialog is built at each request, so its proposals come from the program's folders at
  // that moment. The lambda holds `program` by reference, and the copier stays at its default.
  screens.Register("TShinnendo", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TShinnendo>(program, owner);
  });
}

}  // namespace app
