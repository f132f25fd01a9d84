/*
 * Lays out the inventory dialog and keeps its two grids, the navigators and the two edit fields in
 * step with the model's tables. A move in the account grid reloads the item grid, and a move in
 * either grid refills the school and remarks fields through ShowItem. Typing in those fields goes
 * the other way, through StoreItemField into the current item. The tables are opened on the first
 * show, not in the constructor, and the grids are attached only after that. Closing goes through
 * done, which can refuse while an edit cannot be committed.
 */
#include "app/statements/schedules/property_inventory2_view.h"

#include <algorithm>
#include <array>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/controls/data_grid_editing_view.h"
#include "app/controls/grid_editing_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/core/handler_guard.h"
#include "app/statements/schedules/property_inventory2_print.h"
#include "app/statements/schedules/property_inventory_navigator_view.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/qt_text.h"

namespace app {

// Builds the widgets and their connections only; no table is opened and no grid has a data source
// until showEvent.
TZaisan2::TZaisan2(TProgram& program, QWidget* owner) : QDialog(owner), program_(program), model_(program) {
  setObjectName("Zaisan2");
  setWindowTitle(QString::fromUtf8("財産目録"));
  resize(1010, 700);
  auto* layout = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName("PageControl1");
  auto* page = new QWidget(tabs);
  page->setObjectName("TabSheet1");
  tabs->addTab(page, QString::fromUtf8("財産明細"));
  layout->addWidget(tabs, 1);
  auto* columns = new QHBoxLayout(page);

  auto* left = new QVBoxLayout;
  account_navigator_ = new TScheduleNavigator(
      {TNavigatorButton::First, TNavigatorButton::Prior, TNavigatorButton::Next, TNavigatorButton::Last}, page);
  account_navigator_->setObjectName("DBNavigator2");
  left->addWidget(account_navigator_);
  accounts_ = new TLibXGrid(page);
  accounts_->setObjectName("LibXGrid2");
  accounts_->SetReadOnly(true);
  accounts_->SetColumns(model_.AccountColumns());
  // Lets eventFilter see Enter before the account grid does.
  accounts_->installEventFilter(this);
  left->addWidget(accounts_, 1);
  // The stretch factors 3 and 7 give the accounts about 30% of the width and the items about 70%.
  columns->addLayout(left, 3);

  auto* right = new QVBoxLayout;
  auto* top = new QHBoxLayout;
  item_navigator_ = new TScheduleNavigator({TNavigatorButton::First, TNavigatorButton::Prior, TNavigatorButton::Next,
                                            TNavigatorButton::Last, TNavigatorButton::Insert, TNavigatorButton::Delete,
                                            TNavigatorButton::Edit, TNavigatorButton::Post, TNavigatorButton::Cancel},
                                           page);
  item_navigator_->setObjectName("DBNavigator1");
  top->addWidget(item_navigator_);
  auto* hint = new QLabel(
      QString::fromUtf8("明細行を追加したい場合は、整列番号を１００番以下追加してください。\n行番号１００番以上は自動的に設定されます。"),
      page);
  hint->setObjectName("Label2");
  top->addWidget(hint);
  top->addStretch();
  right->addLayout(top);
  items_ = new TLibXGrid(page);
  items_->setObjectName("LibXGrid1");
  items_->SetColumns(model_.ItemColumns());
  // Enter moves the item grid's cursor one column right.
  editing_ = EditDataGrid(*items_, [this](int row, int column) {
    return TGridCell{row, std::min(column + 1, items_->model()->columnCount() - 1)};
  });
  right->addWidget(items_, 1);
  auto* school_row = new QHBoxLayout;
  school_row->addWidget(new QLabel(QString::fromUtf8("所属"), page));
  school_ = new QLineEdit(page);
  school_->setObjectName("DBEdit1");
  school_row->addWidget(school_, 1);
  right->addLayout(school_row);
  right->addWidget(new QLabel(QString::fromUtf8("明細行の備考"), page));
  remarks_ = new QPlainTextEdit(page);
  remarks_->setObjectName("DBMemo1");
  remarks_->setMaximumHeight(110);
  right->addWidget(remarks_);
  columns->addLayout(right, 7);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* print = new QPushButton(QString::fromUtf8("印　刷"), this);
  print->setObjectName("Button6");
  auto* close = new QPushButton(QString::fromUtf8("閉じる"), this);
  close->setObjectName("BitBtn1");
  for (QPushButton* button : {print, close}) {
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter, which moves the
    // cursor on this screen, could then press one of them.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);

  // Moving to another account changes which items are shown, so both grids reload before the
  // fields are filled from the new current item.
  account_navigator_->OnAction = [this] {
    accounts_->Model().Rows().Reload();
    items_->Model().Rows().Reload();
    ShowItem();
  };
  item_navigator_->OnAction = [this] {
    items_->Model().Rows().Reload();
    ShowItem();
  };
  // Covers moves made in the grid itself, by mouse or keys, which do not pass through the
  // navigator.
  connect(accounts_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    items_->Model().Rows().Reload();
    ShowItem();
  });
  connect(items_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowItem(); });
  // The textEdited signal comes from the user's typing only, so ShowItem's setText does not
  // trigger it.
  connect(school_, &QLineEdit::textEdited, this, [this](const QString& text) { StoreItemField("所属", text); });
  // QPlainTextEdit has no such signal: textChanged also fires when ShowItem fills the field, and
  // showing_item_ keeps that from being stored.
  connect(remarks_, &QPlainTextEdit::textChanged, this, [this] { StoreItemField("備考", remarks_->toPlainText()); });
  connect(print, &QPushButton::clicked, this, [this] {
    Guarded([&] { PreviewPropertyInventory2(program_, model_, this); });
    // Printing runs the model's own step over the items first, so the grid reads its rows again
    // afterwards.
    items_->Model().Rows().Reload();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The grids are child widgets and are deleted by the base class, after model_ is already gone.
// Detaching them here keeps them from reaching its data sources then.
TZaisan2::~TZaisan2() {
  accounts_->SetDataSource(nullptr);
  items_->SetDataSource(nullptr);
}

// With no current item, or with the table closed, both fields are emptied and locked, so there is
// nowhere to type text that has no row.
void TZaisan2::ShowItem() {
  // Must be set before the fields are filled; otherwise showing an item would count as typing and
  // put it into edit mode.
  showing_item_ = true;
  kura::TKuraTable& items = model_.Items();
  const bool on_item = items.Active() && !items.IsEmpty();
  school_->setText(on_item ? platform::ToQString(items.FieldByName(Cp932Name("所属"))->AsString()) : QString());
  remarks_->setPlainText(on_item ? platform::ToQString(items.FieldByName(Cp932Name("備考"))->AsString()) : QString());
  school_->setReadOnly(model_.ReadOnly() || !on_item);
  remarks_->setReadOnly(model_.ReadOnly() || !on_item);
  showing_item_ = false;
}

// Called at every change of the text, so the field holds the latest text while the row itself
// stays unposted.
void TZaisan2::StoreItemField(const char* field, const QString& text) {
  if (showing_item_) return;
  Guarded([&] {
    // Typing puts the current item into edit mode; the navigator or a move posts it.
    model_.EditItem();
    kura::TKuraTable& items = model_.Items();
    // If the item did not go into edit or insert mode, the text is not written.
    if (items.State() == platform::dsEdit || items.State() == platform::dsInsert)
      items.FieldByName(Cp932Name(field))->SetAsString(platform::FromQString(text));
  });
}

// Loads on the first show only, since a dialog gets this event again each time it is hidden and
// shown.
void TZaisan2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  // Set before loading, so a load that fails is not tried again at the next show.
  shown_ = true;
  Guarded([&] {
    // The grids let go of the tables while FormShow opens them and take them back afterwards.
    accounts_->SetDataSource(nullptr);
    items_->SetDataSource(nullptr);
    model_.FormShow();
    accounts_->SetDataSource(&model_.AccountSource());
    items_->SetDataSource(&model_.ItemSource());
    // Asked after FormShow, so the grid and the item navigator follow the state of this opening.
    items_->SetReadOnly(model_.ReadOnly());
    account_navigator_->SetDataSet(&model_.Accounts());
    item_navigator_->SetDataSet(&model_.Items());
    item_navigator_->SetReadOnly(model_.ReadOnly());
  });
  // Outside the guarded part, so the fields are emptied and locked even if loading failed.
  ShowItem();
}

// Enter is handled for the account grid alone; other keys and widgets go on to QDialog.
bool TZaisan2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == accounts_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Enter in the account grid moves the item grid's cursor one column right.
      const QModelIndex current = items_->currentIndex();
      const int columns = items_->model()->columnCount();
      // The cursor stops at the last column: of 5 columns, 3 moves to 4 and 4 stays. Without a
      // current item nothing moves.
      if (current.isValid() && current.column() + 1 < columns)
        items_->setCurrentIndex(items_->model()->index(current.row(), current.column() + 1));
      // Enter is consumed even when the cursor did not move, so neither the account grid nor the
      // dialog acts on it.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// QDialog brings accept, reject and the window's close button here, so this one check covers each
// way of closing. A failed commit leaves the dialog open with the text still in the editor.
void TZaisan2::done(int result) {
  // 閉じる stores the text being typed first.
  if (!closed_ && !editing_->Commit()) return;
  // The grids and closed_ go in together with the model's closing step; once closed_ is set, a
  // further call skips the commit as well.
  CloseGridScreenOnce(closed_, std::array<TLibXGrid*, 2>{accounts_, items_}, [this] { model_.FormClose(); });
  QDialog::done(result);
}

}  // namespace app
