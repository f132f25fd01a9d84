/*
 * Builds the converter route's dialog and wires its widgets to LinkDModel, which holds the rows,
 * the cursor rows and the folder. Button handlers call the model through Guarded, and those that
 * change link rows then call Refill to show the model again. Typed cells go through Typed, which
 * refills after a successful store. The folder text reaches the model only through TakeFolder, so
 * that must run before a model step that needs it. Closing goes through done, which runs the
 * model's FormClose once.
 */
#include "app/journal/link/link_d_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/journal/link/converter_process_view.h"
#include "app/journal/link/link_excel.h"
#include "app/journal/link/link_list_print.h"
#include "app/journal/link/link_widgets_view.h"
#include "app/core/handler_guard.h"
#include "platform/ui/folder_picker.h"
#include "platform/ui/qt_text.h"

namespace app {
TLinkD::TLinkD(TProgram& program, QWidget* owner)
    : QDialog(owner),
      model_(program, [this](const std::string& converter, const std::string& run_folder) {
        // The model starts a converter through this callback, so the view supplies the dialog as
        // first argument and the model needs no widget.
        return RunConverterProcess(this, converter, run_folder);
      }) {
  setObjectName("LinkD");
  Guarded([this] {
    // Both steps run before any widget exists, because the caption, the folder text, the
    // department name and the first Refill below all read the model.
    model_.FormCreate();
    model_.FormShow();
  });
  setWindowTitle(QString::fromStdString(model_.Caption()));
  auto* layout = new QVBoxLayout(this);

  auto* panel = new QHBoxLayout;
  panel->addWidget(LinkLabel(this, "Label1", "コンバートプログラムがある場所"));
  folder_ = new QLineEdit(platform::ToQString(model_.Folder), this);
  folder_->setObjectName("DirectoryEdit2");
  panel->addWidget(folder_, 1);
  QPushButton* browse = LinkButton(this, "DirectoryEdit2Button", "…");
  panel->addWidget(browse);
  panel->addWidget(LinkLabel(this, "Label4", "例） C:\\コンバート"));
  close_ = LinkButton(this, "BitBtn1", "閉じる");
  panel->addWidget(close_);
  layout->addLayout(panel);

  auto* pages = new QTabWidget(this);
  pages->setObjectName("PageControl1");
  auto* link_page = new QWidget(pages);
  auto* link_layout = new QVBoxLayout(link_page);
  auto* buttons = new QHBoxLayout;
  QPushButton* convert = LinkButton(link_page, "Button8", "社福データ取出");
  QLabel* arrow = LinkLabel(link_page, "Label9", "→");
  arrow->setStyleSheet("color: #ff0000; font-weight: bold;");
  read_ = LinkButton(link_page, "Button1", "社福データ読込");
  refresh_funds_ = LinkButton(link_page, "Button5", "資金収支科目テーブル作成・更新");
  auto_link_ = LinkButton(link_page, "Button4", "資金収支自動連結");
  QPushButton* print = LinkButton(link_page, "Button3", "印刷");
  QPushButton* excel = LinkButton(link_page, "Button10", "エクセル");
  QPushButton* empty = LinkButton(link_page, "Button6", "連結テーブル削除");
  QPushButton* unlink = LinkButton(link_page, "Button7", "連結学校科目削除");
  buttons->addWidget(convert);
  buttons->addWidget(arrow);
  for (QPushButton* b : {read_, refresh_funds_, auto_link_, print, excel, empty, unlink}) buttons->addWidget(b);
  buttons->addWidget(LinkLabel(link_page, "Label5",
                               "右の表でダブルクリックまたはエンターキーを押すと、\n"
                               "行ポインタのある場所に連結科目のポインタが移動します。"),
                     1);
  // The label was passed straight to addWidget without a pointer being kept, so it is looked up by
  // its object name; the test covers a lookup that finds nothing.
  if (auto* hint = link_page->findChild<QLabel*>("Label5")) hint->setWordWrap(true);
  link_layout->addLayout(buttons);
  inner_ = new QTabWidget(link_page);
  inner_->setObjectName("PageControl2");
  // Counted from 0, column 2 is the school code here, while in the fund grid below column 3 is the
  // school line number. Keep these positions when changing headers.
  links_ = LinkGrid(inner_, "LibXGrid2", {"コード", "社福科目名", "コード", "学校科目名"});
  accounts_ = LinkGrid(inner_, "LibXGrid1", {"コード", "科目名"});
  funds_ = LinkGrid(inner_, "LibXGrid3", {"連番", "コード", "社福科目名", "連番", "コード", "学校科目名"});
  fund_lines_ = LinkGrid(inner_, "LibXGrid4", {"連番", "コード", "科目名"});
  // Tab order carries meaning: the print and Excel handlers take inner tab 0 as the accounts and
  // anything else as the fund lines.
  inner_->addTab(LinkPair(inner_, links_, accounts_), QString::fromUtf8("勘定科目"));
  inner_->addTab(LinkPair(inner_, funds_, fund_lines_), QString::fromUtf8("資金収支"));
  link_layout->addWidget(inner_, 1);
  pages->addTab(link_page, QString::fromUtf8("勘定科目"));

  auto* import_page = new QWidget(pages);
  auto* import_layout = new QGridLayout(import_page);
  QLabel* mark = LinkLabel(import_page, "Label6", "社会福祉法人会計の部門です。読み込みたい部門の選択に１を入れてください。");
  mark->setStyleSheet("background: #ffff00;");
  import_layout->addWidget(mark, 0, 0);
  depts_ = LinkGrid(import_page, "DBGrid1", {"コード", "部門名", "選択"});
  // The grid spans rows 1 to 5 of the left column, and row 5 alone gets the stretch, so extra
  // height goes to the grid while the right-hand widgets stay together at the top.
  import_layout->addWidget(depts_, 1, 0, 5, 1);
  import_layout->addWidget(LinkLabel(import_page, "Label7", "インポートされる学校法人会計の部門"), 0, 1);
  auto* dept = new QLineEdit(platform::ToQString(model_.DeptName()), import_page);
  dept->setObjectName("Edit1");
  dept->setReadOnly(true);
  import_layout->addWidget(dept, 1, 1);
  QPushButton* run = LinkButton(import_page, "Button2", "インポートの実行");
  import_layout->addWidget(run, 2, 1);
  import_layout->addWidget(LinkLabel(import_page, "Label8",
                                     "この処理でインポートされるのは、仕訳伝票のみです。\n"
                                     "学校法人と社会福祉法人では科目体系が根本的にことなりますので、\n"
                                     "繰越金と予算の設定はそれぞれで行ってください。"),
                           3, 1);
  import_layout->addWidget(LinkLabel(import_page, "Label10",
                                     "【注意】\n\n部門表示が「合計」は、「自動按分仕訳」です。\n自動按分の仕訳がある場合のみ\n"
                                     "「合計」の部門に「合計」を選択してインポートしてください。"),
                           4, 1);
  import_layout->setRowStretch(5, 1);
  pages->addTab(import_page, QString::fromUtf8("インポート"));
  layout->addWidget(pages, 1);
  // The accounts tab is shown first, and these two buttons belong to the fund lines; the tab
  // handler below shows them when the model says so.
  refresh_funds_->setVisible(false);
  auto_link_->setVisible(false);
  resize(1200, 800);
  // The first fill comes before the connections, so filling the grids cannot write cursor rows
  // back into the model through the handlers below.
  Refill();

  connect(browse, &QPushButton::clicked, this, [this] {
    // A choice only changes the text box; the model gets it at the next TakeFolder. Without a
    // choice the text stays as it was.
    if (auto chosen = platform::PickFolder(Cp932String::FromUtf8("フォルダ参照"), platform::FromQString(folder_->text()), this))
      folder_->setText(platform::ToQString(*chosen));
  });
  // QDialog::reject calls the virtual done, so this button takes the same closing path as Escape.
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  connect(convert, &QPushButton::clicked, this, [this] {
    // Copies the folder first, so the conversion uses what is typed now and not the folder loaded
    // when the dialog opened.
    TakeFolder();
    Guarded([this] { model_.Button8Click(); });
  });
  connect(read_, &QPushButton::clicked, this, [this] {
    // Disabled for the length of the read so that a second click cannot start it again; afterwards
    // the model's ReadEnabled decides, so the button may stay disabled.
    read_->setEnabled(false);
    Guarded([this] { model_.Button1Click(); });
    read_->setEnabled(model_.ReadEnabled);
    Refill();
  });
  connect(refresh_funds_, &QPushButton::clicked, this, [this] {
    Guarded([this] { model_.Button5Click(); });
    Refill();
  });
  connect(auto_link_, &QPushButton::clicked, this, [this] {
    Guarded([this] { model_.Button4Click(); });
    Refill();
  });
  connect(print, &QPushButton::clicked, this, [this] {
    // Picks the link table by the inner tab: 0 prints LinkD, the other tab LinkCFD. The Excel
    // button makes the same choice.
    Guarded([this] { PreviewConverterLinkList(model_.InnerTab == 0 ? TLinkKind::LinkD : TLinkKind::LinkCFD, this); });
  });
  connect(excel, &QPushButton::clicked, this, [this] {
    Guarded([this] { CopyLinkTableToExcel(model_.InnerTab == 0 ? TLinkKind::LinkD : TLinkKind::LinkCFD); });
  });
  connect(empty, &QPushButton::clicked, this, [this] {
    Guarded([this] { model_.Button6Click(); });
    Refill();
  });
  connect(unlink, &QPushButton::clicked, this, [this] {
    Guarded([this] { model_.Button7Click(); });
    Refill();
  });
  connect(inner_, &QTabWidget::currentChanged, this, [this](int tab) {
    // The model must learn of the tab first, since FundButtonsVisible is read right after it.
    model_.PageControl2Change(tab);
    refresh_funds_->setVisible(model_.FundButtonsVisible);
    auto_link_->setVisible(model_.FundButtonsVisible);
  });
  // The signal also carries the column and the previous cell; the lambda takes just the first
  // argument, the new row, which is -1 when no cell is current.
  connect(links_, &QTableWidget::currentCellChanged, this, [this](int row) { model_.LinkRow = row; });
  connect(funds_, &QTableWidget::currentCellChanged, this, [this](int row) { model_.FundRow = row; });
  connect(accounts_, &QTableWidget::currentCellChanged, this, [this](int row) { model_.AccountRow = row; });
  connect(fund_lines_, &QTableWidget::currentCellChanged, this, [this](int row) { model_.FundLineRow = row; });
  connect(accounts_, &QTableWidget::activated, this, [this] {
    Guarded([this] { model_.LibXGrid1DblClick(); });
    // Only the link grid is filled again, because the chart beside it has not changed. LinkRow is
    // read after the link was made, so the cursor follows the model to the next row.
    FillLinkGrid(links_, model_.Links, false, model_.LinkRow, {0}, 2);
  });
  connect(fund_lines_, &QTableWidget::activated, this, [this] {
    Guarded([this] { model_.LibXGrid4DblClick(); });
    // Rows of level 0, 10 and 8 are passed here, the same levels at which LinkRowToSchool stops
    // for LinkCFD; the accounts grid passes level 0 alone.
    FillLinkGrid(funds_, model_.Funds, true, model_.FundRow, {0, 10, 8}, 3);
  });
  // The school code (accounts) or line number (fund lines) typed into a
  // link grid; Enter empties the rest of an unlinked row.
  EditLinkGrid(
      links_,
      [this](int row, const Cp932String& typed) {
        return Typed([&] { return model_.TypeAccountCode(row, typed); });
      },
      [this](int row) {
        // ClearUnlinkedAccountRow takes no row argument, so the row on which Enter was pressed has
        // to be put into the model first. The fund grid below does the same with FundRow.
        model_.LinkRow = row;
        Typed([this] {
          model_.ClearUnlinkedAccountRow();
          return true;
        });
      });
  EditLinkGrid(
      funds_,
      [this](int row, const Cp932String& typed) { return Typed([&] { return model_.TypeFundNumber(row, typed); }); },
      [this](int row) {
        model_.FundRow = row;
        Typed([this] {
          model_.ClearUnlinkedFundRow();
          return true;
        });
      });
  // The import marks of the product's departments.
  EditLinkGrid(depts_, [this](int row, const Cp932String& typed) {
    // The grid row serves directly as index into Depts, which holds because Refill writes one row
    // per department in the same order.
    return Typed([&] { return model_.TypeMark(static_cast<std::size_t>(row), typed); });
  });
  connect(run, &QPushButton::clicked, this, [this] {
    // The close button is off while the import runs, and the model's CloseEnabled decides whether
    // it comes back on.
    close_->setEnabled(false);
    Guarded([this] { model_.Button2Click(); });
    close_->setEnabled(model_.CloseEnabled);
  });
}

// The flag starts as false, so a store that refuses the text or does not finish leaves the grids
// unfilled and reports false to the caller.
bool TLinkD::Typed(const std::function<bool()>& store) {
  bool stored = false;
  Guarded([&] { stored = store(); });
  if (stored) {
    // The grids keep their rows under the cursor while they show the rows again.
    model_.LinkRow = links_->currentRow();
    model_.FundRow = funds_->currentRow();
    Refill();
  }
  return stored;
}

// Blanks around the path are dropped, so a folder typed with a trailing space is kept without it.
void TLinkD::TakeFolder() { model_.Folder = platform::FromQString(folder_->text().trimmed()); }

// Shows all five grids from the model again. The four link and chart grids take their cursor from
// the model's row fields, while the department grid has no such field and keeps its own cursor.
void TLinkD::Refill() {
  FillLinkGrid(links_, model_.Links, false, model_.LinkRow, {0}, 2);
  FillChartGrid(accounts_, model_.Accounts, false, model_.AccountRow);
  FillLinkGrid(funds_, model_.Funds, true, model_.FundRow, {0, 10, 8}, 3);
  FillChartGrid(fund_lines_, model_.FundLines, true, model_.FundLineRow);
  // Setting items makes a QTableWidget emit change signals; they are held back until this function
  // returns, so a refill does not look like typing.
  const QSignalBlocker quiet(depts_);
  // Read before the row count changes, since shrinking the table can move or drop the current
  // cell.
  const int dept_row = depts_->currentRow();
  depts_->setRowCount(static_cast<int>(model_.Depts.size()));
  for (int r = 0; r < depts_->rowCount(); ++r) {
    const LinkDModel::TProductDept& d = model_.Depts[static_cast<std::size_t>(r)];
    auto* code = new QTableWidgetItem(QString::number(d.code));
    // Code and name are made read-only, which leaves the mark in column 2 as the one editable cell
    // of the row.
    code->setFlags(code->flags() & ~Qt::ItemIsEditable);
    auto* name = new QTableWidgetItem(platform::ToQString(d.name));
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    depts_->setItem(r, 0, code);
    depts_->setItem(r, 1, name);
    // An unset mark shows as an empty cell and not as 0. The table owns the new item and deletes
    // the one it replaces.
    depts_->setItem(r, 2, new QTableWidgetItem(d.P1 ? QString::number(*d.P1) : QString()));
  }
  // The cursor returns to the mark column only if its row still exists: with three departments
  // left, an old row 2 is restored and an old row 3 is not.
  if (dept_row >= 0 && dept_row < depts_->rowCount()) depts_->setCurrentCell(dept_row, 2);
}

// closed_ is set before FormClose runs, so a second or nested call skips straight to the base
// class. The folder is taken first so that FormClose finds the current text in the model.
void TLinkD::done(int result) {
  if (!closed_) {
    closed_ = true;
    TakeFolder();
    Guarded([this] { model_.FormClose(); });
  }
  QDialog::done(result);
}

}  // namespace app
