/*
 * Two dialogs: one shows the four year-end statements as grids on tabs, the other edits the text
 * of the notes. In the first, user commands go through Run, which executes them under Guarded and
 * then calls Repaint to bring caption, period, notes button and number formats in line with the
 * model. The tab index ties everything together: it picks the caption, the columns, the grid and
 * the model's data source. The grids point at sources owned by the model, so they are detached
 * before the period command runs and before the model is destroyed.
 */
#include "app/statements/year_end/statements_view.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/ledger_screen_view.h"
#include "app/core/handler_guard.h"
#include "platform/data/abort.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::Cp932String;

// Builds the columns for one tab after the shared code and name columns. Tab 0 compares closing
// and opening balances and has 5 columns; tabs 1 and 3 compare budget with result and have 6; tab
// 2 adds the remarks column for 7. The field 残高合計 appears on each tab, but is titled as the
// closing balance on tab 0 and as the result on the others.
std::vector<TGridColumn> StatementColumns(int tab) {
  auto c = [](const char* field, const char* title, int width) {
    return TGridColumn{Cp932String::FromUtf8(field).bytes(), Cp932String::FromUtf8(title), width};
  };
  std::vector<TGridColumn> columns = {c("code", "コード", 56), c("科目名", "科目名", 240)};
  if (tab == 0) {
    columns.push_back(c("残高合計", "期    末", 120));
    columns.push_back(c("前残高", "期    首", 120));
    columns.push_back(c("差異", "増    減", 120));
    return columns;
  }
  columns.push_back(c("予算", tab == 1 ? "予    算" : "予算", 120));
  columns.push_back(c("残高合計", "決    算", 120));
  columns.push_back(c("差異", tab == 1 ? "差    異" : "差異", 120));
  columns.push_back(c("比", "比", 64));
  if (tab == 2) columns.push_back(c("注記", "注記", 160));
  return columns;
}

}  // namespace

Tkessansyo1::Tkessansyo1(TProgram& program, TStatementsRequest* handover, QWidget* owner)
    : QDialog(owner), model_(program, handover) {
  setObjectName("kessansyo1");
  setWindowTitle(platform::CaptionText("決算書"));
  resize(1024, 700);
  // The dialog opens maximized; the size set above serves when the user restores the window.
  setWindowState(windowState() | Qt::WindowMaximized);
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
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
  QPushButton* print = LedgerButton(this, "Button5", "印　　刷");
  print->setToolTip(platform::CaptionText("会計基準フォーム"));
  notes_ = LedgerButton(this, "Button17", "貸借対照表脚注");
  QPushButton* excel = LedgerButton(this, "Button3", "エクセル出力");
  for (QPushButton* button : {print, notes_, excel}) top->addWidget(button);

  auto* zero = new QGroupBox(platform::CaptionText("０円科目の表示"), this);
  zero->setObjectName("RadioGroup1");
  auto* zero_layout = new QHBoxLayout(zero);
  auto* show_zero = new QRadioButton(platform::CaptionText("する"), zero);
  auto* hide_zero = new QRadioButton(platform::CaptionText("しない"), zero);
  show_zero->setChecked(true);
  zero_layout->addWidget(show_zero);
  zero_layout->addWidget(hide_zero);
  // The ids become the index passed to RadioGroup1Click: 0 shows zero accounts, 1 hides them.
  // idClicked fires only on a user's click, so the initial setChecked never reaches the model.
  auto* zero_group = new QButtonGroup(zero);
  zero_group->addButton(show_zero, 0);
  zero_group->addButton(hide_zero, 1);
  top->addWidget(zero);
  top->addStretch();
  QPushButton* close = LedgerButton(this, "BitBtn1", "閉じる");
  top->addWidget(close);
  layout->addLayout(top);

  // The inventories and schedules.
  auto* schedules = new QHBoxLayout;
  const struct {
    const char* name;
    const char* caption;
    const char* screen;
  } buttons[] = {{"Button2", "財産目録[1]", kPropertyInventoryScreen},
                 {"Button7", "財産目録[2]", kPropertyInventory2Screen},
                 {"Button4", "固定資産明細表", kFixedAssetScheduleScreen},
                 {"Button6", "借入金明細表", kBorrowingScheduleScreen},
                 {"Button8", "基本金明細表", kBasicFundScheduleScreen},
                 {"Button9", "基本金明細表2", kBasicFundJournalScreen}};
  for (const auto& b : buttons) {
    QPushButton* button = LedgerButton(this, b.name, b.caption);
    schedules->addWidget(button);
    // The pointer is copied out because b refers to an array local to the constructor, which is
    // gone by the time a click arrives. Capturing b by reference would dangle.
    const char* screen = b.screen;
    connect(button, &QPushButton::clicked, this, [this, screen] { Run([this, screen] { model_.OpenSchedule(screen, this); }); });
  }
  schedules->addStretch();
  layout->addLayout(schedules);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  const char* captions[] = {"貸借対照表", "消費収支計算書", "資金収支計算書", "人件費内訳表"};
  // captions has four entries, so kTabCount must not grow without a new one. Object names count
  // from 1: tab 0 holds FixDBGrid1.
  for (int tab = 0; tab < StatementsModel::kTabCount; ++tab) {
    auto* grid = new TLibXGrid(pages_);
    grid->setObjectName(QString("FixDBGrid%1").arg(tab + 1));
    grid->SetReadOnly(true);
    grid->SetColumns(StatementColumns(tab == 3 ? 3 : tab));
    grid->Model().SheetName = Cp932String::FromUtf8(captions[tab]);
    grids_[tab] = grid;
    pages_->addTab(grid, platform::CaptionText(captions[tab]));
  }
  layout->addWidget(pages_, 1);

  connect(period, &QPushButton::clicked, this, [this] {
    Run([this] {
      // The grids let go of their sources first, so none of them follows a dataset while
      // Button1Click works on it. They are attached again afterwards, and the Repaint in Run then
      // sets the number formats anew.
      for (TLibXGrid* grid : grids_) grid->SetDataSource(nullptr);
      model_.Button1Click(this);
      for (int tab = 0; tab < StatementsModel::kTabCount; ++tab) grids_[tab]->SetDataSource(&model_.Source(tab));
    });
  });
  connect(zero_group, &QButtonGroup::idClicked, this,
          [this](int index) { Run([this, index] { model_.RadioGroup1Click(index); }); });
  // Connected only after the tabs exist, since QTabWidget also emits currentChanged when its first
  // tab is added, and that would call the model during construction.
  connect(pages_, &QTabWidget::currentChanged, this,
          [this](int tab) { Run([this, tab] { model_.PageControl1Change(tab); }); });
  connect(print, &QPushButton::clicked, this, [this] { Run([this] { model_.Button5Click(this); }); });
  connect(notes_, &QPushButton::clicked, this, [this] { Run([this] { model_.Button17Click(this); }); });
  // The grid to export is chosen by the model's ActivePage, not by the tab widget, so
  // PageControl1Change has to keep the two in step.
  connect(excel, &QPushButton::clicked, this, [this] { Run([this] { grids_[model_.ActivePage()]->CopyExcel(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The grids are child widgets, deleted by the QWidget base destructor after model_ is already
// gone. Detaching them here keeps them from holding pointers to destroyed sources.
Tkessansyo1::~Tkessansyo1() {
  for (TLibXGrid* grid : grids_) grid->SetDataSource(nullptr);
}

// FormActivate runs before the grids are attached. As show events can repeat, a grid that already
// has its source is left alone rather than attached again.
void Tkessansyo1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Run([this] {
    model_.FormActivate();
    for (int tab = 0; tab < StatementsModel::kTabCount; ++tab)
      if (grids_[tab]->DataSource() != &model_.Source(tab)) grids_[tab]->SetDataSource(&model_.Source(tab));
  });
}

// Repaint follows once Guarded returns, so a command need not refresh the screen itself.
template <class Command>
void Tkessansyo1::Run(Command command) {
  Guarded(command);
  Repaint();
}

void Tkessansyo1::Repaint() {
  setWindowTitle(QString::fromStdString(model_.Caption()));
  from_->setText(QString::fromStdString(model_.PeriodFrom()));
  to_->setText(QString::fromStdString(model_.PeriodTo()));
  notes_->setText(platform::CaptionText(model_.NotesButtonCaption()));
  notes_->setVisible(model_.NotesButtonVisible());
  // Amounts "#,#", the ratio "#.#"; fields are made anew when a dataset opens.
  for (int tab = 0; tab < StatementsModel::kTabCount; ++tab) {
    platform::TDataSet& rows = model_.DataSet(tab);
    // A dataset that is not open is skipped; its formats are set by a later Repaint, once it is
    // active. The four amount names are tried on every tab, and a name the dataset lacks gives
    // null and is passed over.
    if (!rows.Active()) continue;
    for (const char* name : {"予算", "前残高", "残高合計", "差異"})
      if (platform::TField* field = rows.FindField(Cp932String::FromUtf8(name).bytes()))
        grids_[tab]->UsingSet(field, Cp932String("#,#"));
    if (platform::TField* ratio = rows.FindField(Cp932String::FromUtf8("比").bytes()))
      grids_[tab]->UsingSet(ratio, Cp932String("#.#"));
    grids_[tab]->Model().Rows().Reload();
  }
}

// FormClose is passed as a callback together with closed_ and the grids, and this happens before
// QDialog::done ends the dialog.
void Tkessansyo1::done(int result) {
  CloseGridScreenOnce(closed_, grids_, [this] { model_.FormClose(); });
  QDialog::done(result);
}

Tcyuki::Tcyuki(TStatementsRequest& request, QWidget* owner) : QDialog(owner), request_(request) {
  setObjectName("cyuki");
  setWindowTitle("cyuki");
  resize(720, 520);
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QHBoxLayout;
  heading_ = new QLabel(QString::fromStdString(request.NotesHeading.empty() ? "の脚注（注記）" : request.NotesHeading), this);
  heading_->setObjectName("Label1");
  QFont bold = heading_->font();
  bold.setBold(true);
  heading_->setFont(bold);
  panel->addWidget(heading_);
  panel->addStretch();
  auto* close = new QPushButton(platform::CaptionText("閉じる"), this);
  close->setObjectName("BitBtn1");
  panel->addWidget(close);
  layout->addLayout(panel);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  // The lines as the file holds them, without the last line's ending.
  QString text = platform::ToQString(request.Notes);
  text.replace("\r\n", "\n");
  // Removes one line end only, so blank lines at the end of the notes survive: "a\r\nb\r\n\r\n" is
  // shown as "a\nb\n". done puts the one removed back.
  if (text.endsWith('\n')) text.chop(1);
  memo_->setPlainText(text);
  layout->addWidget(memo_, 1);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Saves the text however the dialog ends: the close button accepts and Esc rejects, but result is
// not looked at, so Esc does not discard edits. "a\nb" is stored with a closing line end, while an
// empty memo is stored as empty rather than as a lone line end.
void Tcyuki::done(int result) {
  try {
    const QString text = memo_->toPlainText();
    request_.Notes = text.isEmpty() ? Cp932String() : platform::FromQString(text + "\n");
  } catch (...) {
    // A character the note file cannot hold: said, and the text stays.
    platform::HandleApplicationException();
    // Leaving before QDialog::done keeps the dialog open, so the user can correct the text and
    // close again.
    return;
  }
  QDialog::done(result);
}

}  // namespace app
