/*
 * Shows the trial balance as three read-only grids with the period, commands and totals around
 * them. A click or tab change becomes one command passed to Run, which guards it and then has
 * Repaint copy the model's state back into the widgets. Showing the dialog activates the model and
 * only then ties each grid to its data source. The tab number is shared by the captions, grids,
 * sources and queries, so their order must agree. The grids point into the model, and the
 * destructor has to part them before the model goes.
 */
#include "app/ledgers/trial_balance/trial_balance_view.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/controls/amount_column_view.h"
#include "app/controls/edit_ex_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/ledger_screen_view.h"
#include "app/core/handler_guard.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::Cp932String;

// Hidden columns at the end of every grid: the marks the colouring and the
// side screens read.
constexpr int kHiddenMarks = 2;  // FlgA, FlgD

// The balance sheet gets 8 columns, the other two tabs 11, with 予算, 差異 and 比 added. Field names
// are turned into CP932 bytes, the form in which the query's fields are looked up.
std::vector<TGridColumn> TrialBalanceColumns(int tab) {
  auto c = [](const char* field, const char* title, int width, bool amount = false) {
    return TGridColumn{Cp932String::FromUtf8(field).bytes(), Cp932String::FromUtf8(title), width, amount};
  };
  std::vector<TGridColumn> columns = {c("code", "コード", 56), c("科目名", "科目名", 200)};
  if (tab != 0) columns.push_back(c("予算", "予    算", 100, true));
  for (TGridColumn column : {c("前残高", "前 残 高", 100, true), c("借方", "借    方", 100, true),
                             c("貸方", "貸    方", 100, true), c("残高合計", "当 残 高", 100, true)})
    columns.push_back(column);
  if (tab != 0) {
    columns.push_back(c("差異", "差    異", 100, true));
    columns.push_back(c("比", "比（％）", 64));
  }
  // These two must stay at the end with FlgD last, because the row colouring counts back from the
  // last column. Width 0 keeps them out of sight.
  columns.push_back(c("FlgA", "FlgA", 0));
  columns.push_back(c("FlgD", "FlgD", 0));
  return columns;
}

// Draws a row of an account with sub-accounts in red and gives the code,
// name and closing-balance columns their own backgrounds.
class TrialBalanceRowColours : public QStyledItemDelegate {
 public:
  // The grid is also the delegate's parent and deletes it, so the reference to the grid stays good
  // for the delegate's life.
  TrialBalanceRowColours(TLibXGrid& grid, int tab) : QStyledItemDelegate(&grid), grid_(grid), tab_(tab) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base class fills the option from the model first; called later, it would overwrite the
    // colours set below.
    QStyledItemDelegate::initStyleOption(option, index);
    const TDataSetRows& rows = grid_.Model().Rows();
    const int columns = static_cast<int>(rows.Columns().size());
    // The last column is FlgD, and "1" there marks an account with sub-accounts. Every cell looks
    // at its own row's mark, so the whole row turns red.
    if (rows.CellText(index.row(), columns - 1).bytes() == "1")
      option->palette.setColor(QPalette::Text, QColor(255, 0, 0));
    // Counts back over the hidden marks to 残高合計: 8 - 2 - 1 = 5 on the balance sheet, and 11 - 2 -
    // 3 = 6 on the other tabs, where 差異 and 比 follow it.
    const int closing = columns - kHiddenMarks - (tab_ == 0 ? 1 : 3);
    if (index.column() < 2) option->backgroundBrush = QColor(0xff, 0xff, 0xe0);
    if (index.column() == closing) option->backgroundBrush = QColor(0xe0, 0xf0, 0xff);
  }

 private:
  TLibXGrid& grid_;
  int tab_;
};

}  // namespace

Tshisanhyou1::Tshisanhyou1(TProgram& program, TTrialBalanceRequest* handover, QWidget* owner)
    : QDialog(owner), model_(program, handover) {
  setObjectName("shisanhyou1");
  resize(1024, 690);
  auto* layout = new QVBoxLayout(this);

  // The row fits a 1024-pixel screen: close spacing, a slim radio group.
  auto* top = new QHBoxLayout;
  top->setSpacing(4);
  QPushButton* period = LedgerButton(this, "Button1", "集計期間");
  top->addWidget(period);
  from_ = new QLineEdit(this);
  from_->setObjectName("DBEdit1");
  to_ = new QLineEdit(this);
  to_->setObjectName("DBEdit2");
  for (QLineEdit* edit : {from_, to_}) {
    edit->setReadOnly(true);
    edit->setMaximumWidth(100);
  }
  top->addWidget(from_);
  top->addWidget(new QLabel(platform::CaptionText("～"), this));
  top->addWidget(to_);

  auto* zero = new QGroupBox(platform::CaptionText("０円科目の表示"), this);
  zero->setObjectName("RadioGroup1");
  auto* zero_layout = new QHBoxLayout(zero);
  zero_layout->setContentsMargins(6, 2, 6, 2);
  show_zero_ = new QRadioButton(platform::CaptionText("する"), zero);
  hide_zero_ = new QRadioButton(platform::CaptionText("しない"), zero);
  show_zero_->setChecked(true);
  zero_layout->addWidget(show_zero_);
  zero_layout->addWidget(hide_zero_);
  auto* zero_group = new QButtonGroup(zero);
  // The ids are the values RadioGroup1Click receives: 0 shows accounts without figures, 1 hides
  // them.
  zero_group->addButton(show_zero_, 0);
  zero_group->addButton(hide_zero_, 1);
  top->addWidget(zero);

  sub_accounts_ = LedgerButton(this, "Button4", "補助科目集計");
  sub_accounts_->setToolTip(platform::CaptionText("補助科目をつけた科目で実行してください。"));
  descriptions_ = LedgerButton(this, "Button5", "摘要名集計");
  descriptions_->setToolTip(platform::CaptionText("カーソル位置の科目で、摘要名による集計をします。"));
  QPushButton* print = LedgerButton(this, "Button2", "印　　刷");
  QPushButton* excel = LedgerButton(this, "Button3", "エクセル出力");
  QPushButton* check = LedgerButton(this, "Button8", "P/LとC/Fの点検");
  QPushButton* close = LedgerButton(this, "BitBtn1", "閉じる");
  for (QPushButton* button : {sub_accounts_, descriptions_, print, excel, check}) top->addWidget(button);
  top->addStretch();
  top->addWidget(close);
  layout->addLayout(top);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  const char* captions[] = {"貸借対照表", "消費収支計算書", "資金収支計算書"};
  for (int tab = 0; tab < TrialBalanceModel::kTabCount; ++tab) {
    auto* grid = new TLibXGrid(pages_);
    grid->setObjectName(QString("FixDBGrid%1").arg(tab + 1));
    grid->SetReadOnly(true);
    grid->SetColumns(TrialBalanceColumns(tab));
    // A view does not take ownership of its delegate, so the grid is passed as parent to have it
    // deleted.
    grid->setItemDelegate(new TrialBalanceRowColours(*grid, tab));
    grid->Model().SheetName = Cp932String::FromUtf8(captions[tab]);
    grids_[tab] = grid;
    pages_->addTab(grid, platform::CaptionText(captions[tab]));
  }
  layout->addWidget(pages_, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  debit_ = new TEditEx(this);
  debit_->setObjectName("EditEx1");
  credit_ = new TEditEx(this);
  credit_->setObjectName("EditEx2");
  bottom->addWidget(new QLabel(platform::CaptionText("借方合計"), this));
  bottom->addWidget(debit_);
  bottom->addWidget(new QLabel(platform::CaptionText("貸方合計"), this));
  bottom->addWidget(credit_);
  for (TEditEx* edit : {debit_, credit_}) {
    edit->setReadOnly(true);
    edit->SetAlignment(TAlignment::taRightJustify);
    edit->SetThousands(true);
    edit->setMaximumWidth(160);
    FitAmountBox(*edit);
  }
  layout->addLayout(bottom);

  connect(period, &QPushButton::clicked, this, [this] { Run([this] { model_.Button1Click(this); }); });
  // idClicked reports clicks only, so the setChecked above does not run a command.
  connect(zero_group, &QButtonGroup::idClicked, this,
          [this](int index) { Run([this, index] { model_.RadioGroup1Click(index); }); });
  // Connected only after the tabs are in place: adding the first page makes it current and emits
  // currentChanged, which would run the model and repaint a half-built screen.
  connect(pages_, &QTabWidget::currentChanged, this,
          [this](int tab) { Run([this, tab] { model_.PageControl1Change(tab); }); });
  // Print, the two side totals and the check are each followed by FormActivate, the same call that
  // showing the dialog makes, so the model is brought up to date when the command returns. Both
  // calls share one guarded command, so an error in the first skips the second.
  connect(print, &QPushButton::clicked, this, [this] { Run([this] { model_.Button2Click(this); model_.FormActivate(); }); });
  // Exports the grid of the page the model holds as active; this command works on the grid and not
  // through a model handler.
  connect(excel, &QPushButton::clicked, this, [this] { Run([this] { grids_[model_.ActivePage()]->CopyExcel(); }); });
  connect(sub_accounts_, &QPushButton::clicked, this, [this] { Run([this] { model_.Button4Click(this); model_.FormActivate(); }); });
  connect(descriptions_, &QPushButton::clicked, this, [this] { Run([this] { model_.Button5Click(this); model_.FormActivate(); }); });
  connect(check, &QPushButton::clicked, this, [this] { Run([this] { model_.Button8Click(this); model_.FormActivate(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// model_ is a member and is destroyed right after this body, while the grids live on until the
// QWidget base class deletes its children. Without this they would hold pointers to sources that
// no longer exist.
Tshisanhyou1::~Tshisanhyou1() {
  for (TLibXGrid* grid : grids_) grid->SetDataSource(nullptr);
}

// Qt sends this event each time the dialog is shown, not just the first time, so Activate has to
// bear being repeated.
void Tshisanhyou1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Activate();
}

void Tshisanhyou1::Activate() {
  Run([this] {
    model_.FormActivate();
    // The sources are attached after FormActivate has run, and a grid that already has its source
    // is left alone on later activations.
    for (int tab = 0; tab < TrialBalanceModel::kTabCount; ++tab)
      if (grids_[tab]->DataSource() != &model_.Source(tab)) grids_[tab]->SetDataSource(&model_.Source(tab));
  });
}

template <class Command>
void Tshisanhyou1::Run(Command command) {
  // Repaint follows even when the command failed, so the screen shows the state the model was
  // really left in.
  Guarded(command);
  Repaint();
}

void Tshisanhyou1::Repaint() {
  setWindowTitle(QString::fromStdString(model_.Caption()));
  from_->setText(QString::fromStdString(model_.PeriodFrom()));
  to_->setText(QString::fromStdString(model_.PeriodTo()));
  debit_->SetText(model_.DebitTotalText());
  credit_->SetText(model_.CreditTotalText());
  // The side totals are not offered on every tab: the fund statement has neither button, so
  // visibility is asked for again after each command.
  sub_accounts_->setVisible(model_.SideButtonsVisible());
  descriptions_->setVisible(model_.SideButtonsVisible());
  // The amount formats: "#,###" on the balance sheet, "#,#" elsewhere, the
  // ratio "#.#"; the fields are made anew whenever a query opens.
  for (int tab = 0; tab < TrialBalanceModel::kTabCount; ++tab) {
    kura::TKuraQuery& query = model_.Query(tab);
    // A query that is not open has no fields to format and no rows to reload.
    if (!query.Active()) continue;
    // One list serves all tabs. FindField gives null for a field the tab's query lacks, and the
    // name is then passed over.
    for (const char* name : {"予算", "前残高", "借方", "貸方", "残高合計", "差異"})
      if (platform::TField* field = query.FindField(Cp932String::FromUtf8(name).bytes()))
        grids_[tab]->UsingSet(field, Cp932String(tab == 0 ? "#,###" : "#,#"));
    if (platform::TField* ratio = query.FindField(Cp932String::FromUtf8("比").bytes()))
      grids_[tab]->UsingSet(ratio, Cp932String("#.#"));
    // Comes after the formats are set, so the rows are read again with them.
    grids_[tab]->Model().Rows().Reload();
  }
}

// The close button and the Esc key both arrive here through reject. closed_ lets the helper tell a
// repeated call from the first, so that FormClose is not run twice.
void Tshisanhyou1::done(int result) {
  CloseGridScreenOnce(closed_, grids_, [this] { model_.FormClose(); });
  QDialog::done(result);
}

}  // namespace app
