/*
 * Builds the dialog that replaces codes in vouchers and passes the user's actions to the model.
 * The constructor activates the model, fills the widgets from it and then connects the signals.
 * The list lives in the model: a typed cell, a deletion or a CSV read goes there first, and
 * ShowList redraws the grid from Rows(). The options work the other way round, staying in the
 * widgets until the run button copies them into the model just before Button3Click.
 */
#include "app/journal/transfer/code_replacement_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/controls/grid_editing_view.h"
#include "app/journal/transfer/transfer_widgets_view.h"
#include "app/core/handler_guard.h"
#include "platform/ui/qt_text.h"

namespace app {

TdenpyoReNo::TdenpyoReNo(TProgram& program, QWidget* owner)
    : QDialog(owner), model_(program, TransferFileChooser(this, program)) {
  setObjectName("denpyoReNo");
  setWindowTitle(DataPathCaption(program));
  // Must come before the widgets are built, since the department names, DeptItem and the two dates
  // are read from the model below.
  Guarded([this] { model_.FormActivate(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TransferHeading(this, "Panel1", "伝票の科目コードの変更"));
  QLabel* warning = TransferLabel(this, "Label1", "必ずバックアップを取ってから実行してください。");
  warning->setStyleSheet("color: #c00000;");
  layout->addWidget(warning);

  auto* body = new QHBoxLayout;
  grid_ = new QTableWidget(0, 2, this);
  grid_->setObjectName("DBGrid1");
  grid_->setHorizontalHeaderLabels({platform::CaptionText("変更前"), platform::CaptionText("変更後")});
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setMinimumWidth(230);
  auto* grid_box = new QVBoxLayout;
  grid_box->addWidget(grid_, 1);
  auto* nav = new QHBoxLayout;
  QPushButton* add = TransferButton(this, "DBNavigator1", "＋");
  QPushButton* remove = TransferButton(this, "DBNavigator1Delete", "－");
  nav->addWidget(add);
  nav->addWidget(remove);
  grid_box->addLayout(nav);
  body->addLayout(grid_box);

  auto* options = new QGridLayout;
  options->addWidget(TransferLabel(this, "Label2", "部門"), 0, 0);
  depts_ = new QComboBox(this);
  depts_->setObjectName("ComboBox1");
  for (const Cp932String& name : model_.DeptNames()) depts_->addItem(platform::ToQString(name));
  depts_->setCurrentIndex(model_.DeptItem);
  all_depts_ = new QCheckBox(platform::CaptionText("全て　チェックを外すと下記選択が有効"), this);
  all_depts_->setObjectName("CheckBox1");
  all_depts_->setChecked(true);
  options->addWidget(all_depts_, 0, 1, 1, 3);
  options->addWidget(depts_, 1, 1, 1, 3);
  options->addWidget(TransferLabel(this, "Label3", "期間"), 2, 0);
  all_dates_ = new QCheckBox(platform::CaptionText("全て　チェックを外すと下記選択が有効"), this);
  all_dates_->setObjectName("CheckBox2");
  all_dates_->setChecked(true);
  options->addWidget(all_dates_, 2, 1, 1, 3);
  from_ = TransferDateEdit(this, "DateTimePicker1", model_.FromDate);
  to_ = TransferDateEdit(this, "DateTimePicker2", model_.ToDate);
  options->addWidget(from_, 3, 1);
  options->addWidget(TransferLabel(this, "Label4", "～"), 3, 2);
  options->addWidget(to_, 3, 3);
  auto* mode_box = new QGroupBox(this);
  mode_box->setObjectName("RadioGroup1");
  auto* mode_layout = new QVBoxLayout(mode_box);
  auto* group = new QButtonGroup(this);
  modes_[0] = new QRadioButton(platform::CaptionText("科目コードの付け替え"), mode_box);
  modes_[1] = new QRadioButton(platform::CaptionText("補助コードの付け替え"), mode_box);
  for (int i = 0; i < 2; ++i) {
    // The button ids equal the model's Mode values, 0 for account codes and 1 for sub-account
    // codes.
    group->addButton(modes_[i], i);
    mode_layout->addWidget(modes_[i]);
  }
  modes_[0]->setChecked(true);
  options->addWidget(mode_box, 4, 1, 1, 3);
  options->addWidget(TransferLabel(this, "Label5", "科目コード"), 5, 0);
  account_ = new QLineEdit(this);
  account_->setObjectName("Edit6");
  account_->setMaxLength(5);
  options->addWidget(account_, 5, 1);
  account_name_ = TransferLabel(this, "Label17", "");
  options->addWidget(account_name_, 5, 2, 1, 2);
  options->setRowStretch(6, 1);
  body->addLayout(options, 1);
  layout->addLayout(body, 1);

  auto* buttons = new QHBoxLayout;
  QPushButton* csv_out = TransferButton(this, "Button1", "CSV出力");
  QPushButton* csv_in = TransferButton(this, "Button2", "CSV入力");
  QPushButton* run = TransferButton(this, "Button3", "変換実行");
  QPushButton* close = TransferButton(this, "BitBtn1", "閉じる");
  for (QPushButton* b : {csv_out, csv_in, run}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  resize(720, 480);
  ShowList();
  // Called once by hand: the boxes were checked before their toggled signals were connected, so
  // nothing else would grey out the limits and the account field at the start.
  ShowStates();

  TGridEditingRules rules;
  rules.Store = [this](int row, int column, const QString& text) { return TakeCell(row, column, text); };
  editing_ = new TGridEditing(grid_, std::move(rules));
  // ＋ goes to the empty row below the pairs, where the next pair is typed.
  connect(add, &QPushButton::clicked, this, [this] {
    // ShowList keeps one row more than there are pairs, so the last row is the empty one. It has
    // items too, which editItem needs.
    const int row = grid_->rowCount() - 1;
    grid_->setCurrentCell(row, 0);
    grid_->setFocus();
    grid_->editItem(grid_->item(row, 0));
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    // currentRow is -1 when no cell is current, and the cast to size_t below would turn that into
    // a huge index.
    if (grid_->currentRow() < 0) return;
    Guarded([this] { model_.DeleteRow(static_cast<std::size_t>(grid_->currentRow())); });
    ShowList();
  });
  connect(all_depts_, &QCheckBox::toggled, this, [this] { ShowStates(); });
  connect(all_dates_, &QCheckBox::toggled, this, [this] { ShowStates(); });
  connect(group, &QButtonGroup::idClicked, this, [this](int mode) {
    // State first, focus second: a disabled field takes no focus, and ShowStates is what enables
    // account_ in sub-account mode.
    ShowStates();
    if (mode == 1) account_->setFocus();
  });
  connect(account_, &QLineEdit::returnPressed, this, [this] {
    Guarded([this] { model_.Edit6Enter(platform::FromQString(account_->text()), this); });
    account_->setText(platform::ToQString(model_.AccountCode));
    account_name_->setText(platform::ToQString(model_.AccountName));
  });
  connect(csv_out, &QPushButton::clicked, this, [this] { Guarded([this] { model_.Button1Click(); }); });
  connect(csv_in, &QPushButton::clicked, this, [this] {
    Guarded([this] { model_.Button2Click(); });
    ShowList();
  });
  connect(run, &QPushButton::clicked, this, [this] {
    // Changes to these widgets have not reached the model until now. The department and dates are
    // copied even when their limit is off; the two flags tell the model whether they count.
    model_.AllDepts = all_depts_->isChecked();
    model_.DeptItem = depts_->currentIndex();
    model_.AllDates = all_dates_->isChecked();
    model_.FromDate = TransferDate(from_->date());
    model_.ToDate = TransferDate(to_->date());
    model_.Mode = modes_[1]->isChecked() ? 1 : 0;
    Guarded([this] {
      // Taken from the field itself, because a code typed without Enter has not gone through
      // Edit6Enter.
      model_.AccountCode = platform::FromQString(account_->text());
      model_.Button3Click();
    });
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TdenpyoReNo::~TdenpyoReNo() = default;

// Answers whether the typed code was stored. The result starts as false and is set from what
// SetCell returns, so a call that ends early counts as refused.
bool TdenpyoReNo::TakeCell(int row, int column, const QString& text) {
  const std::optional<Cp932String> code = GridCellText(text);
  if (!code) return false;
  bool stored = false;
  Guarded([&] { stored = model_.SetCell(static_cast<std::size_t>(row), column, *code); });
  // The new pair may have filled the empty row, and the redraw puts another one below it.
  if (stored) ShowList();
  return stored;
}

void TdenpyoReNo::ShowList() {
  const std::vector<TCodePair>& pairs = model_.Rows();
  // With two pairs the grid has three rows: 0 and 1 show the pairs, 2 is left empty. Grid row and
  // list index are the same number, which TakeCell and the delete button rely on.
  grid_->setRowCount(static_cast<int>(pairs.size()) + 1);
  for (int row = 0; row <= static_cast<int>(pairs.size()); ++row) {
    const bool pair = row < static_cast<int>(pairs.size());
    grid_->setItem(row, 0, new QTableWidgetItem(pair ? platform::ToQString(pairs[row].first) : QString()));
    grid_->setItem(row, 1, new QTableWidgetItem(pair ? platform::ToQString(pairs[row].second) : QString()));
  }
}

void TdenpyoReNo::ShowStates() {
  depts_->setEnabled(!all_depts_->isChecked());
  from_->setEnabled(!all_dates_->isChecked());
  to_->setEnabled(!all_dates_->isChecked());
  account_->setEnabled(modes_[1]->isChecked());
}

// QDialog sends both accept and reject through here, so the close button and Escape share this
// path.
void TdenpyoReNo::done(int result) {
  // A code still in the editor is stored first; a refused one keeps the
  // window open to be mended.
  if (!editing_->Commit()) return;
  // The flag is set before FormClose is called, so a second done does not run it again, even if
  // the first call failed.
  if (!closed_) {
    closed_ = true;
    Guarded([this] { model_.FormClose(); });
  }
  QDialog::done(result);
}

}  // namespace app
