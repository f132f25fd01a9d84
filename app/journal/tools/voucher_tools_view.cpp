/*
 * Lays out the numbered sections in a two-column grid and turns clicks into model calls. Button
 * handlers go through Run, which copies the option widgets into the model, calls the operation,
 * reports an exception, and then either accepts the dialog or refills the widgets from the model.
 * The first show loads the model through FormShow, and done ends with FormClose, so the two
 * bracket the window's working life. The range, tax class and account fields are not part of that
 * copy: they are read at the click and passed as arguments.
 */
#include "app/journal/tools/voucher_tools_view.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

#include "app/core/failure_message.h"
#include "app/program/program.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

QString ToolsText(const char* utf8) { return QString::fromUtf8(utf8); }
// Model text is CP932 bytes, so it passes through UTF-8 before it can become a QString; ToolsTyped
// makes the opposite trip for user input.
QString ToolsText(const Cp932String& text) { return QString::fromStdString(platform::Cp932ToUtf8ForDisplay(text.bytes())); }
Cp932String ToolsTyped(const QLineEdit* edit) { return Cp932String::FromUtf8(edit->text().toStdString()); }

// Zero stands for "no date" and becomes an invalid QDate, as does a value that cannot be decoded.
// ToolsDate mirrors this: an invalid QDate goes back as 0.
QDate ToolsQDate(platform::TDateTime value) {
  int year = 0, month = 0, day = 0;
  if (value == 0 || !platform::TryDecodeDate(value, year, month, day)) return {};
  return QDate(year, month, day);
}

platform::TDateTime ToolsDate(const QDate& date) {
  platform::TDateTime value = 0;
  if (date.isValid()) platform::TryEncodeDate(date.year(), date.month(), date.day(), value);
  return value;
}

QPushButton* ToolButton(QWidget* parent, const char* name, const char* caption, const char* hint = nullptr) {
  auto* button = new QPushButton(ToolsText(caption), parent);
  button->setObjectName(name);
  // Inside a QDialog push buttons are auto-default, so Enter in a line edit could click one of
  // them. Here that could start a deletion, hence the explicit off switch.
  button->setAutoDefault(false);
  if (hint) button->setToolTip(ToolsText(hint));
  return button;
}

QLineEdit* ToolEdit(QWidget* parent, const char* name, int width) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setFixedWidth(width);
  return edit;
}

QLabel* ToolsNote(QWidget* parent, const char* text) {
  // Notes keep their lines as written: a wrapping label would let the
  // grid squeeze the sections below it.
  return new QLabel(ToolsText(text), parent);
}

// A numbered section: its number (and section ８ its caption) as title, its
// controls in a column.
QGroupBox* ToolsSection(QWidget* parent, const char* number, const char* title, QVBoxLayout*& column) {
  auto* box = new QGroupBox(ToolsText(number) + (*title ? "  " + ToolsText(title) : QString()), parent);
  column = new QVBoxLayout(box);
  column->setContentsMargins(8, 4, 8, 6);
  column->setSpacing(4);
  return box;
}

// Builds a titled box of radio buttons and returns the group that reads and sets the choice. The
// object name goes on the box, while the group is its child and is destroyed with it. Ids follow
// the order of the items from 0, so with two items the second has id 1. Reordering the items
// changes the numbers exchanged with the model.
QButtonGroup* ToolsOptions(QWidget* parent, const char* name, const char* title, std::initializer_list<const char*> items,
                      QVBoxLayout* column) {
  auto* box = new QGroupBox(ToolsText(title), parent);
  box->setObjectName(name);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(6, 2, 6, 2);
  auto* group = new QButtonGroup(box);
  int id = 0;
  for (const char* item : items) {
    auto* radio = new QRadioButton(ToolsText(item), box);
    group->addButton(radio, id++);
    row->addWidget(radio);
  }
  row->addStretch(1);
  column->addWidget(box);
  return group;
}

QHBoxLayout* ToolsRow(QVBoxLayout* column) {
  auto* row = new QHBoxLayout();
  column->addLayout(row);
  return row;
}

}  // namespace

TInput_Work2::TInput_Work2(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName(kToolsWindowScreen);
  auto* layout = new QVBoxLayout(this);
  auto* warning = new QLabel(
      ToolsText("この操作を実行すると、データは元には復元できませんので、バックアップコピーをしてから行ってください。"), this);
  warning->setObjectName("Label1");
  warning->setStyleSheet("background: yellow; padding: 4px;");
  warning->setWordWrap(true);
  layout->addWidget(warning);
  layout->addWidget(BuildSections(), 1);
  auto* bottom = new QHBoxLayout();
  blank_strip_ = new QLabel(this);
  blank_strip_->setObjectName("Label25");
  blank_strip_->setFixedSize(120, 24);
  // QLabel has no double-click signal, so the strip's double-clicks are caught in eventFilter.
  blank_strip_->installEventFilter(this);
  bottom->addWidget(blank_strip_);
  customer_ = ToolButton(this, "Button5", "カレド税理士事務所（オプション）");
  // Stays hidden until the model reports it visible, which is asked in ShowModel and after a
  // double-click on the strip.
  customer_->setVisible(false);
  connect(customer_, &QPushButton::clicked, this, [this] { Run([this] { return model_.Button5Click(); }); });
  bottom->addWidget(customer_);
  bottom->addStretch(1);
  layout->addLayout(bottom);
}

TInput_Work2::~TInput_Work2() = default;

// Creates the sections and wires their buttons. The local column and row are reused from section
// to section, so the order of statements decides where a control ends up. Handlers capture just
// this and reach fields through members; a field that a handler needs later must therefore be
// stored in a member.
QWidget* TInput_Work2::BuildSections() {
  auto* sections = new QWidget(this);
  auto* grid = new QGridLayout(sections);
  grid->setContentsMargins(0, 0, 0, 0);
  QVBoxLayout* column = nullptr;

  // １ Range delete.
  QGroupBox* one = ToolsSection(sections, "１", "", column);
  QHBoxLayout* row = ToolsRow(column);
  row->addWidget(new QLabel(ToolsText("伝票番号の範囲"), one));
  range_from_ = ToolEdit(one, "Edit1", 80);
  range_to_ = ToolEdit(one, "Edit2", 80);
  row->addWidget(range_from_);
  row->addWidget(new QLabel(ToolsText("～"), one));
  row->addWidget(range_to_);
  row->addStretch(1);
  auto* range_delete = ToolButton(one, "Button3", "伝票削除の実行");
  column->addWidget(range_delete);
  connect(range_delete, &QPushButton::clicked, this,
          [this] { Run([this] { return model_.Button3Click(ToolsTyped(range_from_), ToolsTyped(range_to_)); }); });
  grid->addWidget(one, 0, 0);

  // ２ Renumbering.
  QGroupBox* two = ToolsSection(sections, "２", "", column);
  column->addWidget(ToolsNote(two, "日付順に伝票番号を付けなおします。"));
  numbering_ = ToolsOptions(two, "RadioGroup3", "伝票番号", {"全体の連番", "部門別の連番(既定)"}, column);
  auto* renumber = ToolButton(two, "Button1", "伝票番号の付替え");
  column->addWidget(renumber);
  connect(renumber, &QPushButton::clicked, this, [this] { Run([this] { return model_.Button1Click(); }); });
  grid->addWidget(two, 1, 0);

  // ３ Voucher CSV.
  QGroupBox* three = ToolsSection(sections, "３", "", column);
  auto* csv = ToolButton(three, "Button4", "ＣＳＶ入力・出力", "伝票データをＣＳＶファイルとして出力します。");
  column->addWidget(csv);
  column->addWidget(ToolsNote(three, "この操作は、十分なテストと機能を熟知してから実行してください。"));
  connect(csv, &QPushButton::clicked, this, [this] { Run([this] { return model_.Button4Click(); }); });
  grid->addWidget(three, 2, 0);

  // ４ Code replacement.
  QGroupBox* four = ToolsSection(sections, "４", "", column);
  auto* replace = ToolButton(four, "BitBtn2", "科目コードの付け替え");
  column->addWidget(replace);
  connect(replace, &QPushButton::clicked, this, [this] { Run([this] { return model_.BitBtn2Click(); }); });
  grid->addWidget(four, 3, 0);

  // ５ Rebuild of the entry aids.
  QGroupBox* five = ToolsSection(sections, "５", "", column);
  auto* rebuild = ToolButton(five, "Button2", "学習箱の再編成",
                             "現在の仕訳伝票に基づいて、仕訳パターンの学習機能を\n再編集します。");
  column->addWidget(rebuild);
  connect(rebuild, &QPushButton::clicked, this, [this] { Run([this] { return model_.Button2Click(); }); });
  grid->addWidget(five, 4, 0);

  // ６ Learning-box scope.
  QGroupBox* six = ToolsSection(sections, "６", "", column);
  column->addWidget(ToolsNote(six, "摘要名の学習範囲を選択できます。"));
  // The position of an item is the value stored in LearningScope: 0 for no distinction by
  // department, 1 for learning per department.
  scope_ = ToolsOptions(six, "RadioGroup2", "範囲選択", {"部門を区別しない（既定値）", "部門別に学習する"}, column);
  grid->addWidget(six, 5, 0);

  // ７ Department change.
  QGroupBox* seven = ToolsSection(sections, "７", "", column);
  auto* department = ToolButton(seven, "Button12", "伝票の部門変更");
  column->addWidget(department);
  connect(department, &QPushButton::clicked, this, [this] { Run([this] { return model_.Button12Click(); }); });
  grid->addWidget(seven, 0, 1);

  // ８ Bulk tax classes.
  QGroupBox* eight = ToolsSection(sections, "８", "消費税区分の一括設定", column);
  row = ToolsRow(column);
  row->addWidget(new QLabel(ToolsText("期間範囲"), eight));
  period_from_ = new QDateEdit(eight);
  period_from_->setObjectName("DateEdit1");
  period_to_ = new QDateEdit(eight);
  period_to_->setObjectName("DateEdit2");
  for (QDateEdit* box : {period_from_, period_to_}) {
    box->setCalendarPopup(true);
    box->setDisplayFormat("yyyy/MM/dd");
  }
  row->addWidget(period_from_);
  row->addWidget(new QLabel(ToolsText("から"), eight));
  row->addWidget(period_to_);
  row->addWidget(new QLabel(ToolsText("まで"), eight));
  row->addStretch(1);
  tax_choice_ = ToolsOptions(eight, "RadioGroup4", "選択", {"設　定", "解　除", "すべて解除"}, column);
  row = ToolsRow(column);
  row->addWidget(new QLabel(ToolsText("消費税区分コードを入力"), eight));
  lowest_ = ToolEdit(eight, "Edit6", 40);
  highest_ = ToolEdit(eight, "Edit7", 40);
  row->addWidget(lowest_);
  row->addWidget(new QLabel(ToolsText("～"), eight));
  row->addWidget(highest_);
  row->addStretch(1);
  auto* bulk_set = ToolButton(eight, "Button8", "一括設定の実行");
  column->addWidget(bulk_set);
  connect(bulk_set, &QPushButton::clicked, this, [this] {
    Run([this] {
      // The radio id is cast straight to the enum, so the three items above must stay in the order
      // of TBulkTaxChoice. With nothing checked, checkedId is -1 and the maximum turns it into 0,
      // the first item.
      const auto choice = static_cast<TBulkTaxChoice>(std::max(0, tax_choice_->checkedId()));
      return model_.Button8Click(choice, ToolsTyped(lowest_), ToolsTyped(highest_));
    });
  });
  auto* change_title = new QLabel(ToolsText("消費税区分の一括変更"), eight);
  change_title->setStyleSheet("font-weight: bold;");
  column->addWidget(change_title);
  row = ToolsRow(column);
  old_class_ = ToolEdit(eight, "Edit4", 40);
  new_class_ = ToolEdit(eight, "Edit5", 40);
  row->addWidget(old_class_);
  row->addWidget(new QLabel(ToolsText("→"), eight));
  row->addWidget(new_class_);
  auto* bulk_change = ToolButton(eight, "Button13", "一括変更の実行");
  row->addWidget(bulk_change);
  row->addStretch(1);
  connect(bulk_change, &QPushButton::clicked, this,
          [this] { Run([this] { return model_.Button13Click(ToolsTyped(old_class_), ToolsTyped(new_class_)); }); });
  // Spans grid rows 1 to 3 in the right column, beside sections ２, ３ and ４, because this section
  // is much taller than the others.
  grid->addWidget(eight, 1, 1, 3, 1);

  // ９ Display accounts.
  QGroupBox* nine = ToolsSection(sections, "９", "", column);
  row = ToolsRow(column);
  auto* matrix = ToolButton(nine, "Button10", "表示科目の設定");
  row->addWidget(matrix);
  row->addWidget(ToolsNote(nine, "勘定科目を選択する場合、\n部門ごとの表示科目の設定ができます。"), 1);
  connect(matrix, &QPushButton::clicked, this, [this] { Run([this] { return model_.Button10Click(); }); });
  grid->addWidget(nine, 4, 1);

  // １０ Voucher load and its manual.
  QGroupBox* ten = ToolsSection(sections, "１０", "", column);
  row = ToolsRow(column);
  auto* load = ToolButton(ten, "Button11", "期間指定した伝票の読込");
  row->addWidget(load);
  manual_ = new QLabel(ToolsText("説明書はここをダブルクリックしてください。"), ten);
  manual_->setObjectName("Label30");
  manual_->setStyleSheet("color: blue;");
  manual_->installEventFilter(this);
  row->addWidget(manual_, 1);
  connect(load, &QPushButton::clicked, this, [this] { Run([this] { return model_.Button11Click(); }); });
  grid->addWidget(ten, 5, 1);

  // １１ Sub-account codes of one account.
  QGroupBox* eleven = ToolsSection(sections, "１１", "", column);
  row = ToolsRow(column);
  row->addWidget(new QLabel(ToolsText("削除対象の科目コード"), eleven));
  account_ = ToolEdit(eleven, "Edit3", 64);
  // Enter in this field is handled in eventFilter, where it looks up the account instead of
  // reaching the dialog.
  account_->installEventFilter(this);
  account_name_ = new QLabel(eleven);
  account_name_->setObjectName("Label31");
  account_name_->setMinimumWidth(140);
  row->addWidget(account_);
  row->addWidget(account_name_, 1);
  auto* sub_delete = ToolButton(eleven, "Button7", "補助コードの削除");
  column->addWidget(sub_delete);
  connect(sub_delete, &QPushButton::clicked, this, [this] {
    Run([this] { return model_.Button7Click(ToolsTyped(account_)); });
  });
  grid->addWidget(eleven, 6, 0, 1, 2);
  return sections;
}

// Qt sends a show event again when a hidden or minimised window returns, so shown_ limits the
// loading to the first one. A reload later would overwrite what the user has set since.
void TInput_Work2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  try {
    model_.FormShow();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    // Closing is queued for the event loop, because the dialog is still in the middle of being
    // shown here.
    QTimer::singleShot(0, this, &QDialog::reject);
    return;
  }
  ShowModel();
}

// Copies the model into the widgets, after loading and after an operation that leaves the window
// open. An option value without a matching button id leaves the radio selection as it was.
void TInput_Work2::ShowModel() {
  setWindowTitle(ToolsText(model_.Caption()));
  if (QAbstractButton* b = numbering_->button(model_.Numbering)) b->setChecked(true);
  if (QAbstractButton* b = scope_->button(model_.LearningScope)) b->setChecked(true);
  // The tax choice is not kept in the model, so the first item is checked once and the user's
  // later choice survives further refreshes.
  if (!tax_choice_->checkedButton()) tax_choice_->button(0)->setChecked(true);
  // QDateEdit ignores an invalid date, so a model period of 0 leaves the field showing its
  // previous date.
  period_from_->setDate(ToolsQDate(model_.PeriodFrom));
  period_to_->setDate(ToolsQDate(model_.PeriodTo));
  account_->setText(ToolsText(model_.AccountCode()));
  account_name_->setText(ToolsText(model_.AccountName()));
  customer_->setVisible(model_.CustomerButtonVisible());
}

// The reverse of ShowModel for the options and the period. An id of -1, meaning no button is
// checked, is stored as 0.
void TInput_Work2::TakeOptions() {
  model_.Numbering = std::max(0, numbering_->checkedId());
  model_.LearningScope = std::max(0, scope_->checkedId());
  model_.PeriodFrom = ToolsDate(period_from_->date());
  model_.PeriodTo = ToolsDate(period_to_->date());
}

// Options are taken first so that the operation sees what is on screen. If it throws, closes is
// still false: the message appears, the window stays open and the widgets are refilled from the
// model. A true result leads through accept to done, where FormClose runs.
void TInput_Work2::Run(const std::function<bool()>& work) {
  TakeOptions();
  bool closes = false;
  try {
    closes = work();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
  }
  if (closes) {
    accept();
    return;
  }
  ShowModel();
}

// Accept, reject, Escape and the title bar's close button all end here, so this is the one place
// for FormClose. closed_ keeps it from running twice, and a dialog that was not shown skips it.
void TInput_Work2::done(int result) {
  if (!closed_ && shown_) {
    closed_ = true;
    // Picks up options changed since the last operation before the model finishes. An error in
    // FormClose is reported, yet the dialog still closes.
    TakeOptions();
    try {
      model_.FormClose();
    } catch (const std::exception& error) {
      ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    }
  }
  QDialog::done(result);
}

bool TInput_Work2::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == blank_strip_) {
      model_.Label25DblClick();
      // Just the button's visibility changes, so this skips Run and leaves the other widgets
      // untouched.
      customer_->setVisible(model_.CustomerButtonVisible());
      return true;
    }
    if (watched == manual_) {
      // Returning false keeps the window open; going through Run gives a failure to open the
      // manual the usual message.
      Run([this] {
        model_.Label30DblClick();
        return false;
      });
      return true;
    }
  }
  if (watched == account_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Run([this] {
        // The model takes the typed code, and the ShowModel at the end of Run then displays the
        // code and name it holds.
        model_.Edit3Enter(ToolsTyped(account_));
        return false;
      });
      // Reports the key as handled so that the dialog does not also act on Enter.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace app
