/*
 * Shows the chart in two editable tables and turns typed cells, navigator buttons and keys into
 * calls on the chart model. Typed text lives only in the grid until PostDirty hands its row to the
 * model; Repaint then draws everything from the model and clears dirty_rows_ and new_rows_. While
 * repainting_ is set, the handlers ignore changes the code itself makes. An inserted row exists in
 * the grid alone, so ModelRow translates positions below it. Tools, prints, exports and jumps post
 * the edits first. showEvent activates the model, and done() stores what is left and closes it.
 */
#include "app/masters/charts/chart_screen_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/controls/lib_x_grid_model.h"
#include "app/masters/charts/chart_export.h"
#include "app/masters/charts/chart_print.h"
#include "app/masters/charts/chart_tools.h"
#include "app/masters/charts/sub_account_view.h"
#include "app/program/program.h"
#include "platform/data/abort.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/qt_unsaved_guard.h"

namespace app {

namespace {

using platform::Cp932String;

// Auto-default is turned off because a QDialog would otherwise press such a button on Enter, and
// Enter is used here to move through grids and edits.
QPushButton* ChartButton(QWidget* parent, const char* name, const char* utf8) {
  auto* button = new QPushButton(platform::CaptionText(utf8), parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

// An unset flag gives an empty cell and so stays distinct from 0; FlagFrom turns the empty cell
// back into an unset flag.
QString FlagText(const TFlag& flag) { return flag ? QString::number(*flag) : QString(); }

// Blanks around the number are ignored, and text that is not a number gives an unset value: " 1 "
// becomes 1, "x" becomes nullopt. Fund line numbers are read through this as well, so a mistyped
// one reaches the model as no number.
TFlag FlagFrom(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? TFlag(value) : std::nullopt;
}

// A row made by insertRow has no items until something is typed, so a missing item has to read as
// empty text.
QString Cell(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

// The flag index (FlgA = 0) of each account grid column from the third.
constexpr int kAccountFlagColumns[] = {0, 1, 2, 4, 3, 6, 7, 5};  // A B C E D G H F
// Starts at the fourth grid column: column 6 is entry 3 and so flag 4, FlgE. FlgD and FlgF have no
// column in this grid; PostDirty keeps their stored values.
constexpr int kFundFlagColumns[] = {0, 1, 2, 4, 6, 7};           // A B C E G H

// The values are the positions of the navigator buttons. The constructor passes a button's index
// straight to Navigate, so this order and the order of the captions there have to change together.
enum TNavigate { kFirst, kPrior, kNext, kLast, kInsert, kDelete, kPost, kCancel };

}  // namespace

// Builds and connects the widgets but draws no rows, since the model is not active before
// showEvent. The grids are made before the handlers that use them can run.
Tkamoku::Tkamoku(TProgram& program, QWidget* owner) : QDialog(owner), program_(program), model_(program) {
  setObjectName("kamoku");
  setWindowTitle(platform::CaptionText("勘定科目の設定"));
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  const char* kNavigator[] = {"先頭", "前", "次", "最後", "挿入", "削除", "登録", "取消"};
  for (int i = 0; i < 8; ++i) {
    auto* button = ChartButton(this, "", kNavigator[i]);
    button->setObjectName(QString("DBNavigator1_%1").arg(i));
    button->setFixedWidth(44);
    // The navigator leaves the focus in the grid it works on.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [this, i] { Navigate(i); });
    top->addWidget(button);
  }
  auto* jump = new QGroupBox(platform::CaptionText("資金収支科目へのコードジャンプ"), this);
  jump->setToolTip(platform::CaptionText("対応する資金科目を検索します。"));
  auto* jump_layout = new QHBoxLayout(jump);
  auto* backward = ChartButton(jump, "Button5", "前方検索");
  auto* forward = ChartButton(jump, "Button6", "後方検索");
  jump_layout->addWidget(backward);
  jump_layout->addWidget(forward);
  auto* print_chart = ChartButton(this, "Button2", "科目印刷");
  auto* print_subs = ChartButton(this, "Button3", "補助科目印刷");
  auto* print_check = ChartButton(this, "Button4", "チェック表印刷");
  for (QPushButton* button : {print_chart, print_subs, print_check}) top->addWidget(button);
  connect(print_chart, &QPushButton::clicked, this, [this, print_chart] {
    // Index 1 is the fund tab; any other tab prints the accounts.
    Print(tabs_->currentIndex() == 1 ? TChartPrint::FundLines : TChartPrint::Accounts, print_chart);
  });
  connect(print_subs, &QPushButton::clicked, this, [this, print_subs] { Print(TChartPrint::SubAccounts, print_subs); });
  connect(print_check, &QPushButton::clicked, this, [this, print_check] { Print(TChartPrint::CheckList, print_check); });
  top->addStretch();
  // The jump and the notes on a second row, so that the screen keeps to
  // 1024 dots across.
  auto* second = new QHBoxLayout;
  second->addWidget(jump);
  second->addWidget(new QLabel(platform::CaptionText("補助科目の設定は補助 = 1にして、ダブルクリック"), this));
  manual_ = new QLabel(platform::CaptionText("科目設定の説明は、ここをダブルクリック"), this);
  manual_->setObjectName("Label4");
  manual_->setStyleSheet("background: #ffff80");
  // A QLabel has no double-click signal, so eventFilter catches the event.
  manual_->installEventFilter(this);
  second->addWidget(manual_);
  second->addStretch();
  auto* close = ChartButton(this, "BitBtn1", "閉じる");
  top->addWidget(close);
  layout->addLayout(top);
  layout->addLayout(second);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("PageControl1");
  const QStringList account_headers = {platform::CaptionText("科目ｺｰﾄﾞ"), platform::CaptionText("科目名"), "FlgA", "FlgB",
                                       "FlgC", platform::CaptionText("小科目"), platform::CaptionText("補助科目"),
                                       "FlgG", "FlgH", platform::CaptionText("消費税")};
  const QStringList fund_headers = {platform::CaptionText("連番"), platform::CaptionText("科目ｺｰﾄﾞ"),
                                    platform::CaptionText("科目名"), "FlgA", "FlgB", "FlgC",
                                    platform::CaptionText("小科目"), "FlgG", "FlgH"};
  for (int tab = 0; tab < 2; ++tab) {
    auto* page = new QWidget(tabs_);
    auto* page_layout = new QHBoxLayout(page);
    auto* grid = new QTableWidget(0, tab == 0 ? 10 : 9, page);
    grid->setObjectName(tab == 0 ? "DBGrid1" : "DBGrid2");
    grid->setHorizontalHeaderLabels(tab == 0 ? account_headers : fund_headers);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->hide();
    for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnWidth(c, 54);
    grid->setColumnWidth(tab == 0 ? 1 : 2, 220);
    // Lets eventFilter take Insert and Enter before the table handles them itself.
    grid->installEventFilter(this);
    grids_[tab] = grid;
    auto* grid_column = new QVBoxLayout;
    grid_column->addWidget(grid, 1);
    auto* excel = ChartButton(page, tab == 0 ? "Button7" : "Button8", "エクセル出力");
    connect(excel, &QPushButton::clicked, this,
            [this, tab] { Export(tab == 0 ? TChartGrid::Accounts : TChartGrid::FundLines); });
    auto* excel_row = new QHBoxLayout;
    excel_row->addWidget(excel);
    excel_row->addStretch();
    grid_column->addLayout(excel_row);
    page_layout->addLayout(grid_column, 1);
    connect(grid, &QTableWidget::cellChanged, this, [this, tab](int row, int) {
      // One row number per tab is enough, because leaving an edited row either stores it or brings
      // the cursor back to it.
      if (!repainting_) dirty_rows_[tab] = row;
    });
    // Stores a row when the cursor leaves it for another one. A move within the same row stores
    // nothing, so several cells can be filled before the model checks the row as a whole.
    connect(grid, &QTableWidget::currentCellChanged, this, [this, tab](int row, int, int previous_row, int) {
      if (repainting_) return;
      if (previous_row >= 0 && row != previous_row) {
        // The two can differ: an inserted row nobody typed in is inserted but not edited, and it
        // is dropped without being posted.
        const bool edited = dirty_rows_[tab] == previous_row;
        const bool inserted = new_rows_[tab] == previous_row;
        if (edited || inserted) {
          // The key of the row the cursor goes to, found again once the
          // grid is drawn anew.
          const QString target = row >= 0 ? Cell(grids_[tab], row, 0) : QString();
          if (edited && !PostDirty(tab)) {
            // The refused row keeps the cursor.
            QMetaObject::invokeMethod(this, [this, tab, previous_row] {
              // Runs from the event loop, after the table has finished its own cursor move. With
              // repainting_ set, the way back does not count as leaving a row, and dirty_rows_
              // still names the refused row for the next try.
              repainting_ = true;
              grids_[tab]->setCurrentCell(previous_row, 0);
              repainting_ = false;
            }, Qt::QueuedConnection);
            return;
          }
          // Stored, or an inserted row left untouched, which goes.
          SetModelRow(tab, RowOfKey(tab, target));
          // The redraw cannot happen right here, as it would replace the items of the table that
          // is still sending this signal.
          QueueRepaint();
          return;
        }
      }
      // A freshly inserted row has no counterpart in the model, so the model's cursor stays where
      // it was.
      if (row >= 0 && row != new_rows_[tab]) SetModelRow(tab, ModelRow(tab, row));
    });
    if (tab == 0) {
      connect(grid, &QTableWidget::cellDoubleClicked, this, [this] {
        // An empty code means there is nothing to open; where a reason is due, the model has
        // already shown it.
        const Cp932String code = model_.AccountGridDblClick();
        if (!code.bytes().empty()) OpenSubAccounts(code);
      });
      auto* side = new QVBoxLayout;
      side->addWidget(new QLabel(platform::CaptionText(
                                     "【小科目の設定】\n①　集計科目のFlgAを「1」にする。\n②　小科目に「1」をつける。\n\n"
                                     "【補助科目の設定】\n①　補助科目に「１」をつける。\n②　補助科目の設定ボタンを押す。"),
                                 page));
      tax_legend_ = new QLabel(page);
      tax_legend_->setObjectName("Memo1");
      tax_legend_->setStyleSheet("background: white; border: 1px solid gray");
      side->addWidget(tax_legend_);
      sub_panel_ = new QGroupBox(page);
      sub_panel_->setObjectName("Panel3");
      auto* sub_layout = new QVBoxLayout(sub_panel_);
      auto* sub_button = ChartButton(sub_panel_, "Button1", "補助科目の設定");
      sub_layout->addWidget(sub_button);
      auto* names_box = new QGroupBox(platform::CaptionText("部門別の科目名称"), sub_panel_);
      auto* names_layout = new QHBoxLayout(names_box);
      dept_names_ = new QButtonGroup(names_box);
      for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(platform::CaptionText(i == 0 ? "する" : "しない"), names_box);
        // The id carries the meaning: 0 is "する" and 1 is "しない". The click handler below tests for
        // 0.
        dept_names_->addButton(radio, i);
        names_layout->addWidget(radio);
      }
      dept_names_->button(0)->setChecked(true);
      sub_layout->addWidget(names_box);
      dept_names_note_ = new QLabel(sub_panel_);
      sub_layout->addWidget(dept_names_note_);
      dept_names_button_ = ChartButton(sub_panel_, "Button9", "会計別名称変更");
      sub_layout->addWidget(dept_names_button_);
      side->addWidget(sub_panel_);
      tools_panel_ = new QGroupBox(page);
      tools_panel_->setObjectName("Panel4");
      auto* tools_layout = new QVBoxLayout(tools_panel_);
      auto* name_copy = ChartButton(tools_panel_, "Button10", "勘定科目の複写");
      name_copy->setToolTip(platform::CaptionText("マニュアルを読んでください。"));
      auto* renumber_sno = ChartButton(tools_panel_, "Button11", "連番のﾘﾅﾝﾊﾞﾘﾝｸﾞ");
      renumber_sno->setToolTip(platform::CaptionText("科目挿入が出来なくなったら実行してください。"));
      auto* renumber_codes = ChartButton(tools_panel_, "Button12", "科目ｺｰﾄﾞﾘﾅﾝﾊﾞﾘﾝｸﾞ");
      tools_layout->addWidget(name_copy);
      tools_layout->addWidget(renumber_sno);
      tools_layout->addWidget(renumber_codes);
      auto* csv_out = ChartButton(tools_panel_, "Button13", "ＣＳＶ出力");
      auto* csv_in = ChartButton(tools_panel_, "Button14", "ＣＳＶ入力");
      tools_layout->addWidget(csv_out);
      tools_layout->addWidget(csv_in);
      connect(csv_out, &QPushButton::clicked, this, [this] { RunTool([](ChartTools& tools) { tools.ExportCsv(); }); });
      connect(csv_in, &QPushButton::clicked, this, [this] { RunTool([](ChartTools& tools) { tools.ImportCsv(); }); });
      side->addWidget(tools_panel_);
      side->addStretch();
      hidden_spot_ = new QLabel(page);
      hidden_spot_->setObjectName("Label10");
      hidden_spot_->setFixedSize(24, 24);
      hidden_spot_->installEventFilter(this);
      side->addWidget(hidden_spot_);
      connect(name_copy, &QPushButton::clicked, this, [this] { RunTool([&](ChartTools& tools) { tools.NameCopy(); }); });
      connect(renumber_sno, &QPushButton::clicked, this,
              [this] { RunTool([&](ChartTools& tools) { tools.RenumberSNo(); }); });
      connect(renumber_codes, &QPushButton::clicked, this, [this] { RunTool([&](ChartTools& tools) { Renumber(tools); }); });
      page_layout->addLayout(side);
      connect(sub_button, &QPushButton::clicked, this, [this] {
        const Cp932String code = model_.SubAccountButtonClick();
        if (!code.bytes().empty()) OpenSubAccounts(code);
      });
      connect(dept_names_, &QButtonGroup::idClicked, this, [this](int id) {
        model_.SetDeptNamesOn(id == 0);
        ShowDeptNamesChoice();
      });
      connect(dept_names_button_, &QPushButton::clicked, this, [this] {
        // Qt does not support exceptions that pass through its event loop, so the handlers that
        // call into the model or its helpers catch them and report them here.
        try {
          model_.DeptNamesButtonClick();
        } catch (...) {
          platform::HandleApplicationException();
        }
      });
    }
    tabs_->addTab(page, platform::CaptionText(tab == 0 ? "勘定科目(B/S,P/L)" : "資金収支の科目(C/F)"));
  }
  // Has to follow the two chart tabs, because tab indexes are cast to TChartPage and the survey
  // must come after both.
  if (ChartSurveyModel::Shown(program_)) AddSurveyTab();
  layout->addWidget(tabs_, 1);
  // Connected after the pages are added, since QTabWidget reports a current tab as soon as it gets
  // its first page.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (repainting_) return;
    // The chart's tab that is left stores the row being typed there (an
    // untouched inserted row goes); a refused row takes the user back.
    const int left = static_cast<int>(model_.ActivePage());
    // The model's page is still the old one here, while the widget already shows the new one. The
    // limit of 2 leaves out the survey, which has no entry in the row arrays.
    if (left < 2 && (dirty_rows_[left] >= 0 || new_rows_[left] >= 0)) {
      if (!PostDirty(left)) {
        // Keeps the switch back from entering this handler again, which would post the refused row
        // a second time.
        repainting_ = true;
        tabs_->setCurrentIndex(left);
        repainting_ = false;
        return;
      }
      // The queued redraw runs after PageControl1Change below, and so finds the new page as the
      // model's active one.
      QueueRepaint();
    }
    model_.PageControl1Change(static_cast<TChartPage>(index));
    // The row that was left is stored by now, so the survey opens on the chart as it stands.
    if (index == static_cast<int>(TChartPage::Survey)) OpenSurvey();
    sub_panel_->setVisible(model_.SubAccountPanelVisible());
  });
  connect(backward, &QPushButton::clicked, this, [this] {
    // The jump moves the model's cursor and redraws the grids, which would lose typed text; a
    // refused row therefore cancels the jump.
    if (!PostEdits()) return;
    model_.SearchBackward();
    Repaint();
    // The jump ends on the fund tab, so the keyboard goes to that grid and the user can carry on
    // from the line found.
    grids_[1]->setFocus();
  });
  connect(forward, &QPushButton::clicked, this, [this] {
    if (!PostEdits()) return;
    model_.SearchForward();
    Repaint();
    grids_[1]->setFocus();
  });
  // The model decides whether the names dialog may open and for which account; the view only shows
  // it. exec() blocks, so DeptNamesButtonClick goes on after the dialog has closed.
  model_.OnOpenDeptNames = [this](const Cp932String& code) {
    Tkamoku_hojo names(program_, code, this);
    names.exec();
  };
  resize(1024, 740);
}

// Activates the model on the first show. Later shows return at once, so hiding and showing the
// window neither reads the data again nor drops edits.
void Tkamoku::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (active_) return;
  try {
    active_ = model_.FormActivate();
  } catch (...) {
    platform::HandleApplicationException();
  }
  if (!active_) {
    // Set first, so that done(), which reject() calls, neither posts rows nor runs FormClose on a
    // model that never became active. The reject itself is queued until the show event is over.
    closed_ = true;
    QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
    return;
  }
  if (survey_tab_ != nullptr) {
    // Needs the model's database after activation, so it cannot be made in the constructor. Until
    // then survey_ is null and the survey handlers return early.
    survey_ = std::make_unique<ChartSurveyModel>(program_, model_.Database());
    OpenSurvey();
  }
  Repaint();
}

// Replaces all the cells of one grid with the model's rows. The caller has to set repainting_
// first, or each setItem would mark its row as edited.
void Tkamoku::FillGrid(int tab) {
  QTableWidget* grid = grids_[tab];
  if (tab == 0) {
    const auto& rows = model_.Accounts();
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      // Accounts whose FlgD is 1 stand out in red across the whole row; an unset flag counts as 0.
      const bool red = rows[r].FlgD().value_or(0) == 1;
      QStringList cells = {platform::ToQString(rows[r].code), platform::ToQString(rows[r].name)};
      for (const int flag : kAccountFlagColumns) cells << FlagText(rows[r].flags[flag]);
      for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (red) item->setForeground(Qt::red);
        grid->setItem(r, c, item);
      }
    }
  } else {
    const auto& rows = model_.FundLines();
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      // The first cell is also the key RowOfKey searches by, so the number is written in the same
      // plain form there.
      QStringList cells = {rows[r].SNo ? QString::number(*rows[r].SNo) : QString(), platform::ToQString(rows[r].code),
                           platform::ToQString(rows[r].name)};
      for (const int flag : kFundFlagColumns) cells << FlagText(rows[r].flags[flag]);
      for (int c = 0; c < cells.size(); ++c) grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
  }
}

// Redraws once control is back in the event loop, for use inside a grid's own signals.
void Tkamoku::QueueRepaint() {
  repaint_queued_ = true;
  QMetaObject::invokeMethod(this, [this] {
    // A Repaint that ran in the meantime has cleared the flag, so several requests end in one
    // redraw and a late one does not wipe text typed since.
    if (repaint_queued_) Repaint();
  }, Qt::QueuedConnection);
}

// Turns a grid row into a row of the model. With a new row at 2, grid row 3 is model row 2 and
// grid row 1 stays 1. The new row itself has no model row, so callers have to test for it first.
int Tkamoku::ModelRow(int tab, int row) const {
  return new_rows_[tab] >= 0 && row > new_rows_[tab] ? row - 1 : row;
}

// Finds a row by account code or fund number instead of by position, because storing a row can
// shift the others. Gives -1 when the key is not there, and SetModelRow then leaves the cursor
// alone.
int Tkamoku::RowOfKey(int tab, const QString& key) const {
  if (tab == 0) {
    const auto& rows = model_.Accounts();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
      if (platform::ToQString(rows[r].code) == key) return r;
  } else {
    const auto& rows = model_.FundLines();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
      if (rows[r].SNo && QString::number(*rows[r].SNo) == key) return r;
  }
  return -1;
}

void Tkamoku::SetModelRow(int tab, int row) {
  if (row < 0) return;
  if (tab == 0) {
    model_.SetAccountRow(row);
    // Only the panel follows the cursor; the grid keeps its cells.
    sub_panel_->setVisible(model_.SubAccountPanelVisible());
  } else {
    model_.SetFundRow(row);
  }
}

// Draws the whole screen from the model. Text that was not posted and an inserted row are lost, so
// callers post first unless dropping them is the aim, as with "取消".
void Tkamoku::Repaint() {
  repaint_queued_ = false;
  repainting_ = true;
  setWindowTitle(platform::ToQString(model_.Caption()));
  FillGrid(0);
  FillGrid(1);
  // Reset after both grids are filled: from here on grid and model rows match one to one.
  dirty_rows_ = {-1, -1};
  new_rows_ = {-1, -1};
  tabs_->setCurrentIndex(static_cast<int>(model_.ActivePage()));
  // The cursor follows the model's row but keeps its column. The column is -1 while no cell is
  // current, hence the lower limit of 0. An empty chart has no cell to go to.
  if (!model_.Accounts().empty()) grids_[0]->setCurrentCell(model_.AccountRow(), std::max(0, grids_[0]->currentColumn()));
  if (!model_.FundLines().empty()) grids_[1]->setCurrentCell(model_.FundRow(), std::max(0, grids_[1]->currentColumn()));
  std::string legend;
  for (const Cp932String& line : model_.TaxLegend()) legend += line.ToUtf8() + "\n";
  tax_legend_->setText(QString::fromStdString(legend));
  sub_panel_->setVisible(model_.SubAccountPanelVisible());
  tools_panel_->setVisible(model_.ToolsVisible());
  ShowDeptNamesChoice();
  repainting_ = false;
}

// The button that opens the names dialog shows only while names by department are on, and the note
// changes with it.
void Tkamoku::ShowDeptNamesChoice() {
  dept_names_button_->setVisible(model_.DeptNamesOn());
  dept_names_note_->setText(platform::CaptionText(model_.DeptNamesOn() ? "補助科目名は部門別の名称に変更できます。"
                                                                        : "補助科目名はすべての部門が同じ名松になります。"));
}

// Sends the edited row of one tab to the model. True means nothing is left to store, either
// because the row was accepted or because none was edited; false means it was refused and the
// caller has to stop. It does not redraw, so the caller does that after a success.
bool Tkamoku::PostDirty(int tab) {
  const int row = dirty_rows_[tab];
  if (row < 0) return true;
  QTableWidget* grid = grids_[tab];
  // An inserted row is a new one; the rows below it stand one lower in the
  // grid than in the chart.
  const int stored_row = row == new_rows_[tab] ? -1 : ModelRow(tab, row);
  bool stored = false;
  try {
    if (tab == 0) {
      TKamokuRow account;
      // Starts from the stored account, so that anything the grid does not show survives the edit.
      // A new row starts from an empty record.
      if (stored_row >= 0) account = model_.Accounts()[stored_row];
      account.code = platform::FromQString(Cell(grid, row, 0).trimmed());
      account.name = platform::FromQString(Cell(grid, row, 1));
      // Grid column i + 2 goes back to the flag FillGrid took it from: column 9 is entry 7 and so
      // flag 5, FlgF.
      for (int i = 0; i < 8; ++i) account.flags[kAccountFlagColumns[i]] = FlagFrom(Cell(grid, row, i + 2));
      stored = model_.PostAccount(stored_row, account);
    } else {
      TKamoku2Row line;
      // Matters most here, since FlgD and FlgF have no column; building the line from the cells
      // alone would clear them.
      if (stored_row >= 0) line = model_.FundLines()[stored_row];
      line.SNo = FlagFrom(Cell(grid, row, 0));
      line.code = platform::FromQString(Cell(grid, row, 1).trimmed());
      line.name = platform::FromQString(Cell(grid, row, 2));
      for (int i = 0; i < 6; ++i) line.flags[kFundFlagColumns[i]] = FlagFrom(Cell(grid, row, i + 3));
      stored = model_.PostFundLine(stored_row, line);
    }
  } catch (...) {
    // An exception leaves stored false, so a failed write counts as a refusal and the row stays
    // marked for another try.
    platform::HandleApplicationException();
  }
  if (stored) {
    dirty_rows_[tab] = -1;
    new_rows_[tab] = -1;
  }
  return stored;
}

// Stores both tabs before anything that reads the chart from the database. The redraw also removes
// an untouched inserted row. On false nothing is redrawn, so the refused text is still there to
// correct.
bool Tkamoku::PostEdits() {
  if (!PostDirty(0) || !PostDirty(1)) return false;
  Repaint();
  return true;
}

// Carries out one navigator button, or the Insert key, on the chart grid in front. The four moves
// just set the current cell; the handler on currentCellChanged then stores the row that was left.
void Tkamoku::Navigate(int action) {
  const int tab = tabs_->currentIndex() == 1 ? 1 : 0;
  QTableWidget* grid = grids_[tab];
  // A cell still being typed in hands its text to the grid first: its
  // editor does so when it loses the focus.
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && focus != grid && grid->isAncestorOf(focus)) grid->setFocus();
  const int row = grid->currentRow();
  switch (action) {
    case kFirst:
      grid->setCurrentCell(0, grid->currentColumn());
      break;
    case kPrior:
      grid->setCurrentCell(std::max(0, row - 1), grid->currentColumn());
      break;
    case kNext:
      grid->setCurrentCell(std::min(grid->rowCount() - 1, row + 1), grid->currentColumn());
      break;
    case kLast:
      grid->setCurrentCell(grid->rowCount() - 1, grid->currentColumn());
      break;
    case kInsert: {
      // The row being edited is stored first; a new row goes in above the
      // cursor's.
      if (!PostDirty(tab)) break;
      // The grid still has its layout from before the post, so the cursor's row is remembered by
      // key and looked up again in the model's new order.
      const QString key = row >= 0 ? Cell(grid, row, 0) : QString();
      SetModelRow(tab, RowOfKey(tab, key));
      Repaint();
      // With the cursor on row 4, the blank row becomes 4 and the old row 5, which ModelRow maps
      // back to 4. In an empty grid currentRow is -1 and the new row goes in at 0.
      const int at = std::max(0, grid->currentRow());
      // Without this the cursor's move to the blank row would be handled as leaving a row.
      repainting_ = true;
      grid->insertRow(at);
      new_rows_[tab] = at;
      grid->setCurrentCell(at, 0);
      repainting_ = false;
      grid->setFocus();
      break;
    }
    case kDelete:
      // A row not yet stored only goes from the grid.
      if (row >= 0 && row != new_rows_[tab]) {
        if (tab == 0)
          model_.DeleteAccount(ModelRow(tab, row));
        else
          model_.DeleteFundLine(ModelRow(tab, row));
      }
      // Runs whether or not the model deleted anything, and this is what removes a row that was
      // only inserted.
      Repaint();
      break;
    case kPost:
      // After a refusal there is no redraw, so the typed text stays. With nothing edited PostDirty
      // is true, and an untouched inserted row goes.
      if (PostDirty(tab)) Repaint();
      break;
    case kCancel:
      // Drawing from the model again is the whole of the undo, since typed text has not reached it
      // yet.
      Repaint();
      break;
  }
}

// Runs a tool on the stored chart, with open edits posted first. The tools work on the database
// and not on the model's lists, so the model has to read them again before the redraw.
void Tkamoku::RunTool(const std::function<void(ChartTools&)>& work) {
  if (!PostEdits()) return;
  try {
    ChartTools tools(program_, model_.Database());
    work(tools);
    model_.Refresh();
  } catch (...) {
    platform::HandleApplicationException();
  }
  // Outside the try, so the grids are drawn again after a failure too.
  Repaint();
}

void Tkamoku::Print(TChartPrint print, QPushButton* button) {
  if (!PostEdits()) return;
  // Disabled until the preview call returns, so it cannot be started twice; it is enabled again
  // below even when the call throws.
  button->setEnabled(false);
  try {
    PreviewChartPrint(program_.DM(), print, model_.Database(), this);
  } catch (...) {
    platform::HandleApplicationException();
  }
  button->setEnabled(true);
}

// Exports from the database and not from the cells, which is why open edits have to be stored
// first.
void Tkamoku::Export(TChartGrid grid) {
  if (!PostEdits()) return;
  try {
    TLibXGridModel exporter;
    ExportChartGrid(model_.Database(), grid, exporter);
  } catch (...) {
    platform::HandleApplicationException();
  }
}

// Builds the survey tab with two inner pages, each holding an account grid and a grid of survey
// lines. The grids stay empty until survey_ exists and FillSurvey runs.
void Tkamoku::AddSurveyTab() {
  survey_tab_ = new QWidget(tabs_);
  auto* layout = new QVBoxLayout(survey_tab_);
  auto* sides = new QTabWidget(survey_tab_);
  sides->setObjectName("PageControl2");
  const QStringList account_headers = {platform::CaptionText("科目ｺｰﾄﾞ"), platform::CaptionText("科目名"), "FlgA",
                                       "FlgI"};
  const QStringList line_headers = {"FlgI", platform::CaptionText("科目名")};
  for (int side = 0; side < 2; ++side) {
    auto* page = new QWidget(sides);
    auto* page_layout = new QVBoxLayout(page);
    auto* grids = new QHBoxLayout;
    for (int lines = 0; lines < 2; ++lines) {
      auto* grid = new QTableWidget(0, lines ? 2 : 4, page);
      // The numbering goes on from the two chart grids: side 0 gets DBGrid3 and DBGrid4, side 1
      // gets DBGrid5 and DBGrid6.
      grid->setObjectName(QString("DBGrid%1").arg(3 + side * 2 + lines));
      grid->setHorizontalHeaderLabels(lines ? line_headers : account_headers);
      // Nothing is typed here; a line is given to the current account by double-click, so these
      // grids need no dirty-row handling.
      grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
      grid->setSelectionBehavior(QAbstractItemView::SelectRows);
      grid->verticalHeader()->setDefaultSectionSize(20);
      grid->verticalHeader()->hide();
      grid->setColumnWidth(1, 240);
      survey_grids_[side][lines] = grid;
      grids->addWidget(grid, 1);
    }
    const auto surveyed = static_cast<TSurveySide>(side);
    connect(survey_grids_[side][0], &QTableWidget::currentCellChanged, this, [this, surveyed](int row) {
      // FillSurvey moves the cursor as well, and without the test on repainting_ that would be
      // reported back to the model as the user's choice.
      if (!repainting_ && survey_) survey_->SetAccountRow(surveyed, row);
    });
    connect(survey_grids_[side][1], &QTableWidget::cellDoubleClicked, this, [this, surveyed](int row) {
      if (!survey_) return;
      try {
        survey_->LineDblClick(surveyed, row);
      } catch (...) {
        platform::HandleApplicationException();
      }
      // Redrawn after a failure too, so the grids show what the survey model holds.
      FillSurvey();
    });
    page_layout->addLayout(grids, 1);
    auto* buttons = new QHBoxLayout;
    if (side == 0) {
      auto* read = ChartButton(page, "Button15", "科目名読込");
      connect(read, &QPushButton::clicked, this, [this] {
        if (!survey_) return;
        try {
          survey_->ReadNames();
        } catch (...) {
          platform::HandleApplicationException();
        }
        FillSurvey();
      });
      buttons->addWidget(read);
    }
    auto* csv = ChartButton(page, side == 0 ? "Button16" : "Button17", "CSV出力");
    connect(csv, &QPushButton::clicked, this,
            [this, side] { Export(side == 0 ? TChartGrid::SurveyAccounts : TChartGrid::SurveyFundLines); });
    buttons->addWidget(csv);
    buttons->addStretch();
    page_layout->addLayout(buttons);
    sides->addTab(page, platform::CaptionText(side == 0 ? "勘定科目" : "資金科目"));
  }
  layout->addWidget(sides, 1);
  tabs_->addTab(survey_tab_, platform::CaptionText("私学財団基礎調査科目設定"));
}

// Runs when the dialog is first shown and again whenever the survey tab is chosen, so changes made
// on the chart tabs in between can show up.
void Tkamoku::OpenSurvey() {
  if (!survey_) return;
  try {
    survey_->Open();
  } catch (...) {
    platform::HandleApplicationException();
  }
  FillSurvey();
}

void Tkamoku::FillSurvey() {
  if (!survey_) return;
  repainting_ = true;
  for (int side = 0; side < 2; ++side) {
    const auto surveyed = static_cast<TSurveySide>(side);
    QTableWidget* accounts = survey_grids_[side][0];
    const auto& rows = survey_->Accounts(surveyed);
    accounts->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      const QStringList cells = {platform::ToQString(rows[r].code), platform::ToQString(rows[r].name),
                                 FlagText(rows[r].FlgA), FlagText(rows[r].FlgI)};
      for (int c = 0; c < cells.size(); ++c) accounts->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // An empty side has no cell to select. The row comes from the survey model, so a refill keeps
    // the user's place.
    if (!rows.empty()) accounts->setCurrentCell(survey_->AccountRow(surveyed), 0);
    QTableWidget* lines = survey_grids_[side][1];
    const auto& survey_lines = survey_->Lines(surveyed);
    lines->setRowCount(static_cast<int>(survey_lines.size()));
    for (int r = 0; r < static_cast<int>(survey_lines.size()); ++r) {
      lines->setItem(r, 0, new QTableWidgetItem(QString::number(survey_lines[r].FlgI)));
      lines->setItem(r, 1, new QTableWidgetItem(platform::ToQString(survey_lines[r].name)));
    }
  }
  repainting_ = false;
}

// Asks for a range of codes and a new first code, then renumbers. It runs inside RunTool, so edits
// are already stored and the chart is read again after the dialog closes, even when nothing was
// renumbered.
void Tkamoku::Renumber(ChartTools& tools) {
  // Tkamoku_Renumber: three edits and "実　行".
  QDialog dialog(this);
  dialog.setObjectName("kamoku_Renumber");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(
      platform::CaptionText("この処理を実行すると、科目ｺｰﾄﾞは１０番刻みでﾘﾅﾝﾊﾞﾘﾝｸﾞされます。"), &dialog));
  layout->addWidget(new QLabel(platform::CaptionText("開始番号　　　　　　　　　終了番号"), &dialog));
  auto* row = new QHBoxLayout;
  std::array<QLineEdit*, 3> edits{};
  for (int i = 0; i < 3; ++i) {
    edits[i] = new QLineEdit(&dialog);
    edits[i]->setMaxLength(5);
    edits[i]->setObjectName(QString("Edit%1").arg(i + 1));
  }
  row->addWidget(edits[0]);
  row->addWidget(new QLabel(platform::CaptionText("～"), &dialog));
  row->addWidget(edits[1]);
  row->addWidget(new QLabel(platform::CaptionText("⇒"), &dialog));
  row->addWidget(new QLabel(platform::CaptionText("新しい開始番号"), &dialog));
  row->addWidget(edits[2]);
  layout->addLayout(row);
  // Enter leads from the first edit to the second and from there to the third. The lambdas hold
  // edits by reference, which works because exec() keeps this function running while the dialog is
  // open.
  for (int i = 0; i < 2; ++i) connect(edits[i], &QLineEdit::returnPressed, edits[i + 1], [&edits, i] { edits[i + 1]->setFocus(); });
  auto* run = ChartButton(&dialog, "Button1", "実　　行");
  layout->addWidget(run);
  connect(run, &QPushButton::clicked, &dialog, [&] {
    // The dialog closes only when the renumbering reports success; otherwise it stays open with
    // the typed numbers.
    if (tools.RenumberCodes(platform::FromQString(edits[0]->text()), platform::FromQString(edits[1]->text()),
                            platform::FromQString(edits[2]->text())))
      dialog.accept();
  });
  dialog.exec();
}

// Serves the two labels that react to double-clicks and the keys of both chart grids. Returning
// true ends the event here; the rest goes on to QDialog.
bool Tkamoku::eventFilter(QObject* watched, QEvent* event) {
  if (watched == manual_ && event->type() == QEvent::MouseButtonDblClick) {
    try {
      model_.ManualLabelDblClick();
    } catch (...) {
      platform::HandleApplicationException();
    }
    return true;
  }
  if (watched == hidden_spot_ && event->type() == QEvent::MouseButtonDblClick) {
    model_.HiddenSpotDblClick();
    // The model switches its own state; the panel has to be updated here because no Repaint
    // follows.
    tools_panel_->setVisible(model_.ToolsVisible());
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // -1 stands for the labels, whose keys pass through untouched.
    const int tab = watched == grids_[1] ? 1 : watched == grids_[0] ? 0 : -1;
    if (tab >= 0 && key->key() == Qt::Key_Insert) {
      Navigate(kInsert);
      return true;
    }
    if (tab >= 0 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      QTableWidget* grid = grids_[tab];
      // Captures by value, because it may run from the event loop after this function has
      // returned.
      const auto enter = [this, tab, grid] {
        const TEnterMove move = tab == 0 ? ChartScreenModel::AccountEnter(grid->currentColumn())
                                         : ChartScreenModel::FundEnter(grid->currentColumn());
        // From account column 8 on row 2 the move is one down to column 0, so row 3. Leaving the
        // row this way stores it through the currentCellChanged handler. On the last row there is
        // no next one and the cursor stays.
        const int row = grid->currentRow() + move.row_step;
        if (row < grid->rowCount()) grid->setCurrentCell(row, move.column);
      };
      // Enter in a cell's editor reaches the grid before the editor has
      // handed its text over: the cursor moves after that.
      if (QApplication::focusWidget() == grid)
        enter();
      else
        QMetaObject::invokeMethod(this, enter, Qt::QueuedConnection);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Opens the sub-account editor for one account and passes on its FlgH, with 0 when the flag is
// unset or the code is not in the list.
void Tkamoku::OpenSubAccounts(const Cp932String& code) {
  int flg_h = 0;
  for (const TKamokuRow& row : model_.Accounts())
    if (row.code.bytes() == code.bytes()) flg_h = row.FlgH().value_or(0);
  THojokamoku editor(model_.Database(), code, flg_h, this);
  editor.exec();
}

// The close button, Esc and the window's close box all end here through accept() or reject(), so
// this is the one place where the last edits are stored and the model is closed.
void Tkamoku::done(int result) {
  if (!closed_) {
    // A cell still being typed in is stored with its row, whichever way the
    // screen closes.
    platform::HandOverOpenEditor(*this);
    if (!PostDirty(0) || !PostDirty(1)) return;  // a refused row stays for the user
    // Set before FormClose, so a failure there is reported but neither keeps the window open nor
    // makes it run again.
    closed_ = true;
    try {
      model_.FormClose();
    } catch (...) {
      platform::HandleApplicationException();
    }
  }
  QDialog::done(result);
}

}  // namespace app
