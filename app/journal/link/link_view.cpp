/*
 * Builds the link and import dialog in code and connects it to the model, which holds the rows,
 * the chosen positions and the actions. Signals copy the current rows and the department choice
 * into the model as they change, whereas the folder text gets there only through TakeFolder, so
 * handlers that need it call that first. Actions run inside Guarded, and the affected grids are
 * then redrawn from the model's lists. Closing goes through done, which gives the model its last
 * folder text and its closing call.
 */
#include "app/journal/link/link_view.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/journal/link/link_excel.h"
#include "app/journal/link/link_list_print.h"
#include "app/journal/link/link_widgets_view.h"
#include "app/core/handler_guard.h"
#include "platform/ui/folder_picker.h"
#include "platform/ui/qt_text.h"

namespace app {
// FormCreate runs before any widget exists because the caption, the folder text, the department
// name and the first grid contents are all read from the model afterwards.
TLink::TLink(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("Link");
  Guarded([this] { model_.FormCreate(); });
  setWindowTitle(QString::fromStdString(model_.Caption()));
  auto* layout = new QVBoxLayout(this);

  auto* panel = new QHBoxLayout;
  panel->addWidget(LinkLabel(this, "Label1", "保育所会計のデータがある場所"));
  folder_ = new QLineEdit(platform::ToQString(model_.Folder), this);
  folder_->setObjectName("DirectoryEdit1");
  panel->addWidget(folder_, 1);
  QPushButton* browse = LinkButton(this, "DirectoryEdit1Button", "…");
  panel->addWidget(browse);
  panel->addWidget(LinkLabel(this, "Label4", "例） C:\\社会福祉法人会計X9\\2008"));
  close_ = LinkButton(this, "BitBtn1", "閉じる");
  panel->addWidget(close_);
  layout->addLayout(panel);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  auto* link_page = new QWidget(pages_);
  auto* link_layout = new QVBoxLayout(link_page);
  auto* buttons = new QHBoxLayout;
  QPushButton* refresh = LinkButton(link_page, "Button1", "リンクテーブル作成・更新");
  auto_link_ = LinkButton(link_page, "Button4", "資金収支自動連結");
  QPushButton* print = LinkButton(link_page, "Button3", "印刷");
  QPushButton* excel = LinkButton(link_page, "Button7", "エクセル");
  for (QPushButton* b : {refresh, auto_link_, print, excel}) buttons->addWidget(b);
  buttons->addWidget(LinkLabel(link_page, "Label5",
                               "右の表（学校法人の科目）でダブルクリックまたはエンターキーを押すと、左の表（社会福祉法人の科目）"
                               "の行ポインタのある場所に連結科目のポインタが移動します。"),
                     1);
  if (auto* hint = link_page->findChild<QLabel*>("Label5")) hint->setWordWrap(true);
  link_layout->addLayout(buttons);
  inner_ = new QTabWidget(link_page);
  inner_->setObjectName("PageControl2");
  // The column order is tied to the fill calls: they pass 2 for this grid and 3 for the fund grid,
  // the zero-based positions of the school code and the school line number in these header lists.
  links_ = LinkGrid(inner_, "LibXGrid2", {"コード", "社福科目名", "コード", "学校科目名"});
  accounts_ = LinkGrid(inner_, "LibXGrid1", {"コード", "学校科目名"});
  funds_ = LinkGrid(inner_, "LibXGrid3", {"連番", "コード", "社福科目名", "連番", "コード", "学校科目名"});
  fund_lines_ = LinkGrid(inner_, "LibXGrid4", {"連番", "コード", "学校科目名"});
  // The tab index is handed to the model's PageControl2Change, so accounts must stay at 0 and fund
  // lines at 1 unless the model changes too.
  inner_->addTab(LinkPair(inner_, links_, accounts_), QString::fromUtf8("勘定科目"));
  inner_->addTab(LinkPair(inner_, funds_, fund_lines_), QString::fromUtf8("資金収支科目"));
  link_layout->addWidget(inner_, 1);
  pages_->addTab(link_page, QString::fromUtf8("科目連結"));

  auto* import_page = new QWidget(pages_);
  auto* import_layout = new QGridLayout(import_page);
  source_ = new QGroupBox(QString::fromUtf8("読込先の会計選択"), import_page);
  source_->setObjectName("RadioGroup1");
  source_->setLayout(new QVBoxLayout);
  // Holds the buttons' ids as well as their exclusive choice; the buttons themselves are made
  // later by FillDepartments.
  source_buttons_ = new QButtonGroup(this);
  import_layout->addWidget(source_, 0, 0, 4, 1);
  import_layout->addWidget(LinkLabel(import_page, "Label6", "インポートされる部門"), 0, 1);
  auto* dept = new QLineEdit(platform::ToQString(model_.DeptName()), import_page);
  dept->setObjectName("Edit1");
  dept->setReadOnly(true);
  import_layout->addWidget(dept, 1, 1);
  QLabel* notice = LinkLabel(import_page, "Label7",
                             "実行をする前に必ず現在のデータのバックアップを取ってください。\n"
                             "予算のインポートには資金収支の連結が必要です。");
  notice->setStyleSheet("background: #ffff00;");
  import_layout->addWidget(notice, 2, 1);
  auto* run_buttons = new QHBoxLayout;
  QPushButton* vouchers = LinkButton(import_page, "Button2", "伝票インポートの実行");
  QPushButton* budgets = LinkButton(import_page, "Button9", "予算インポートの実行");
  run_buttons->addWidget(vouchers);
  run_buttons->addWidget(budgets);
  import_layout->addLayout(run_buttons, 3, 1);
  import_layout->addWidget(LinkLabel(import_page, "Label8",
                                     "【注意】\n\n部門表示が「合計」は、「自動按分仕訳」です。\n自動按分の仕訳がある場合のみ\n"
                                     "「合計」の部門に「合計」を選択してインポートしてください。"),
                           4, 1);
  import_layout->setRowStretch(5, 1);
  import_layout->setColumnStretch(0, 1);
  import_layout->setColumnStretch(1, 1);
  pages_->addTab(import_page, QString::fromUtf8("インポート"));
  layout->addWidget(pages_, 1);
  // Hidden at the start because the tab handler that sets its visibility is connected further down
  // and has not run for the first tab.
  auto_link_->setVisible(false);
  resize(1200, 800);
  // The first fill comes before the connections, so cell changes raised while the grids are being
  // filled do not overwrite the model's row positions.
  Refill();

  connect(browse, &QPushButton::clicked, this, [this] {
    // Without a chosen folder the text stays as it was. A chosen one changes only the edit field
    // here; the model sees it at the next TakeFolder.
    if (auto chosen = platform::PickFolder(Cp932String::FromUtf8("フォルダ参照"), platform::FromQString(folder_->text()), this))
      folder_->setText(platform::ToQString(*chosen));
  });
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  // The folder goes in first so that the refresh works on what the field shows now. The whole set
  // of grids is redrawn afterwards.
  connect(refresh, &QPushButton::clicked, this, [this] {
    TakeFolder();
    Guarded([this] { model_.Button1Click(); });
    Refill();
  });
  connect(auto_link_, &QPushButton::clicked, this, [this] {
    Guarded([this] { model_.Button4Click(); });
    Refill();
  });
  connect(print, &QPushButton::clicked, this, [this] { Guarded([this] { PreviewLinkList(this); }); });
  connect(excel, &QPushButton::clicked, this, [] { Guarded([] { CopyLinkTableToExcel(TLinkKind::Link); }); });
  // The model decides from the tab index whether automatic linking is offered; the button only
  // mirrors its answer.
  connect(inner_, &QTabWidget::currentChanged, this, [this](int tab) {
    model_.PageControl2Change(tab);
    auto_link_->setVisible(model_.AutoLinkVisible);
  });
  // Runs on a switch to either page. The model gets the folder before its own page handler, and
  // the department buttons are rebuilt last from the list as that handler left it.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int tab) {
    TakeFolder();
    Guarded([this, tab] { model_.PageControl1Change(tab); });
    FillDepartments();
  });
  // The signal also carries the column and the previous cell; the lambda takes the first argument
  // only. Qt reports row -1 when no cell is current, so the model's positions can hold -1.
  connect(links_, &QTableWidget::currentCellChanged, this, [this](int row) { model_.LinkRow = row; });
  connect(funds_, &QTableWidget::currentCellChanged, this, [this](int row) { model_.FundRow = row; });
  connect(accounts_, &QTableWidget::currentCellChanged, this, [this](int row) { model_.AccountRow = row; });
  connect(fund_lines_, &QTableWidget::currentCellChanged, this, [this](int row) { model_.FundLineRow = row; });
  // Double-click or Enter on this program's chart links the current row.
  connect(accounts_, &QTableWidget::activated, this, [this] {
    Guarded([this] { model_.LibXGrid1DblClick(); });
    // Linking alters only the link rows, so the chart grid beside them is left alone and keeps its
    // position.
    FillLinkGrid(links_, model_.Links, false, model_.LinkRow, {0}, 2);
  });
  connect(fund_lines_, &QTableWidget::activated, this, [this] {
    Guarded([this] { model_.LibXGrid4DblClick(); });
    FillLinkGrid(funds_, model_.Funds, true, model_.FundRow, {0}, 3);
  });
  // The school code (accounts) or line number (fund lines) typed into a
  // link grid is kept; its name comes with the next opening's check.
  EditLinkGrid(links_, [this](int row, const Cp932String& typed) {
    return Typed([&] { return model_.TypeAccountCode(row, typed); }, links_, false);
  });
  EditLinkGrid(funds_, [this](int row, const Cp932String& typed) {
    return Typed([&] { return model_.TypeFundNumber(row, typed); }, funds_, true);
  });
  // The id is the button's index in DeptItems, as given by FillDepartments.
  connect(source_buttons_, &QButtonGroup::idClicked, this, [this](int id) { model_.DeptChoice = id; });
  connect(vouchers, &QPushButton::clicked, this, [this] {
    // The close button is off while the import runs. Afterwards it takes its state from the
    // model's CloseEnabled instead of simply being switched on again.
    close_->setEnabled(false);
    Guarded([this] { model_.Button2Click(); });
    close_->setEnabled(model_.CloseEnabled);
  });
  connect(budgets, &QPushButton::clicked, this, [this] {
    close_->setEnabled(false);
    Guarded([this] { model_.Button9Click(); });
    close_->setEnabled(model_.CloseEnabled);
  });
}

// `stored` starts as false, so a store that does not run to its end counts as refused and the grid
// is not redrawn. After a success the grid is refilled at its own current row, which keeps the
// user's place while typing down a column.
bool TLink::Typed(const std::function<bool()>& store, QTableWidget* grid, bool fund) {
  bool stored = false;
  Guarded([&] { stored = store(); });
  if (stored) FillLinkGrid(grid, fund ? model_.Funds : model_.Links, fund, grid->currentRow(), {0}, fund ? 3 : 2);
  return stored;
}

// Spaces around the path are trimmed for the model only; the field keeps the text as typed.
void TLink::TakeFolder() { model_.Folder = platform::FromQString(folder_->text().trimmed()); }

// Redraws all four grids, each at the row position the model holds, so a handler that moves a
// position also moves the selection shown.
void TLink::Refill() {
  FillLinkGrid(links_, model_.Links, false, model_.LinkRow, {0}, 2);
  FillChartGrid(accounts_, model_.Accounts, false, model_.AccountRow);
  FillLinkGrid(funds_, model_.Funds, true, model_.FundRow, {0}, 3);
  FillChartGrid(fund_lines_, model_.FundLines, true, model_.FundLineRow);
}

// The old buttons are removed before the new ones are added, so ids start again at 0 and agree
// with DeptItems: its third entry gets id 2. Deleting a button also takes it out of the layout.
void TLink::FillDepartments() {
  for (QAbstractButton* button : source_buttons_->buttons()) {
    source_buttons_->removeButton(button);
    delete button;
  }
  for (std::size_t i = 0; i < model_.DeptItems.size(); ++i) {
    auto* button = new QRadioButton(platform::ToQString(model_.DeptItems[i]), source_);
    source_->layout()->addWidget(button);
    source_buttons_->addButton(button, static_cast<int>(i));
  }
}

// Both accepting and rejecting a QDialog end here, the close button included. The flag is set
// before FormClose is called, so a second call to done, even one made during that handler, does
// not close the model twice.
void TLink::done(int result) {
  if (!closed_) {
    closed_ = true;
    TakeFolder();
    Guarded([this] { model_.FormClose(); });
  }
  QDialog::done(result);
}

}  // namespace app
