/*
 * Builds the two dialogs over the data-path and register models and passes their clicks on through
 * Guarded, so that an error in a handler reaches the application's handler. The first copies its
 * edit into the model on OK and closes only when the model accepts. The second binds a grid
 * directly to the model's table, so edits go to the rows themselves, and finishes a pending edit
 * before it closes.
 */
#include "app/shell/data_path_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/data_grid_editing_view.h"
#include "app/controls/grid_editing_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/core/handler_guard.h"
#include "engine/components/kura_table.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::CaptionText;

QLabel* PathScreenNamedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

QPushButton* PathScreenNamedButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(CaptionText(caption), parent);
  button->setObjectName(name);
  button->setMinimumHeight(32);
  return button;
}

// CustomizeWindowHint drops the default title-bar buttons and the title hint brings back only the
// bar, so there is no close button.
Qt::WindowFlags PathScreenNoBorderIcons() { return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint; }

}  // namespace

TDataPath::TDataPath(TProgram& program, QWidget* owner) : QDialog(owner, PathScreenNoBorderIcons()), model_(program) {
  setObjectName("DataPath");
  setWindowTitle(CaptionText("データパス名の設定"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PathScreenNamedLabel(this, "Label1", CaptionText("データパス名")));
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  edit1_->setMinimumWidth(480);
  layout->addWidget(edit1_);
  const char* names[] = {"Label3", "Label4", "Label5"};
  // Created empty; ShowModel fills them once the model has been activated.
  for (int i = 0; i < 3; ++i) {
    examples_[i] = PathScreenNamedLabel(this, names[i], QString());
    layout->addWidget(examples_[i]);
  }
  layout->addSpacing(8);
  layout->addWidget(PathScreenNamedLabel(this, "Label2", CaptionText("この中にデータフォルダができます。")));
  program_dir_ = PathScreenNamedLabel(this, "LabelDir", QString());
  // Keeps a folder name containing '<' or '&' from being interpreted as markup.
  program_dir_->setTextFormat(Qt::PlainText);
  layout->addWidget(program_dir_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = PathScreenNamedButton(this, "BitBtn1", "OK");
  ok_->setDefault(true);
  browse_ = PathScreenNamedButton(this, "BitBtn2", "参照");
  QPushButton* stop = PathScreenNamedButton(this, "BitBtn3", "中　　断");
  stop->setVisible(false);
  buttons->addWidget(ok_);
  buttons->addWidget(browse_);
  buttons->addWidget(stop);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] { Guarded([this] { OKClick(); }); });
  connect(browse_, &QPushButton::clicked, this, [this] { Guarded([this] { BrowseClick(); }); });

  // The model loads the stored path and builds the examples here, so this must precede ShowModel,
  // which only copies them into the widgets.
  model_.FormActivate();
  ShowModel();
  edit1_->setFocus();
}

void TDataPath::ShowModel() {
  for (int i = 0; i < 3; ++i) examples_[i]->setText(platform::ToQString(model_.ExampleLabels()[i]));
  program_dir_->setText(QString::fromStdString(model_.ProgramDir()));
  edit1_->setText(platform::ToQString(model_.PathText()));
}

void TDataPath::OKClick() {
  try {
    // Qt text may hold characters CP932 lacks. The conversion then throws before the model is
    // changed, and the dialog stays open with the text still in the edit.
    model_.SetPathText(platform::FromQString(edit1_->text()));
  } catch (const platform::ECp932ConversionError&) {
    platform::MessageDlg(Cp932String::FromUtf8("データパス名に使えない文字があります。"),
                         platform::TMsgDlgType::mtWarning, platform::mbOK);
    return;
  }
  if (model_.OKClick(this)) accept();
}

void TDataPath::BrowseClick() {
  model_.BrowseClick(this);
  // Shows the path as the model holds it, already made relative where possible and ended with '/'.
  edit1_->setText(platform::ToQString(model_.PathText()));
}

TPathRec::TPathRec(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("PathRec");
  setWindowTitle(CaptionText("データパス名の記録"));
  resize(820, 480);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  top->addWidget(PathScreenNamedLabel(this, "Label1", CaptionText("変更前のデータパス名")), 0, 0);
  previous_ = new QLineEdit(this);
  previous_->setObjectName("Edit1");
  previous_->setReadOnly(true);
  // Read once while the dialog is built, so the field keeps showing the earlier folder whatever is
  // selected.
  previous_->setText(QString::fromStdString(model_.PreviousDataPath()));
  top->addWidget(previous_, 0, 1);
  top->addWidget(PathScreenNamedLabel(this, "Label2",
                            CaptionText("設定例）　会計年度：2016年度　データパス名：2016/")),
                 1, 1);
  layout->addLayout(top);

  auto* buttons = new QHBoxLayout;
  select_ = PathScreenNamedButton(this, "BitBtn1", "選　　択");
  QPushButton* cancel = PathScreenNamedButton(this, "BitBtn2", "キャンセル");
  add_ = PathScreenNamedButton(this, "BitBtn3", "追　　加");
  delete_ = PathScreenNamedButton(this, "BitBtn4", "削　　除");
  for (QPushButton* button : {select_, cancel, add_, delete_}) buttons->addWidget(button);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  grid_ = new TLibXGrid(this);
  grid_->setObjectName("LibXGrid1");
  editing_ = EditDataGrid(*grid_);
  layout->addWidget(grid_, 1);

  connect(select_, &QPushButton::clicked, this, [this] {
    Guarded([this] {
      // accept() passes through done(), so a successful selection also commits the grid's edit and
      // closes the register.
      if (model_.SelectClick(this)) accept();
    });
  });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(add_, &QPushButton::clicked, this, [this] { Guarded([this] { model_.AddClick(); }); });
  connect(delete_, &QPushButton::clicked, this, [this] { Guarded([this] { model_.DeleteClick(this); }); });

  // The model prepares its table first; then the source is attached to it and the grid to the
  // source.
  model_.FormActivate();
  source_.SetDataSet(&model_.PathRec());
  grid_->SetDataSource(&source_);
  // Fields are looked up by their CP932 bytes, so the Japanese names are converted from UTF-8 both
  // as field names and as captions.
  grid_->SetColumns({{"No", Cp932String("No"), 32},
                     {Cp932String::FromUtf8("会計年度").bytes(), Cp932String::FromUtf8("会計年度"), 200},
                     {Cp932String::FromUtf8("データパス名").bytes(), Cp932String::FromUtf8("データパス名"), 500}});
}

// The grid is a child widget, deleted by the base class after source_ and model_ are gone, so it
// must let go of the source here.
TPathRec::~TPathRec() { grid_->SetDataSource(nullptr); }

// Both accept() and reject() end here. When the pending edit cannot be committed, the dialog stays
// open and the register is not closed.
void TPathRec::done(int result) {
  // 選　　択 and キャンセル store the text being typed first.
  if (!editing_->Commit()) return;
  // Guarded on its own, apart from the base call that follows and actually closes the dialog.
  Guarded([this] { model_.FormClose(); });
  QDialog::done(result);
}

}  // namespace app
