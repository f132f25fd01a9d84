/*
 * Builds the two login dialogs in code and ties each to its model. TPW copies the model's text
 * into a masked edit and hands the edited text back on closing. TSetUphoujinmei instead binds its
 * edit to a table field through a data source, and its OK button asks the model whether the dialog
 * may close. Both do their last model step in done(), before QDialog finishes.
 */
#include "app/shell/login_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/r_edit_view.h"
#include "app/core/handler_guard.h"
#include "app/shell/pass_chk_model.h"
#include "engine/components/kura_table.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::CaptionText;

QLabel* LoginNamedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

QPushButton* LoginNamedButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(CaptionText(caption), parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

TPW::TPW(TPWModel& model, QWidget* owner) : QDialog(owner), model_(model) {
  setObjectName("PW");
  setWindowTitle(CaptionText("ユーザーパスワード入力"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LoginNamedLabel(this, "Label1", CaptionText("４桁のパスワード（数値）を入れてください。")));
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  edit1_->setEchoMode(QLineEdit::Password);
  edit1_->setStyleSheet("lineedit-password-character: 42");  // '*'
  edit1_->setMaxLength(TPWModel::kMaxLength);
  edit1_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhPreferNumbers);
  edit1_->setText(platform::ToQString(model_.InitialText()));
  // With the initial text selected, the first key typed replaces it, while Enter alone submits it
  // as it stands.
  edit1_->selectAll();
  layout->addWidget(edit1_);
  hint_ = LoginNamedLabel(this, "Label2", platform::ToQString(model_.Hint()));
  layout->addWidget(hint_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = LoginNamedButton(this, "BitBtn1", "OK");
  ok_->setDefault(true);
  buttons->addWidget(ok_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
  // expandedTo takes the larger of each dimension: a hint of 300x120 becomes 360x120, so only the
  // width has a minimum.
  setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

// QDialog's accept() and reject() both end here, so the text is passed on whichever way the prompt
// closes. It must be set before QDialog::done, which ends exec() and lets the caller go on to the
// model.
void TPW::done(int result) {
  // A character CP932 cannot hold matches no password.
  try {
    model_.SetText(platform::FromQString(edit1_->text()));
  } catch (const platform::ECp932ConversionError&) {
    model_.SetText(Cp932String());
  }
  QDialog::done(result);
}

TSetUphoujinmei::TSetUphoujinmei(TProgram& program, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), model_(program) {
  setObjectName("SetUphoujinmei");
  setWindowTitle(CaptionText("法人名登録"));
  auto* layout = new QVBoxLayout(this);
  QLabel* heading = LoginNamedLabel(this, "Label1", CaptionText("法人名の登録"));
  QFont font = heading->font();
  font.setPointSize(font.pointSize() + 4);
  font.setBold(true);
  heading->setFont(font);
  layout->addWidget(heading);
  auto* examples = new QHBoxLayout;
  examples->addWidget(LoginNamedLabel(this, "Label2", CaptionText("例）")));
  const char* names[] = {"Label3", "Label4", "Label5"};
  const std::array<Cp932String, 3> texts = model_.ExampleLabels();
  for (int i = 0; i < 3; ++i) examples->addWidget(LoginNamedLabel(this, names[i], platform::ToQString(texts[i])));
  examples->addStretch(1);
  layout->addLayout(examples);

  name_edit_ = new TRDBEdit(this);
  name_edit_->setObjectName("DBEdit1");
  name_edit_->ReturnNext = false;
  name_edit_->setMinimumWidth(420);
  name_edit_->SetDataSource(&source_);
  // The field name is passed as CP932 bytes, so the UTF-8 literal is converted first.
  name_edit_->SetDataField(Cp932String::FromUtf8("法人名").bytes());
  layout->addWidget(name_edit_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = LoginNamedButton(this, "BitBtn1", "OK");
  ok_->setDefault(true);
  buttons->addWidget(ok_);
  QPushButton* cancel = LoginNamedButton(this, "BitBtn2", "キャンセル");
  // Hidden and without a click handler, the button takes no room in the layout but can still be
  // found by its object name.
  cancel->setVisible(false);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] {
    Guarded([this] {
      // When OKClick returns false the dialog stays open for another try.
      if (model_.OKClick()) accept();
    });
  });

  // The edit is already bound to source_, so attaching the table here completes the chain from
  // field to edit before FormActivate runs.
  source_.SetDataSet(&model_.Table1());
  model_.FormActivate();
  name_edit_->setFocus();
}

// The edit is a child widget, deleted by the QWidget base destructor after the members source_ and
// model_ are gone. Detaching it here, while source_ still exists, keeps it from holding a pointer
// to a destroyed source.
TSetUphoujinmei::~TSetUphoujinmei() { name_edit_->SetDataSource(nullptr); }

// The empty reject() means Escape never gets here; OK does, through accept(). FormClose runs
// first, while the dialog has not yet finished.
void TSetUphoujinmei::done(int result) {
  Guarded([this] { model_.FormClose(); });
  QDialog::done(result);
}

}  // namespace app
