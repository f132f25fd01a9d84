/*
 * Builds the picker dialog on a table that usually belongs to someone else and passes its keys and
 * clicks to a `PickerModel`. The constructor finds the table, creates the controls, activates the
 * model and only then connects the grid. From there the event filter and the double click feed the
 * model, which moves the table's cursor and says when to close. The dialog returns no row: the
 * caller reads the one the shared table stands on.
 */
#include "app/masters/charts/picker_view.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/controls/account_picker_model.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/program/program.h"
#include "platform/data/data_source.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::Cp932String;

Cp932String Cp932(const char* utf8) { return Cp932String::FromUtf8(utf8); }
QLabel* Label(const char* utf8, QWidget* parent) { return new QLabel(platform::CaptionText(utf8), parent); }

// Blank or non-numeric text gives an empty flag, so a null `FlgA` is not mistaken for a 0, which
// would mean posting level.
std::optional<int> CellFlag(const QModelIndex& index, int column) {
  bool ok = false;
  const int value = index.siblingAtColumn(column).data().toString().toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// Draws each row in the colour its flags give (red before blue).
class TPickerRowColours : public QStyledItemDelegate {
 public:
  // `first_hidden` is the column of the first flag. The offsets used below must follow the order
  // in which the constructor appends the hidden columns.
  TPickerRowColours(TPickerKind kind, Cp932String product, int first_hidden, QObject* parent)
      : QStyledItemDelegate(parent), kind_(kind), product_(std::move(product)), first_(first_hidden) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    TFlagsAJ flags{};
    bool selectable = true;
    if (kind_ == TPickerKind::Accounts) {
      // Accounts show 2 columns, so their flags start at column 2: `FlgA` 2, `FlgB` 3, `FlgD` 4,
      // `FlgG` 5, `FlgH` 6.
      flags[0] = CellFlag(index, first_);
      flags[1] = CellFlag(index, first_ + 1);
      flags[3] = CellFlag(index, first_ + 2);
      flags[6] = CellFlag(index, first_ + 3);
      flags[7] = CellFlag(index, first_ + 4);
      selectable = AccountSelectable(flags, product_);
    } else {
      flags[3] = CellFlag(index, first_ + 1);
      // Column 2 is the fund line's `code`, the third shown column; moving that column means
      // changing this number.
      const QString code = index.siblingAtColumn(2).data().toString();
      selectable = FundLineSelectable(CellFlag(index, first_), Cp932String(code.toStdString()));
    }
    if (flags[3] == 1) option->palette.setColor(QPalette::Text, Qt::red);
    else if (!selectable) option->palette.setColor(QPalette::Text, Qt::blue);
  }

 private:
  TPickerKind kind_;
  Cp932String product_;
  int first_;
};

}  // namespace

TPickerDialog::TPickerDialog(TProgram& program, TPickerKind kind, QWidget* owner) : QDialog(owner) {
  kura::TKuraTable* table = nullptr;
  // The picker being shown comes first, but only if its kind fits; then, for accounts, the list
  // picker. Using their table is what lets the caller see the chosen row. With neither, the dialog
  // opens a picker of its own.
  if (TPicker* in_use = PickerInUse(); in_use && in_use->Model().Kind() == kind) {
    table = &in_use->Table();
  } else if (TAccountPicker* list_picker = AccountPickerInUse(); list_picker && kind == TPickerKind::Accounts) {
    table = &list_picker->Table1();  // the frequent-account lists' picker
  } else {
    own_picker_.emplace(program, kind);
    table = &own_picker_->Table();
  }
  // A separate model from the one inside `TPicker`. Both work on the same table and jump buffers,
  // but the display selection is held by each model, so this one reads it from `Regist` on
  // activation.
  model_ = std::make_unique<PickerModel>(program, kind, *table);
  // Skips the leading T: "Tkamoku_SEL" gives the object name "kamoku_SEL".
  setObjectName(QString::fromLatin1(PickerScreenName(kind) + 1));
  const bool subs = kind == TPickerKind::SubAccounts || kind == TPickerKind::AllSubAccounts;
  setWindowTitle(platform::CaptionText(subs ? "補助科目選択" : "科目選択"));
  resize(kind == TPickerKind::Accounts ? 460 : 520, 600);
  auto* layout = new QVBoxLayout(this);
  grid_ = new TLibXGrid(this);
  grid_->setObjectName("DBGrid1");
  grid_->SetReadOnly(true);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->installEventFilter(this);
  layout->addWidget(grid_, 1);
  BuildTexts(layout);
  // Comes after `BuildTexts`, which creates `display_` and `jump_`, and before the lines that copy
  // the model's values into them. It also opens the table ahead of the data source.
  model_->FormActivate();
  // `setChecked` does not raise `idClicked`, so the filter just applied by the activation is not
  // applied a second time.
  if (display_) display_->button(model_->DisplayIndex())->setChecked(true);
  if (jump_) jump_->setText(platform::ToQString(model_->LineNumberText()));
  source_ = std::make_unique<platform::TDataSource>(table);
  std::vector<TGridColumn> columns;
  const std::string name = Cp932("科目名").bytes();
  switch (kind) {
    case TPickerKind::Accounts:
      columns = {{"code", Cp932("コード"), 70}, {name, Cp932("科目名"), 300}};
      break;
    case TPickerKind::FundLines:
      columns = {{"SNo", Cp932("科目連番"), 80}, {name, Cp932("科目名"), 280}, {"code", Cp932("科目コード"), 90}};
      break;
    case TPickerKind::SubAccounts:
      columns = {{"hojo_CD", Cp932("コード"), 60}, {Cp932("補助科目名").bytes(), Cp932("補助科目名"), 240}};
      break;
    case TPickerKind::AllSubAccounts:
      columns = {{"kamoku_CD", Cp932("科目code"), 80},
                 {"hojo_CD", Cp932("補助code"), 70},
                 {Cp932("補助科目名").bytes(), Cp932("補助科目名"), 240}};
      break;
  }
  if (kind == TPickerKind::Accounts || kind == TPickerKind::FundLines) {
    const int first_hidden = static_cast<int>(columns.size());
    const std::vector<const char*> flags = kind == TPickerKind::Accounts
                                               ? std::vector<const char*>{"FlgA", "FlgB", "FlgD", "FlgG", "FlgH"}
                                               : std::vector<const char*>{"FlgA", "FlgD"};
    // Hidden columns after the shown ones, for the colours to read.
    for (const char* flag : flags) columns.push_back({flag, Cp932String(flag), 0});
    // `setItemDelegate` does not take ownership; the grid is passed as parent so that the delegate
    // is deleted with it.
    grid_->setItemDelegate(new TPickerRowColours(kind, program.Settings().ProductCode, first_hidden, grid_));
  }
  grid_->SetColumns(columns);
  grid_->SetDataSource(source_.get());
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { CloseWhen(model_->DoubleClick()); });
  grid_->setFocus();
}

TPickerDialog::~TPickerDialog() {
  // The grid is a child widget and outlives this body, so it must let go of the data source before
  // that is destroyed.
  grid_->SetDataSource(nullptr);
  source_.reset();
}

void TPickerDialog::BuildTexts(QVBoxLayout* layout) {
  switch (model_->Kind()) {
    case TPickerKind::Accounts: {
      layout->addWidget(Label("科目の選択はエンターキーを押してください。", this));
      layout->addWidget(Label("科目ｺｰﾄﾞの一部を入れてエンターキーを押すと直近の科目にジャンプできます。", this));
      auto* box = new QGroupBox(platform::CaptionText("表示選択"), this);
      box->setObjectName("RadioGroup1");
      auto* row = new QHBoxLayout(box);
      display_ = new QButtonGroup(box);
      const char* choices[] = {"すべて表示", "選択した科目のみ"};
      for (int i = 0; i < 2; ++i) {
        auto* button = new QRadioButton(platform::CaptionText(choices[i]), box);
        // The button ids are the model's display indexes, 0 for all and 1 for the selected
        // accounts, so the clicked id can be passed on as it is.
        display_->addButton(button, i);
        row->addWidget(button);
      }
      box->setToolTip(platform::CaptionText("表示科目の設定は\n伝票入力　⇒　補助作業　⇒　９．表示科目の設定\nで行って下さい。"));
      layout->addWidget(box);
      connect(display_, &QButtonGroup::idClicked, this, [this](int id) {
        model_->ChooseDisplay(id);
        // Typed digits and Enter are handled only while the grid has the focus, so it is given
        // back after each choice.
        grid_->setFocus();
      });
      break;
    }
    case TPickerKind::FundLines: {
      layout->addWidget(Label("資金科目は、連番順になっています。", this));
      layout->addWidget(Label("資金科目の選択はエンターキーまたはダブルクリックを押してください。", this));
      auto* row = new QHBoxLayout();
      row->addWidget(Label("連番ジャンプ", this));
      jump_ = new QLineEdit(this);
      jump_->setObjectName("Edit1");
      row->addWidget(jump_);
      layout->addLayout(row);
      connect(jump_, &QLineEdit::returnPressed, this, [this] {
        model_->JumpToLineNumber(platform::FromQString(jump_->text()));
        // With the focus on the grid, the next Enter selects the line instead of repeating the
        // jump.
        grid_->setFocus();
      });
      break;
    }
    case TPickerKind::SubAccounts:
      layout->addWidget(Label("エンターキーまたはダブルクリックで選択選択", this));
      break;
    case TPickerKind::AllSubAccounts:
      layout->addWidget(Label("エンターキーまたはダブルクリックすると選択できます。", this));
      break;
  }
}

// Takes Enter and the printable ASCII characters before the grid sees them. Arrow keys, Backspace
// and the like give no such character and go on to the grid, which moves the cursor itself.
bool TPickerDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched != grid_ || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  char typed = 0;
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) typed = '\r';
  else if (key->text().size() == 1 && key->text()[0].unicode() >= 0x20 && key->text()[0].unicode() < 0x7f)
    typed = static_cast<char>(key->text()[0].unicode());
  if (!typed) return QDialog::eventFilter(watched, event);
  CloseWhen(model_->KeyPress(typed));
  // The key is used up even when the model did nothing with it, so the grid never reacts to the
  // same key as well.
  return true;
}

void TPickerDialog::CloseWhen(TPickerKey key) {
  if (key == TPickerKey::Close) accept();
}

// Both accepting and rejecting a `QDialog` end here, so the display selection is stored even when
// the picker is left without a choice.
void TPickerDialog::done(int result) {
  model_->FormClose();
  QDialog::done(result);
}

void RegisterPickerScreens(platform::QtModalScreens& screens, TProgram& program) {
  for (const TPickerKind kind :
       {TPickerKind::Accounts, TPickerKind::FundLines, TPickerKind::SubAccounts, TPickerKind::AllSubAccounts}) {
    // `kind` is captured by value because the loop variable changes. `program` is captured by
    // reference and must outlive the registered screens.
    screens.Register(PickerScreenName(kind), [&program, kind](QWidget* owner) -> std::unique_ptr<QDialog> {
      return std::make_unique<TPickerDialog>(program, kind, owner);
    });
  }
}

}  // namespace app
