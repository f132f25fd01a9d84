/*
 * Lays out the dialog that shows and edits the inventory lines and ties its widgets to the model
 * the dialog holds by value. The constructor only builds and connects widgets; Reload fills them
 * from the model, run under Guarded by the first showEvent. Option controls write straight into
 * the model, which the print and Excel buttons then call. Closing goes through done, which commits
 * the open cell editor before the model's FormClose runs.
 */
#include "app/statements/schedules/property_inventory_view.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/data_grid_editing_view.h"
#include "app/controls/grid_editing_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/ledger_print_choice_view.h"
#include "app/core/handler_guard.h"
#include "app/statements/schedules/property_inventory_navigator_view.h"
#include "app/statements/schedules/property_inventory_print.h"
#include "engine/components/kura_table.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// Index counts the buttons in the order findChildren returns them. QList::value gives null for an
// index out of range, so such an index changes nothing. setChecked emits toggled but not clicked.
void Choose(QWidget* group, int index) {
  if (auto* button = group->findChildren<QAbstractButton*>().value(index)) button->setChecked(true);
}

}  // namespace

Tzaisan::Tzaisan(TProgram& program, QWidget* owner) : QDialog(owner), program_(program), model_(program) {
  setObjectName("zaisan");
  setWindowTitle(QString::fromUtf8("財産目録"));
  resize(1000, 680);
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* top = new QHBoxLayout;
  navigator_ = new TScheduleNavigator({TNavigatorButton::First, TNavigatorButton::Prior, TNavigatorButton::Next,
                                       TNavigatorButton::Last, TNavigatorButton::Insert, TNavigatorButton::Delete,
                                       TNavigatorButton::Edit, TNavigatorButton::Post, TNavigatorButton::Cancel},
                                      this);
  navigator_->setObjectName("DBNavigator1");
  top->addWidget(navigator_);
  auto* hint = new QLabel(QString::fromUtf8("行を追加する場合\n[+]を押して、行挿入をしてください。"), this);
  hint->setObjectName("Label1");
  top->addWidget(hint);
  top->addStretch();
  left->addLayout(top);
  grid_ = new TLibXGrid(this);
  grid_->setObjectName("LibXGrid1");
  grid_->SetColumns(model_.GridColumns());
  // Enter moves to the next column, and from the amount back to the code.
  editing_ = EditDataGrid(*grid_, [this](int row, int column) {
    // The row stays the same: with four columns, column 3 gives (3 + 1) % 4 = 0, the first cell of
    // that row.
    return TGridCell{row, (column + 1) % grid_->model()->columnCount()};
  });
  left->addWidget(grid_, 1);
  layout->addLayout(left, 1);

  auto* side = new QVBoxLayout;
  // The callback reads start_page_panel_ when it runs; the panel is created just below, so nothing
  // may trigger this choice before then.
  QGroupBox* pages = LedgerPrintChoice(this, "RadioGroup5", "ページ数の印刷", {"す　る", "しない"}, 0, false,
                                       [this](int value) {
                                         model_.RadioGroup5 = value;
                                         start_page_panel_->setVisible(model_.StartPageVisible());
                                       });
  side->addWidget(pages);
  start_page_panel_ = new QWidget(this);
  start_page_panel_->setObjectName("Panel3");
  auto* start_layout = new QHBoxLayout(start_page_panel_);
  start_layout->addWidget(new QLabel(QString::fromUtf8("開始ページ番号"), start_page_panel_));
  auto* start_page = new QLineEdit(QString::fromStdString(model_.Edit3), start_page_panel_);
  start_page->setObjectName("Edit3");
  start_layout->addWidget(start_page);
  connect(start_page, &QLineEdit::textChanged, this, [this](const QString& text) { model_.Edit3 = text.toStdString(); });
  side->addWidget(start_page_panel_);
  QGroupBox* zero = nullptr;
  QGroupBox* notes = LedgerPrintChoice(this, "RadioGroup2", "注記印刷", {"す　る", "しない"}, 0, false,
                                       [this](int value) {
                                         model_.RadioGroup2Click(value);
                                         // RadioGroup2Click can change the model's RadioGroup1, so
                                         // the buttons of that group are set again from the model
                                         // to keep screen and model alike.
                                         Choose(zero_group_, model_.RadioGroup1);
                                       });
  side->addWidget(notes);
  zero = LedgerPrintChoice(this, "RadioGroup1", "注記あり0円科目印刷", {"す　る", "しない"}, 0, false,
                           [this](int value) { model_.RadioGroup1Click(value); });
  // Kept as a member because both the notes callback above and Reload set this group's buttons
  // from the model.
  zero_group_ = zero;
  side->addWidget(zero);
  auto* spacing = new QHBoxLayout;
  spacing->addWidget(new QLabel(QString::fromUtf8("行間"), this));
  auto* row_height = new QLineEdit(QString::fromStdString(model_.Edit1), this);
  row_height->setObjectName("Edit1");
  connect(row_height, &QLineEdit::textChanged, this, [this](const QString& text) { model_.Edit1 = text.toStdString(); });
  spacing->addWidget(row_height);
  side->addLayout(spacing);
  side->addStretch();
  auto* print = new QPushButton(QString::fromUtf8("印　刷"), this);
  print->setObjectName("Button2");
  auto* excel = new QPushButton(QString::fromUtf8("エクセル出力"), this);
  excel->setObjectName("Button3");
  auto* close = new QPushButton(QString::fromUtf8("閉じる"), this);
  close->setObjectName("BitBtn1");
  for (QPushButton* button : {print, excel, close}) {
    // Push buttons in a QDialog are auto-default, so Enter in a line edit could press one. Turning
    // that off keeps Enter for typing.
    button->setAutoDefault(false);
    side->addWidget(button);
  }
  layout->addLayout(side);

  // The navigator works on the data set, not through the grid, so the grid's rows are read again
  // after its action.
  navigator_->OnAction = [this] { grid_->Model().Rows().Reload(); };
  connect(print, &QPushButton::clicked, this, [this] {
    Guarded([&] { PreviewPropertyInventory(program_, model_.Button2Click(), this); });
  });
  connect(excel, &QPushButton::clicked, this, [this] {
    Guarded([&] { model_.Button3Click(); });
  });
  // reject ends in the overridden done, so this button commits the typed text like the other ways
  // of closing.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// model_ is destroyed before the QDialog base deletes the child widgets, so the grid must let go
// of the model's source first.
Tzaisan::~Tzaisan() { grid_->SetDataSource(nullptr); }

void Tzaisan::Reload() {
  // The grid is detached while FormShow prepares the rows. ReadOnly, Caption and RadioGroup1 are
  // read only after it, so the widgets show the state it leaves.
  grid_->SetDataSource(nullptr);
  model_.FormShow();
  grid_->SetDataSource(&model_.Source());
  grid_->SetReadOnly(model_.ReadOnly());
  navigator_->SetDataSet(&model_.Zaisan());
  navigator_->SetReadOnly(model_.ReadOnly());
  setWindowTitle(QString::fromUtf8(model_.Caption().c_str()));
  Choose(zero_group_, model_.RadioGroup1);
  // The cursor waits in the note column of the first line.
  grid_->setCurrentIndex(grid_->model()->index(0, 2));
  grid_->setFocus();
}

void Tzaisan::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  // Set before Reload, so hiding and showing the dialog again, or a failed first load, does not
  // load a second time.
  shown_ = true;
  Guarded([&] { Reload(); });
}

void Tzaisan::done(int result) {
  // 閉じる stores the text being typed first.
  if (!closed_ && !editing_->Commit()) return;
  CloseGridScreenOnce(closed_, {&grid_, 1}, [this] { model_.FormClose(); });
  QDialog::done(result);
}

}  // namespace app
