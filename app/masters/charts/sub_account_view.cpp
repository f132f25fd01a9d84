/*
 * Shows sub-accounts in two dialogs, each a two-column grid redrawn from its model after a
 * successful store. In THojokamoku a changed cell marks its row in dirty_row_, and RowLeft hands
 * that row to the model's Post when the cursor changes row, a row is added or the dialog closes. A
 * refused row stays marked, which is what holds the dialog open. Tkamoku_hojo takes names for the
 * department chosen in its combo box, stores them through the rules given to TGridEditing, and
 * commits an open cell in done before it closes.
 */
#include "app/masters/charts/sub_account_view.h"

#include <algorithm>
#include <optional>

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/controls/grid_editing_view.h"
#include "platform/data/abort.h"
#include "platform/ui/qt_unsaved_guard.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// A cell that was not filled has no item, as in a freshly inserted row; it reads as empty text.
QString CellText(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

}  // namespace

THojokamoku::THojokamoku(std::string database, const platform::Cp932String& account_code, int flg_h, QWidget* owner)
    : QDialog(owner), model_(std::move(database), account_code, flg_h) {
  setObjectName("Hojokamoku");
  setWindowTitle(platform::CaptionText("補助科目の設定"));
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  grid_ = new QTableWidget(0, 2, this);
  grid_->setObjectName("DBGrid1");
  grid_->setHorizontalHeaderLabels({platform::CaptionText("コード"), platform::CaptionText("補助科目名")});
  grid_->verticalHeader()->hide();
  grid_->setColumnWidth(1, 220);
  left->addWidget(grid_);
  left->addWidget(new QLabel(platform::CaptionText("追加は最下段で［↓］キーを押してください。"), this));
  layout->addLayout(left);
  auto* right = new QVBoxLayout;
  auto* remove = new QPushButton(platform::CaptionText("削    除"), this);
  remove->setObjectName("Button1");
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter meant for the grid
  // could then press one.
  remove->setAutoDefault(false);
  right->addWidget(remove);
  auto* add = new QPushButton(platform::CaptionText("追加"), this);
  add->setAutoDefault(false);
  right->addWidget(add);
  std::string legend;
  for (const platform::Cp932String& line : model_.Legend()) legend += line.ToUtf8() + "\n";
  right->addWidget(new QLabel(QString::fromStdString(legend), this));
  auto* close = new QPushButton(platform::CaptionText("閉じる"), this);
  close->setAutoDefault(false);
  right->addWidget(close);
  right->addStretch();
  layout->addLayout(right);

  connect(remove, &QPushButton::clicked, this, [this] {
    // Whatever Delete answers, the mark is cleared and the grid redrawn from the model. On a new
    // row not stored yet Delete returns false, and the redraw alone removes the row.
    model_.Delete(grid_->currentRow());
    dirty_row_ = -1;
    Repaint();
  });
  connect(add, &QPushButton::clicked, this, [this] { AddRow(); });
  grid_->installEventFilter(this);
  // Escape is no command of the editor while a row is typed and not
  // stored; every close (閉じる, the close box, the main window's) stores it
  // first, and a row refused keeps the editor open.
  platform::GuardUnsavedData(
      *this, [this] { return dirty_row_ >= 0 || CellBeingTyped(); },
      [this] { return StoreTypedRow(); });
  connect(close, &QPushButton::clicked, this, [this] { this->close(); });
  connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) {
    // Cells written by the code raise cellChanged as well; without this test a redraw would mark
    // rows as typed.
    if (repainting_) return;
    if (column == 0) {
      // Leaving the code cell keeps only a valid code.
      const platform::Cp932String kept = SubAccountEditorModel::DBGrid1ColExit(platform::FromQString(CellText(grid_, row, 0)));
      repainting_ = true;
      // An invalid code such as "12" becomes empty here. The setText raises cellChanged again,
      // hence the flag around it.
      grid_->item(row, 0)->setText(platform::ToQString(kept));
      repainting_ = false;
    }
    dirty_row_ = row;
  });
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous_row, int) {
    // Moving between the two cells of a row stores nothing, so a new row can get its code and then
    // its name before Post checks them together.
    if (dirty_row_ >= 0 && previous_row == dirty_row_ && row != previous_row) RowLeft(previous_row);
  });
}

void THojokamoku::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The rows are read on each show. An exception is reported here instead of passing through Qt's
  // event dispatch, and the grid then shows what the model holds.
  try {
    model_.FormActivate();
  } catch (...) {
    platform::HandleApplicationException();
  }
  Repaint();
}

bool THojokamoku::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the key before the grid moves its cursor. In an empty grid currentRow is -1
  // and rowCount() - 1 is -1 too, so ↓ also adds the first row.
  if (watched == grid_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && grid_->currentRow() == grid_->rowCount() - 1) {
    AddRow();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void THojokamoku::AddRow() {
  // A cell still being typed in hands its text over as its editor loses the
  // focus; the row is stored first, and one refused keeps the cursor.
  grid_->setFocus();
  if (dirty_row_ >= 0) RowLeft(dirty_row_);
  // RowLeft clears the mark only when the row was stored, so a mark still set means a refusal.
  if (dirty_row_ >= 0) return;
  // A new row not typed in yet stays the only one.
  if (grid_->rowCount() == static_cast<int>(model_.Rows().size())) {
    repainting_ = true;
    grid_->insertRow(grid_->rowCount());
    repainting_ = false;
  }
  grid_->setCurrentCell(grid_->rowCount() - 1, 0);
  grid_->setFocus();
}

// An editor that was closed can remain a child of the viewport, hidden, until Qt deletes it;
// therefore only visible ones count.
bool THojokamoku::CellBeingTyped() const {
  for (QLineEdit* editor : grid_->viewport()->findChildren<QLineEdit*>())
    if (editor->isVisible()) return true;
  return false;
}

bool THojokamoku::StoreTypedRow() {
  // The open editor has to give up its text first: that raises cellChanged, which sets dirty_row_
  // for the test below. With nothing typed the answer is true.
  platform::HandOverOpenEditor(*this);
  if (dirty_row_ >= 0) RowLeft(dirty_row_);
  return dirty_row_ < 0;
}

// Turns a grid row into the model's row number. With two rows stored, grid row 1 edits the second
// and grid row 2 becomes -1, a new one. On a refusal the grid is left alone, so the typed text
// stays for correction.
void THojokamoku::RowLeft(int row) {
  const int stored = row < static_cast<int>(model_.Rows().size()) ? row : -1;
  if (model_.Post(stored, platform::FromQString(CellText(grid_, row, 0)), platform::FromQString(CellText(grid_, row, 1)))) {
    // Cleared before Repaint, since shrinking the grid can move the current cell and the handler
    // would otherwise store the row again.
    dirty_row_ = -1;
    Repaint();
  }
}

void THojokamoku::Repaint() {
  // setItem raises cellChanged for each cell, which must not count as typing. The grid owns the
  // items and deletes those it replaces.
  repainting_ = true;
  grid_->setRowCount(static_cast<int>(model_.Rows().size()));
  for (int i = 0; i < static_cast<int>(model_.Rows().size()); ++i) {
    grid_->setItem(i, 0, new QTableWidgetItem(platform::ToQString(model_.Rows()[i].hojo_CD)));
    grid_->setItem(i, 1, new QTableWidgetItem(platform::ToQString(model_.Rows()[i].name)));
  }
  repainting_ = false;
}

Tkamoku_hojo::Tkamoku_hojo(TProgram& program, const platform::Cp932String& account_code, QWidget* owner)
    : QDialog(owner), model_(program, account_code) {
  setObjectName("kamoku_hojo");
  setWindowTitle(platform::CaptionText("会計別の補助科目名称"));
  auto* layout = new QVBoxLayout(this);
  departments_ = new QComboBox(this);
  departments_->setObjectName("ComboBox1");
  layout->addWidget(departments_);
  grid_ = new QTableWidget(0, 2, this);
  grid_->setObjectName("DBGrid1");
  grid_->setHorizontalHeaderLabels({platform::CaptionText("コード"), platform::CaptionText("補助科目名")});
  grid_->verticalHeader()->hide();
  grid_->setColumnWidth(1, 220);
  // Only the name takes typing; Enter goes one row down.
  TGridEditingRules rules;
  rules.Editable = [](int, int column) { return column == 1; };
  rules.Store = [this](int row, int, const QString& text) { return StoreName(row, text); };
  // Enter stops at the last row: with three rows, row 1 goes to 2, and row 2 gives min(3, 2) and
  // stays.
  rules.Enter = [this](int row, int column) { return TGridCell{std::min(row + 1, grid_->rowCount() - 1), column}; };
  editing_ = new TGridEditing(grid_, std::move(rules));
  layout->addWidget(grid_);
  layout->addWidget(new QLabel(platform::CaptionText(
                                   "補助科目名の変更しか出来ません。\n補助科目の追加をしたい場合は、\n"
                                   "勘定科目の設定画面で追加してから\nこの画面に再度入ってください。\n"
                                   "補助科目名を空白にすると、共通の\n補助科目名になります。\n"
                                   "補助科目名を表示させたくない場合は\n空白のスペースを一文字入れてください。"),
                               this));
  auto* close = new QPushButton(platform::CaptionText("閉じる"), this);
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close);
  // `activated` comes from the user's choice, not from setCurrentIndex, so Repaint can refill the
  // box without starting another department change.
  connect(departments_, &QComboBox::activated, this, [this](int index) {
    model_.ComboBox1Change(index);
    Repaint();
  });
}

// Text that GridCellText turns down, a refusal by the model and an exception all give false. After
// a store the grid is redrawn, as the model's name may differ from the typed one.
bool Tkamoku_hojo::StoreName(int row, const QString& text) {
  const std::optional<platform::Cp932String> name = GridCellText(text);
  if (!name) return false;
  bool stored = false;
  try {
    stored = model_.SetName(row, *name);
  } catch (...) {
    platform::HandleApplicationException();
  }
  if (stored) Repaint();
  return stored;
}

// QDialog sends accept, reject and the close box through done, so this one check covers them all.
void Tkamoku_hojo::done(int result) {
  // 閉じる stores the name being typed first; a name refused keeps the
  // screen open with it.
  if (!editing_->Commit()) return;
  QDialog::done(result);
}

void Tkamoku_hojo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  try {
    model_.FormActivate();
  } catch (...) {
    platform::HandleApplicationException();
  }
  Repaint();
}

void Tkamoku_hojo::Repaint() {
  departments_->clear();
  for (const platform::Cp932String& name : model_.Departments()) departments_->addItem(platform::ToQString(name));
  // clear() dropped the selection, so the department shown is set again once the names are in.
  departments_->setCurrentIndex(model_.Shown());
  grid_->setRowCount(static_cast<int>(model_.Rows().size()));
  for (int i = 0; i < static_cast<int>(model_.Rows().size()); ++i) {
    auto* code = new QTableWidgetItem(platform::ToQString(model_.Rows()[i].hojo_CD));
    code->setFlags(code->flags() & ~Qt::ItemIsEditable);
    grid_->setItem(i, 0, code);
    grid_->setItem(i, 1, new QTableWidgetItem(platform::ToQString(model_.Rows()[i].name)));
  }
}

}  // namespace app
