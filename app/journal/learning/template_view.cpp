/*
 * Builds the template dialog in code and turns its clicks and typed cells into calls on
 * TemplateModel. The widgets keep no template data of their own: a handler changes the model, then
 * Repaint copies headers, choices and current row back into the widgets. The constructor calls
 * FormActivate before anything is painted and Repaint once every signal is connected. While
 * Repaint runs, repainting_ keeps the signals it sets off from reaching the filter and the current
 * row.
 */
#include "app/journal/learning/template_view.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/controls/grid_editing_view.h"

namespace app {

namespace {

QString TemplateText(const char* utf8) { return QString::fromUtf8(utf8); }
// Names are held in CP932 and go through UTF-8 to become a QString.
QString TemplateText(const Cp932String& text) { return QString::fromStdString(text.ToUtf8()); }

}  // namespace

TShiwakeMem3::TShiwakeMem3(TemplateModel& model, bool selection, QWidget* owner) : QDialog(owner), model_(model) {
  setObjectName("ShiwakeMem3");
  setWindowTitle(TemplateText("仕訳の雛型"));
  model_.FormActivate(selection);
  auto* layout = new QVBoxLayout(this);
  auto* help = new QLabel(TemplateText("↓キーを押して追加登録が出来ます。登録したい場所にカーソルポインタを移動させて、"
                               "「登録」ボタンを押してください。"),
                          this);
  help->setWordWrap(true);
  layout->addWidget(help);

  auto* navigator = new QHBoxLayout();
  new_id_ = new QSpinBox(this);
  new_id_->setObjectName("NewID");
  // 209999 is the last number of department 20: 20 × 10000 + 9999.
  new_id_->setRange(1, 209999);
  new_name_ = new QLineEdit(this);
  new_name_->setObjectName("NewName");
  auto* add = new QPushButton(TemplateText("追加"), this);
  add->setObjectName("DBNavigatorInsert");
  auto* remove = new QPushButton(TemplateText("削除"), this);
  remove->setObjectName("DBNavigatorDelete");
  // The casts give the list one element type, which a braced list in a range-for needs.
  for (QWidget* widget : {static_cast<QWidget*>(new QLabel(TemplateText("登録ｺｰﾄﾞ"), this)), static_cast<QWidget*>(new_id_),
                          static_cast<QWidget*>(new QLabel(TemplateText("名　　称"), this)), static_cast<QWidget*>(new_name_),
                          static_cast<QWidget*>(add), static_cast<QWidget*>(remove)})
    navigator->addWidget(widget);
  // A new template is for the voucher being corrected only.
  for (QWidget* widget : {static_cast<QWidget*>(add), static_cast<QWidget*>(remove)}) widget->setEnabled(!selection);
  layout->addLayout(navigator);

  auto* body = new QHBoxLayout();
  grid_ = new QTableWidget(this);
  grid_->setObjectName("DBGrid1");
  grid_->setColumnCount(2);
  grid_->setHorizontalHeaderLabels({TemplateText("登録ｺｰﾄﾞ"), TemplateText("名　　称")});
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  body->addWidget(grid_, 1);

  auto* side = new QVBoxLayout();
  auto* filter = new QGroupBox(TemplateText("選択"), this);
  filter->setObjectName("RadioGroup1");
  auto* filter_layout = new QVBoxLayout(filter);
  all_ = new QRadioButton(TemplateText("全体"), filter);
  per_dept_ = new QRadioButton(TemplateText("部門別"), filter);
  filter_layout->addWidget(all_);
  filter_layout->addWidget(per_dept_);
  side->addWidget(filter);
  auto* copy = new QGroupBox(this);
  copy->setObjectName("RadioGroup2");
  auto* copy_layout = new QVBoxLayout(copy);
  with_amounts_ = new QRadioButton(TemplateText("金額も含む複写"), copy);
  zero_amounts_ = new QRadioButton(TemplateText("金額は0円にする"), copy);
  copy_layout->addWidget(with_amounts_);
  copy_layout->addWidget(zero_amounts_);
  // Whether amounts are copied matters only when a template fills the voucher, so the choice is
  // hidden when registering.
  copy->setVisible(selection);
  side->addWidget(copy);
  auto* run = new QPushButton(TemplateText(selection ? "選　択" : "登　録"), this);
  run->setObjectName(selection ? "BitBtnSelect" : "BitBtnRegist");
  auto* cancel = new QPushButton(TemplateText("キャンセル"), this);
  cancel->setObjectName("BitBtnCancel");
  side->addWidget(run);
  side->addWidget(cancel);
  side->addStretch(1);
  body->addLayout(side);
  layout->addLayout(body);

  // toggled also fires for the button being switched off, hence the test of on. Without the
  // repainting_ test, Repaint's own setChecked would read the list again and repaint from within a
  // repaint.
  connect(all_, &QRadioButton::toggled, this, [this](bool on) {
    if (on && !repainting_) {
      model_.RadioGroup1Click(0);
      Repaint();
    }
  });
  connect(per_dept_, &QRadioButton::toggled, this, [this](bool on) {
    if (on && !repainting_) {
      model_.RadioGroup1Click(1);
      Repaint();
    }
  });
  // One connection serves both buttons, since choosing the other one switches this one off. It
  // needs no repainting_ test: Repaint only hands back the value the model already holds.
  connect(zero_amounts_, &QRadioButton::toggled, this, [this](bool on) { model_.RadioGroup2Click(on ? 1 : 0); });
  // Changing the row count or the current cell in Repaint fires this too, and would overwrite the
  // model's current row with a passing one.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (!repainting_) model_.SetCurrent(row);
  });
  // Storing a voucher as a template: a number or a name typed into the list
  // is stored as its cell is left. Enter goes from the number to the name,
  // and from the name to the next row's number.
  TGridEditingRules rules;
  // Returning false keeps the editor open with the typed text. After a success the list is painted
  // anew, because a new number can move the template to another row.
  rules.Store = [this](int row, int column, const QString& text) {
    const std::optional<Cp932String> typed = GridCellText(text);
    if (!typed) return false;
    const bool stored = column == 0 ? model_.SetHeadID(row, *typed) : model_.RenameHead(row, *typed);
    if (stored) Repaint();
    return stored;
  };
  rules.Enter = [this](int row, int column) {
    // The number's row is taken from the model, not from row, because storing may have moved it:
    // in a list of 5 and 8, typing 9 over 5 takes the template from row 0 to row 1, and Enter goes
    // to the name there.
    return column == 1 ? TGridCell{row + 1, 0} : TGridCell{model_.Current(), 1};
  };
  new TGridEditing(grid_, std::move(rules));
  connect(add, &QPushButton::clicked, this, [this] {
    // A refused number repaints nothing, and the typed number and name stay in their fields.
    if (model_.AppendHead(new_id_->value(), Cp932String::FromUtf8(new_name_->text().toStdString()))) Repaint();
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    model_.DeleteHead();
    Repaint();
  });
  // selection is captured by value, since the constructor's parameter is gone by the time of the
  // click.
  connect(run, &QPushButton::clicked, this, [this, selection] {
    if (selection)
      model_.SelectClick();
    else
      model_.RegisterClick();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    // The result is set before reject() ends the dialog, so it is in place when the caller goes
    // on.
    model_.CancelClick();
    reject();
  });
  resize(560, 380);
  Repaint();
}

// Only the model's query is closed; the model itself belongs to the caller and outlives the
// dialog.
TShiwakeMem3::~TShiwakeMem3() { model_.FormClose(); }

void TShiwakeMem3::Repaint() {
  repainting_ = true;
  // Both buttons of a pair are set, but the one given true does the work: the radio buttons
  // exclude each other, so checking one clears the other.
  all_->setChecked(model_.FilterIndex() == 0);
  per_dept_->setChecked(model_.FilterIndex() == 1);
  with_amounts_->setChecked(!model_.ZeroAmounts());
  zero_amounts_->setChecked(model_.ZeroAmounts());
  const auto& heads = model_.Heads();
  grid_->setRowCount(static_cast<int>(heads.size()));
  for (int row = 0; row < static_cast<int>(heads.size()); ++row) {
    auto* id = new QTableWidgetItem(QString::number(heads[row].ID));
    auto* name = new QTableWidgetItem(TemplateText(heads[row].Name));
    // Only a voucher being stored as a template edits the list.
    if (model_.SelectionMode())
      for (QTableWidgetItem* item : {id, name}) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    // The table owns its items and deletes the one replaced, so old rows need no clearing first.
    grid_->setItem(row, 0, id);
    grid_->setItem(row, 1, name);
  }
  // The column is kept so that editing goes on where it was; it is -1 while no cell is current,
  // which max turns into the number column.
  if (model_.Current() >= 0) grid_->setCurrentCell(model_.Current(), std::max(0, grid_->currentColumn()));
  repainting_ = false;
}

}  // namespace app
