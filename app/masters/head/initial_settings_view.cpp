/*
 * Two modal dialogs are built here by hand, and each one moves values between its widgets and a
 * model it owns. On show the model runs its opening step and Repaint copies its state into the
 * widgets. The settings dialog then leaves the edits in its widgets until done() takes them all at
 * once, while the access rights grid stores each password as it is entered. Both close through
 * done(), where closed_ keeps the model's FormClose from running twice. Exceptions from these
 * model steps go to the application's handler instead of leaving a Qt event handler.
 */
#include "app/masters/head/initial_settings_view.h"

#include <algorithm>

#include <QButtonGroup>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/controls/grid_editing_view.h"
#include "app/program/program.h"
#include "platform/data/abort.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// Button ids are the positions of the captions, counted from 0, and Check and checkedId() exchange
// them with the model as its values. With the three tax captions, a TaxMethod of 2 checks しない, so
// reordering captions changes what a stored number means. The group and the buttons are children
// of the box and go with it.
QButtonGroup* Choices(QGroupBox* box, std::initializer_list<const char*> captions) {
  auto* group = new QButtonGroup(box);
  auto* layout = new QHBoxLayout(box);
  int id = 0;
  for (const char* caption : captions) {
    auto* radio = new QRadioButton(platform::CaptionText(caption), box);
    group->addButton(radio, id++);
    layout->addWidget(radio);
  }
  return group;
}

// An id that no button carries leaves the selection as it was.
void Check(QButtonGroup* group, int id) {
  if (QAbstractButton* button = group->button(id)) button->setChecked(true);
}

// The password column of the access rights shows asterisks.
constexpr int kPasswordColumn = 2;

// Only the painted text is masked, with one asterisk per character; the table item keeps the
// digits, and an empty cell stays empty.
class TMaskedDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call fills option->text from the index, so the masking has to come after it.
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == kPasswordColumn) option->text = QString(option->text.size(), '*');
  }
};

// Pads with zeros to the width: 42 gives 0042 at width 4 and 00042 at width 5, and no value gives
// an empty text. TakeEdits compares against the same form to see whether a field was changed.
QString PasswordText(const std::optional<int>& value, int width) {
  return value ? QString::number(*value).rightJustified(width, '0') : QString();
}

}  // namespace

Thead::Thead(TProgram& program, QWidget* owner) : QDialog(owner), program_(program), model_(program) {
  setObjectName("head");
  setWindowTitle(platform::CaptionText("初期設定１"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* close = new QPushButton(platform::CaptionText("閉じる"), this);
  close->setObjectName("BitBtn1");
  // Without this, Enter in one of the line edits would press the button and close the dialog.
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  top->addStretch();
  top->addWidget(close);
  layout->addLayout(top);

  auto* form = new QFormLayout;
  start_ = new QLineEdit(this);
  start_->setObjectName("DBEdit1");
  start_->setPlaceholderText(platform::CaptionText("例）　1999/04/01"));
  form->addRow(platform::CaptionText("会計期首"), start_);
  const char* kStamps[] = {"職印１", "職印２", "職印３", "職印４", "職印５"};
  for (int i = 0; i < 5; ++i) {
    stamps_[i] = new QLineEdit(this);
    // The names run from DBEdit2 to DBEdit6, since DBEdit1 is the fiscal start; the view test
    // finds and clicks fields by them.
    stamps_[i]->setObjectName(QString("DBEdit%1").arg(i + 2));
    form->addRow(platform::CaptionText(kStamps[i]), stamps_[i]);
  }
  // Stops at the fourth stamp because each step reaches for i + 1; the fifth has no follower.
  for (int i = 0; i < 4; ++i)
    connect(stamps_[i], &QLineEdit::returnPressed, stamps_[i + 1], [this, i] { stamps_[i + 1]->setFocus(); });
  layout->addLayout(form);

  auto* dates = new QGroupBox(platform::CaptionText("印刷時の表示選択"), this);
  date_display_ = Choices(dates, {"和暦表示", "西暦表示"});
  layout->addWidget(dates);
  auto* tax = new QGroupBox(platform::CaptionText("消費税計算の選択"), this);
  tax_method_ = Choices(tax, {"本則計算", "簡易計算", "しない"});
  layout->addWidget(tax);

  auto* passwords = new QFormLayout;
  user_password_ = new QLineEdit(this);
  user_password_->setObjectName("MaskEdit1");
  // Has to agree with the width Repaint and TakeEdits give PasswordText: setText cuts a longer
  // text, which would then look like an edit.
  user_password_->setMaxLength(4);
  user_password_->setEchoMode(QLineEdit::Password);
  view_password_ = new QLineEdit(this);
  view_password_->setObjectName("MaskEdit2");
  view_password_->setMaxLength(5);
  view_password_->setEchoMode(QLineEdit::Password);
  passwords->addRow(platform::CaptionText("ユーザーパスワード（4桁の数値）"), user_password_);
  passwords->addRow(platform::CaptionText("見るだけパスワード（5桁の数値）"), view_password_);
  layout->addLayout(passwords);

  cash_book_box_ = new QGroupBox(platform::CaptionText("現預金入力ボタン"), this);
  cash_book_box_->setObjectName("RadioGroup3");
  cash_book_ = Choices(cash_book_box_, {"表示する", "表示しない"});
  layout->addWidget(cash_book_box_);

  auto* bottom = new QHBoxLayout;
  auto* tax_manual = new QLabel(platform::CaptionText("消費税計算の説明はここをダブルクリック"), this);
  tax_manual->setStyleSheet("background: #ffff80");
  bottom->addWidget(tax_manual);
  bottom->addStretch();
  hidden_spot_ = new QLabel(this);
  hidden_spot_->setObjectName("Label9");
  hidden_spot_->setFixedSize(24, 24);
  // A QLabel has no signal for a double click, so the dialog watches the label's events in
  // eventFilter.
  hidden_spot_->installEventFilter(this);
  bottom->addWidget(hidden_spot_);
  layout->addLayout(bottom);
}

void Thead::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  try {
    model_.FormShow();
  } catch (...) {
    platform::HandleApplicationException();
  }
  Repaint();
  start_->setFocus();
}

// Overwrites whatever is typed in the widgets with the model's state, so it runs on show and not
// while the user is editing.
void Thead::Repaint() {
  setWindowTitle(QString::fromStdString(model_.Caption()));
  const TInitialSettings& settings = model_.Settings();
  // A fiscal start of 0 stands for no date and shows as an empty field.
  start_->setText(settings.FiscalStart != 0
                      ? QString::fromStdString(platform::FormatDateTime("yyyy/mm/dd", settings.FiscalStart))
                      : QString());
  for (int i = 0; i < 5; ++i) stamps_[i]->setText(platform::ToQString(settings.Stamps[i]));
  Check(date_display_, settings.DateDisplay);
  Check(tax_method_, settings.TaxMethod);
  user_password_->setText(PasswordText(settings.UserPassword, 4));
  view_password_->setText(PasswordText(settings.ViewPassword, 5));
  Check(cash_book_, settings.CashBookButton);
  cash_book_box_->setVisible(model_.CashBookChoiceVisible());
}

// All setters run before the first fault is looked at, so accepted values are already in the model
// when another one is refused. Only the first fault, in field order, is shown; the next attempt
// passes the fields again.
bool Thead::TakeEdits() {
  const TInitialSettings& settings = model_.Settings();
  std::vector<TSettingsFault> faults;
  // An emptied date is not handed over, so the model keeps the one it had.
  if (!start_->text().isEmpty()) faults.push_back(model_.SetFiscalStart(platform::FromQString(start_->text())));
  for (int i = 0; i < 5; ++i) faults.push_back(model_.SetStamp(i, platform::FromQString(stamps_[i]->text())));
  model_.SetDateDisplay(date_display_->checkedId());
  model_.SetTaxMethod(tax_method_->checkedId());
  // The comparison is by text: with 42 stored the field shows 0042 and is skipped when untouched,
  // while typing 42 counts as a change.
  if (user_password_->text() != PasswordText(settings.UserPassword, 4))
    faults.push_back(model_.SetUserPassword(platform::FromQString(user_password_->text())));
  if (view_password_->text() != PasswordText(settings.ViewPassword, 5))
    faults.push_back(model_.SetViewPassword(platform::FromQString(view_password_->text())));
  model_.SetCashBookButton(cash_book_->checkedId());
  for (const TSettingsFault fault : faults) {
    if (fault != TSettingsFault::None) {
      platform::ShowMessage(InitialSettingsModel::Message(fault));
      return false;
    }
  }
  return true;
}

bool Thead::eventFilter(QObject* watched, QEvent* event) {
  if (watched == hidden_spot_ && event->type() == QEvent::MouseButtonDblClick) {
    platform::ShowModalScreen("TBumonM3", this);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// The button, Escape and the close box all arrive here through accept() or reject(), so no way out
// bypasses TakeEdits.
void Thead::done(int result) {
  if (!closed_) {
    if (!TakeEdits()) return;  // the refused edit stays for the user to correct
    // Set before FormClose, so a failure there is reported once and the dialog still closes.
    closed_ = true;
    try {
      model_.FormClose();
    } catch (...) {
      platform::HandleApplicationException();
    }
  }
  QDialog::done(result);
}

TBumonM3::TBumonM3(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("BumonM3");
  setWindowTitle(platform::CaptionText("権限設定"));
  auto* layout = new QVBoxLayout(this);
  auto* close = new QPushButton(platform::CaptionText("閉じる"), this);
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignRight);
  grid_ = new QTableWidget(20, 3, this);
  grid_->setObjectName("DBGrid1");
  grid_->setHorizontalHeaderLabels(
      {platform::CaptionText("コード"), platform::CaptionText("部門名"), platform::CaptionText("パスワード")});
  grid_->verticalHeader()->hide();
  grid_->setColumnWidth(1, 220);
  // The view does not take ownership of a delegate, so the grid is also made its parent.
  grid_->setItemDelegate(new TMaskedDelegate(grid_));
  TGridEditingRules rules;
  rules.Editable = [](int, int column) { return column == kPasswordColumn; };
  rules.Hidden = rules.Editable;
  rules.Store = [this](int row, int, const QString& text) { return StorePassword(row, text); };
  // Enter goes down the passwords.
  rules.Enter = [this](int row, int column) { return TGridCell{std::min(row + 1, grid_->rowCount() - 1), column}; };
  editing_ = new TGridEditing(grid_, std::move(rules));
  layout->addWidget(grid_);
  auto* mode = new QGroupBox(platform::CaptionText("設定した権限を"), this);
  mode_ = Choices(mode, {"無効にする", "有効にする"});
  // idClicked comes from user clicks only, so the Check call in Repaint does not write the mode
  // back.
  connect(mode_, &QButtonGroup::idClicked, this, [this](int id) { model_.SetPasswordMode(id); });
  layout->addWidget(mode);
}

void TBumonM3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  try {
    model_.FormActivate();
  } catch (...) {
    platform::HandleApplicationException();
  }
  Repaint();
}

// The model counts rows from 1, so grid row 0 is stored as 1. Repaint follows a refusal or an
// exception too, which puts the model's value back in place of the rejected text.
bool TBumonM3::StorePassword(int row, const QString& text) {
  bool stored = false;
  try {
    stored = model_.SetPassword(row + 1, platform::FromQString(text));
    if (!stored) platform::ShowMessage(Cp932String::FromUtf8("パスワードは数値で入力してください。"));
  } catch (...) {
    platform::HandleApplicationException();
  }
  Repaint();
  return stored;
}

// setItem takes ownership of the new item and deletes the one it replaces. The 20 rows match the
// size given to the grid in the constructor.
void TBumonM3::Repaint() {
  for (int i = 0; i < 20; ++i) {
    const TDeptAccessRow& row = model_.Rows()[i];
    auto* code = new QTableWidgetItem(QString::number(row.code));
    // Items are editable by default, so the flag is taken away from the code and the name.
    code->setFlags(code->flags() & ~Qt::ItemIsEditable);
    auto* name = new QTableWidgetItem(platform::ToQString(row.Bumonmei));
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    auto* password = new QTableWidgetItem(row.F2 ? QString::number(*row.F2) : QString());
    grid_->setItem(i, 0, code);
    grid_->setItem(i, 1, name);
    grid_->setItem(i, 2, password);
  }
  Check(mode_, model_.PasswordMode());
}

void TBumonM3::done(int result) {
  if (!closed_) {
    closed_ = true;
    try {
      model_.FormClose();
    } catch (...) {
      platform::HandleApplicationException();
    }
  }
  QDialog::done(result);
}

}  // namespace app
