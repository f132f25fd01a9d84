/*
 * Builds the backup dialog in code and moves values between its widgets and the model. The model's
 * folder, mode and destination are the shared state: typed text enters through TakeFolder, and
 * ShowModel writes the model back into the widgets after a button or mode click. Run goes on only
 * when the folder text could be taken, and a completed run ends in done(), as Cancel does. The
 * model's FormShow has to come before the fields are filled, and its FormClose is called once,
 * from done().
 */
#include "app/upkeep/backup_view.h"

#include <QButtonGroup>
#include <QEvent>
#include <functional>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/core/handler_guard.h"
#include "platform/ui/qt_event_action.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::CaptionText;

// The parent owns the label. The object name is the handle by which a widget can be found from
// outside; the guidance lines pass "" because nothing here addresses them singly.
QLabel* BackupLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(CaptionText(text), parent);
  label->setObjectName(name);
  return label;
}

// Read-only blocks typing but still lets the field take focus, which the focus handler on the
// destination relies on. Only the Base colour of a copied palette changes, so text and selection
// colours stay those of the style.
QLineEdit* BackupYellowField(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, QColor(255, 255, 160));
  edit->setPalette(palette);
  return edit;
}

}  // namespace

TdataBackUpB::TdataBackUpB(TProgram& program, QWidget* owner, TFolderCopier copy_folder)
    : QDialog(owner), model_(program, std::move(copy_folder)) {
  setObjectName("dataBackUpB");
  setWindowTitle(CaptionText("データのバックアップ"));
  setMinimumWidth(640);
  // Runs before any widget exists because Source() and Folder() are read straight into the edits
  // below.
  Guarded([this] { model_.FormShow(); });
  auto* layout = new QVBoxLayout(this);
  QLabel* title = BackupLabel(this, "Panel1", "時系列のバックアップコピー");
  QFont font = title->font();
  font.setPointSize(16);
  font.setBold(true);
  title->setFont(font);
  layout->addWidget(title);

  auto* grid = new QGridLayout;
  grid->addWidget(BackupLabel(this, "Label1", "保存元"), 0, 0);
  grid->addWidget(BackupLabel(this, "Label2", "保存元パス名"), 0, 1);
  auto* source = new QLineEdit(platform::ToQString(model_.Source()), this);
  source->setObjectName("Edit1");
  source->setReadOnly(true);
  grid->addWidget(source, 0, 2);
  grid->addWidget(BackupLabel(this, "Label3", "↓"), 1, 2, Qt::AlignHCenter);
  grid->addWidget(BackupLabel(this, "Label4", "保存先"), 2, 0);
  folder_ = new QLineEdit(platform::ToQString(model_.Folder()), this);
  folder_->setObjectName("Edit2");
  grid->addWidget(folder_, 2, 2);
  auto* browse = new QPushButton(CaptionText("参照"), this);
  browse->setObjectName("BitBtn3");
  // Push buttons inside a QDialog are auto-default, so Enter in the folder field would press one.
  // It is switched off for this button and for both buttons at the bottom.
  browse->setAutoDefault(false);
  grid->addWidget(browse, 2, 3);
  destination_ = BackupYellowField(this, "Edit3");
  grid->addWidget(destination_, 3, 2);
  // The path column takes the spare width when the dialog grows; labels and the browse button keep
  // theirs.
  grid->setColumnStretch(2, 1);
  layout->addLayout(grid);

  auto* modes = new QGroupBox(CaptionText("保存方式"), this);
  modes->setObjectName("RadioGroup1");
  auto* modes_layout = new QHBoxLayout(modes);
  time_series_ = new QRadioButton(CaptionText("時系列保存"), modes);
  overwrite_ = new QRadioButton(CaptionText("上書保存"), modes);
  // The button ids are the mode constants themselves, so the id that idClicked delivers goes to
  // SetSaveMode without a mapping.
  auto* group = new QButtonGroup(this);
  group->addButton(time_series_, kTimeSeriesBackup);
  group->addButton(overwrite_, kOverwriteBackup);
  modes_layout->addWidget(time_series_);
  modes_layout->addWidget(overwrite_);
  modes_layout->addStretch(1);
  layout->addWidget(modes);

  auto* guidance = new QFrame(this);
  guidance->setObjectName("Panel2");
  guidance->setFrameShape(QFrame::StyledPanel);
  auto* guidance_layout = new QVBoxLayout(guidance);
  for (const char* line : {"例）　D:\\会計データBackup", "　Dドライブの「会計データBackup」のフォルダの中にコピーします。",
                           "　保存先にデータフォルダが無い場合は自動的に作成します。", "  【注意】",
                           "　　　[\\]マークは、半角文字です。",
                           "　　　保存メディアは、HD、MO、DVD-RAM、ＵＳＢメモリー等 にしてください。",
                           "　　　CD-RW ,DVD-RWは使用できません。"})
    guidance_layout->addWidget(BackupLabel(guidance, "", line));
  layout->addWidget(guidance);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  run_ = new QPushButton(CaptionText("実　　行"), this);
  run_->setObjectName("BitBtn1");
  auto* cancel = new QPushButton(CaptionText("キャンセル"), this);
  cancel->setObjectName("BitBtn2");
  for (QPushButton* button : {run_, cancel}) {
    button->setMinimumHeight(32);
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  // Needs the folder edit, the destination and both radio buttons, so it can't move above their
  // creation.
  ShowModel();

  // Entering the display shows the time stamp of that moment.
  platform::OnFocusIn(destination_, [this] {
    model_.Recompute();
    destination_->setText(platform::ToQString(model_.Destination()));
  });
  // textEdited fires for typing but not for setText, so ShowModel can fill the field without
  // coming back here. While the text can't be converted, the destination keeps its last value.
  connect(folder_, &QLineEdit::textEdited, this, [this] {
    if (TakeFolder()) destination_->setText(platform::ToQString(model_.Destination()));
  });
  // idClicked comes from user clicks only; the setChecked in ShowModel doesn't raise it, so the
  // refresh can't loop.
  connect(group, &QButtonGroup::idClicked, this, [this](int mode) {
    model_.SetSaveMode(mode);
    ShowModel();
  });
  connect(browse, &QPushButton::clicked, this, [this] {
    Guarded([this] { model_.BrowseClick(this); });
    ShowModel();
  });
  connect(run_, &QPushButton::clicked, this, [this] {
    // Without this stop the run would use the last folder the model accepted instead of the text
    // on the screen.
    if (!TakeFolder()) return;
    // Stays false unless RunClick returns true, so a cancelled or failed run leaves the dialog
    // open for another try.
    bool completed = false;
    Guarded([this, &completed] { completed = model_.RunClick(this); });
    ShowModel();
    if (completed) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TdataBackUpB::TakeFolder() {
  try {
    // The conversion throws before SetFolder is called, so the model keeps its previous folder on
    // failure.
    model_.SetFolder(platform::FromQString(folder_->text()));
    return true;
  } catch (const platform::ECp932ConversionError&) {
    platform::ShowMessage(Cp932String::FromUtf8("フォルダ名に使えない文字があります。"));
    return false;
  }
}

void TdataBackUpB::ShowModel() {
  // setText moves the cursor to the end and clears the undo history, so it is skipped when the
  // text is already the same.
  if (folder_->text() != platform::ToQString(model_.Folder())) folder_->setText(platform::ToQString(model_.Folder()));
  destination_->setText(platform::ToQString(model_.Destination()));
  (model_.SaveMode() == kOverwriteBackup ? overwrite_ : time_series_)->setChecked(true);
}

void TdataBackUpB::done(int result) {
  // Every way of closing stores the settings, Cancel too.
  if (!closed_) {
    // Set before the work, so a second call of done() while FormClose is still running, or after
    // it, doesn't store again.
    closed_ = true;
    // The result is ignored on purpose of closing: with text that can't be converted the user sees
    // the message, the model's last good folder is stored and the dialog still closes.
    TakeFolder();
    Guarded([this] { model_.FormClose(); });
  }
  QDialog::done(result);
}

void RegisterBackupScreen(platform::QtModalScreens& screens, TProgram& program) {
  // The lambda keeps a reference to the program and builds a fresh dialog per call, so no widget
  // state survives from one opening to the next; the copier is left at its empty default.
  screens.Register("TdataBackUpB", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TdataBackUpB>(program, owner);
  });
}

}  // namespace app
