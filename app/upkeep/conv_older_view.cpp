/*
 * Builds two dialogs that convert data of older editions, and registers these and the other upkeep
 * screens by name. Both dialogs work in the same cycle: the typed paths are converted to CP932 and
 * put into the model, a model action runs under Guarded, and the model's paths are written back to
 * the edits. Text that can't be converted never reaches the model and stops a run before it
 * starts. The helpers at the top give both dialogs the same title, warning panel and button row.
 */
#include "app/upkeep/conv_older_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/handler_guard.h"
#include "app/upkeep/x_to_y_view.h"
#include "app/upkeep/backup_view.h"
#include "app/upkeep/new_fiscal_year_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::CaptionText;

QLabel* ConvLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(CaptionText(text), parent);
  label->setObjectName(name);
  return label;
}

QPushButton* ConvButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(CaptionText(caption), parent);
  button->setObjectName(name);
  button->setMinimumHeight(32);
  return button;
}

// Takes the name "Label1", so the labels the dialogs add themselves start at "Label2".
QLabel* ConvTitle(QWidget* parent, const char* text) {
  QLabel* title = ConvLabel(parent, "Label1", text);
  QFont font = title->font();
  font.setPointSize(16);
  font.setBold(true);
  title->setFont(font);
  return title;
}

// The yellow warning and the advice of what to do afterwards.
QFrame* ConvWarning(QWidget* parent, const char* from_line, std::initializer_list<const char*> advice) {
  auto* panel = new QFrame(parent);
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::StyledPanel);
  // A plain child frame doesn't paint its own background; without this the yellow set below
  // wouldn't show.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::yellow);
  // The labels inherit the panel's palette, so fixed black keeps them readable on yellow when the
  // desktop theme uses light text.
  palette.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(palette);
  auto* layout = new QVBoxLayout(panel);
  // The caller's line stands in the middle of a sentence: it must end so that the fixed line after
  // it, which names the result of the conversion, completes it.
  for (const char* line : {"この処理は絶対に、不用意には実行しないでください。", from_line, "Ｘ９データに変換されます。",
                           "実行する場合は、必ず新しいデータパス名にしてから", "実行してください。"})
    layout->addWidget(ConvLabel(panel, "", line));
  layout->addSpacing(8);
  for (const char* line : advice) layout->addWidget(ConvLabel(panel, "", line));
  return panel;
}

QLineEdit* ConvEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMinimumWidth(420);
  return edit;
}

// A typed text CP932 cannot hold is told and kept out of the model.
bool TakeField(QLineEdit* edit, Cp932String& text) {
  try {
    // Assigned only after the conversion succeeded; on failure the caller's string keeps what it
    // held.
    text = platform::FromQString(edit->text());
    return true;
  } catch (const platform::ECp932ConversionError&) {
    platform::ShowMessage(Cp932String::FromUtf8("フォルダ名に使えない文字があります。"));
    return false;
  }
}

// Hands back the run button through the reference and leaves its click to the dialog, while Cancel
// is wired here. The returned layout has no parent yet, so the caller must add it to its own
// layout, which then owns it; the buttons belong to the dialog from the start.
QHBoxLayout* ConvRunButtons(QDialog* dialog, QPushButton*& run) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  run = ConvButton(dialog, "BitBtn1", "実　　行");
  QPushButton* cancel = ConvButton(dialog, "BitBtn4", "キャンセル");
  buttons->addWidget(run);
  buttons->addWidget(cancel);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

TConvVtoX::TConvVtoX(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("ConvVtoX");
  setWindowTitle(CaptionText("V9からX9への変換"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ConvTitle(this, "V9版データをX9版データに変換します"));
  layout->addWidget(ConvLabel(this, "Label2", "V9のデータがある場所を指定してください。"));
  layout->addWidget(ConvLabel(this, "Label3", TConvVtoXModel::ExampleText()));
  auto* field = new QHBoxLayout;
  edit1_ = ConvEdit(this, "Edit1");
  // The model is built in the initializer list, so its starting path is already available here.
  edit1_->setText(platform::ToQString(model_.Edit1()));
  QPushButton* browse = ConvButton(this, "BitBtn2", "参照");
  field->addWidget(edit1_, 1);
  field->addWidget(browse);
  layout->addLayout(field);
  layout->addWidget(ConvWarning(this, "実行すると、現在のデータは消えて、V9データから",
                                {"この処理が終わったら", "部門登録で、部門コード１へ会計も名称（学校名）を登録して",
                                 "　⇒　実行ボタン　⇒　勘定科目の設定", "の順に進んでください。",
                                 "また、会計期首の設定を行ってください。"}));
  layout->addLayout(ConvRunButtons(this, run_));
  connect(browse, &QPushButton::clicked, this, [this] {
    Guarded([this] {
      Cp932String text;
      // Unlike the run button, browsing goes on when the typed text can't be converted: the model
      // keeps its earlier path, and the field is then reset to whatever the model holds.
      if (TakeField(edit1_, text)) model_.SetEdit1(text);
      model_.BitBtn2Click(this);
      // Inside the guarded block, so an exception from the browse leaves the field as the user
      // typed it.
      edit1_->setText(platform::ToQString(model_.Edit1()));
    });
  });
  connect(run_, &QPushButton::clicked, this, [this] {
    Cp932String text;
    if (!TakeField(edit1_, text)) return;
    // BitBtn1Click takes no argument and works from the model, so the path has to be stored first.
    model_.SetEdit1(text);
    Guarded([this] { model_.BitBtn1Click(); });
    edit1_->setText(platform::ToQString(model_.Edit1()));
    accept();
  });
}

TConvWtoX::TConvWtoX(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("ConvWtoX");
  setWindowTitle(CaptionText("W9からX9への変換"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ConvTitle(this, "Ｗ９版データをＸ９版データに変換します"));
  layout->addWidget(ConvLabel(this, "Label2", "Ｗ９のデータがある場所を指定してください。"));
  layout->addWidget(ConvLabel(this, "Label3", TConvWtoXModel::DataExampleText()));
  auto* data_field = new QHBoxLayout;
  // Starts empty, while the program folder below is filled from the model.
  edit1_ = ConvEdit(this, "Edit1");
  QPushButton* browse1 = ConvButton(this, "BitBtn2", "参照");
  data_field->addWidget(edit1_, 1);
  data_field->addWidget(browse1);
  layout->addLayout(data_field);
  layout->addWidget(ConvLabel(this, "Label9", "「ぽるて会計Ｗ９」のプログラムがある場所"));
  // The pointer needs to live only for this call, because the label makes its own copy of the
  // text; don't keep it in a variable.
  layout->addWidget(ConvLabel(this, "Label10", model_.ProgramExampleText().c_str()));
  auto* program_field = new QHBoxLayout;
  edit2_ = ConvEdit(this, "Edit2");
  edit2_->setText(platform::ToQString(model_.Edit2()));
  QPushButton* browse2 = ConvButton(this, "BitBtn3", "参照");
  program_field->addWidget(edit2_, 1);
  program_field->addWidget(browse2);
  layout->addLayout(program_field);
  layout->addWidget(ConvWarning(this, "実行すると、現在のデータは消えて、Ｗ９データから",
                                {"この処理が終わったら", "部門登録　⇒　実行ボタン　⇒　勘定科目の設定",
                                 "の順に進んでください。", "また、会計期首の設定を行ってください。"}));
  layout->addLayout(ConvRunButtons(this, run_));
  // Both texts are converted before either is stored, so the model never receives one new path
  // beside one old one. The || stops at the first failure, so the user gets one message even when
  // both fields are bad. The lambda is copied into the connections below and captures only this,
  // which keeps it valid after the constructor returns.
  const auto take_fields = [this] {
    Cp932String data, program_folder;
    if (!TakeField(edit1_, data) || !TakeField(edit2_, program_folder)) return false;
    model_.SetEdit1(data);
    model_.SetEdit2(program_folder);
    return true;
  };
  // Writes both fields whichever button was pressed, which is harmless only because take_fields
  // stored both just before.
  const auto show_fields = [this] {
    edit1_->setText(platform::ToQString(model_.Edit1()));
    edit2_->setText(platform::ToQString(model_.Edit2()));
  };
  // Browsing for one folder takes both fields: if only the first were stored, show_fields would
  // replace unsaved typing in the second with the model's old value.
  connect(browse1, &QPushButton::clicked, this, [this, take_fields, show_fields] {
    if (!take_fields()) return;
    Guarded([this] { model_.BitBtn2Click(this); });
    show_fields();
  });
  connect(browse2, &QPushButton::clicked, this, [this, take_fields, show_fields] {
    if (!take_fields()) return;
    Guarded([this] { model_.BitBtn3Click(this); });
    show_fields();
  });
  // The order matters: store the paths, convert, show what the model made of them, and close last.
  connect(run_, &QPushButton::clicked, this, [this, take_fields, show_fields] {
    if (!take_fields()) return;
    Guarded([this] { model_.BitBtn1Click(); });
    show_fields();
    accept();
  });
}

// Single entry point for the upkeep screens. The factories hold a reference to the program, so it
// must outlive the registry; a dialog, and with it a new model, is built only when a screen is
// requested by name.
void RegisterUpkeepScreens(platform::QtModalScreens& screens, TProgram& program) {
  screens.Register("TConvVtoX", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TConvVtoX>(program, owner);
  });
  screens.Register("TConvWtoX", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TConvWtoX>(program, owner);
  });
  // These screens register themselves from their own sources, so a new upkeep screen needs its
  // call added here to become reachable through this function.
  RegisterXtoYScreen(screens, program);
  RegisterNewFiscalYearScreen(screens, program);
  RegisterBackupScreen(screens, program);
}

}  // namespace app
