/*
 * Builds the monthly totals dialog: two radio groups, the print, Excel and close buttons, and
 * three tabs with a read-only grid each, over a model that supplies columns, rows and title. Mode,
 * tab, print and Excel actions go through Run, which executes them under Guarded and then
 * repaints, so titles, rows and fixed columns follow what the command changed. The grids receive
 * their data sources on the first show, after the model has loaded, and must lose them before the
 * model is destroyed.
 */
#include "app/ledgers/monthly/monthly_totals_view.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/ledger_screen_view.h"
#include "app/core/handler_guard.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// A two-choice radio group whose clicks go to `clicked` with the index.
QGroupBox* MonthlyChoice(QWidget* parent, const char* name, const char* caption, const char* first,
                         const char* second, QButtonGroup*& group) {
  auto* box = new QGroupBox(platform::CaptionText(caption), parent);
  box->setObjectName(name);
  auto* layout = new QHBoxLayout(box);
  auto* a = new QRadioButton(platform::CaptionText(first), box);
  auto* b = new QRadioButton(platform::CaptionText(second), box);
  a->setChecked(true);
  layout->addWidget(a);
  layout->addWidget(b);
  group = new QButtonGroup(box);
  // The ids are what idClicked later passes on as the index; for the mode group 0 and 1 agree with
  // kMonthlyMovements and kMonthlyBalances.
  group->addButton(a, 0);
  group->addButton(b, 1);
  return box;
}

// The grid's first two columns (code and name) kept in place while the
// months scroll: a second view over the same rows and selection, showing
// only those columns, laid over the grid's left edge.
class MonthlyFixedColumns : public QTableView {
 public:
  static constexpr int kFixed = 2;

  // The grid is the parent, so it owns this view and grid_ stays valid for the view's lifetime.
  explicit MonthlyFixedColumns(QTableView& grid) : QTableView(&grid), grid_(grid) {
    setObjectName("FixedColumns");
    setModel(grid.model());
    // Must follow setModel, which gives the view a selection model of its own.
    setSelectionModel(grid.selectionModel());
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bars below copy raw values, which count rows or pixels depending on this mode, so both
    // views need the same one.
    setVerticalScrollMode(grid.verticalScrollMode());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setStyleSheet("QTableView { border: none; }");
    // Linked both ways; this does not loop, because setValue emits valueChanged only when the
    // value really changes.
    connect(grid.verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, grid.verticalScrollBar(), &QScrollBar::setValue);
    connect(grid.horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) { Follow(); });
    connect(grid.verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { setRowHeight(row, size); });
    connect(grid.model(), &QAbstractItemModel::modelReset, this, [this] { Follow(); });
    connect(grid.model(), &QAbstractItemModel::layoutChanged, this, [this] { Follow(); });
    // A click on a fixed cell moves the grid's current row.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) { grid_.setCurrentIndex(index); });
    // Resize and show reach a widget as events without a signal, hence the filter.
    grid.installEventFilter(this);
    Follow();
    show();
  }

  // The columns, widths and place of the grid, again.
  void Follow() {
    for (int column = 0; column < model()->columnCount(); ++column) {
      setColumnHidden(column, column >= kFixed || grid_.isColumnHidden(column));
      if (column < kFixed) setColumnWidth(column, grid_.columnWidth(column));
    }
    for (int row = 0; row < model()->rowCount(); ++row) setRowHeight(row, grid_.rowHeight(row));
    int width = 0;
    for (int column = 0; column < kFixed && column < model()->columnCount(); ++column)
      if (!grid_.isColumnHidden(column)) width += grid_.columnWidth(column);
    horizontalHeader()->setFixedHeight(grid_.horizontalHeader()->height());
    // Starts right of the row header and inside the frame, and covers the column header too. With
    // a row header of 20, a frame of 1 and columns of 60 and 180, the view sits at x 21, y 1 and
    // is 240 wide; a hidden column adds nothing.
    setGeometry(grid_.verticalHeader()->width() + grid_.frameWidth(), grid_.frameWidth(), width,
                grid_.viewport()->height() + grid_.horizontalHeader()->height());
    // Taken last, since new row heights and a new size can change the range the bar accepts.
    verticalScrollBar()->setValue(grid_.verticalScrollBar()->value());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &grid_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) Follow();
    return QTableView::eventFilter(watched, event);
  }

 private:
  QTableView& grid_;
};

}  // namespace

Ttukibetu::Ttukibetu(TProgram& program, TMonthlyPrintRequest* handover, QWidget* owner)
    : QDialog(owner), model_(program, handover) {
  setObjectName("tukibetu");
  resize(1024, 700);
  setWindowState(windowState() | Qt::WindowMaximized);
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  QButtonGroup* modes = nullptr;
  QButtonGroup* zero_rows = nullptr;
  top->addWidget(MonthlyChoice(this, "RadioGroup1", "", "当月増減", "累　計", modes));
  top->addWidget(MonthlyChoice(this, "RadioGroup2", "０円科目の表示", "する", "しない", zero_rows));
  QPushButton* print = LedgerButton(this, "Button2", "印　　刷");
  QPushButton* excel = LedgerButton(this, "Button3", "エクセル出力");
  QPushButton* close = LedgerButton(this, "BitBtn1", "閉じる");
  top->addWidget(print);
  top->addWidget(excel);
  top->addStretch();
  top->addWidget(close);
  layout->addLayout(top);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  // One caption per tab in tab order, used for both the tab and the sheet name; a higher kTabCount
  // needs another entry here.
  const char* captions[] = {"Ｂ／Ｓ科目表", "P/L科目", "C/F科目"};
  for (int tab = 0; tab < MonthlyTotalsModel::kTabCount; ++tab) {
    auto* grid = new TLibXGrid(pages_);
    grid->setObjectName(QString("FixDBGrid%1").arg(tab + 1));
    grid->SetReadOnly(true);
    grid->SetColumns(model_.GridColumns());
    grid->Model().SheetName = platform::Cp932String::FromUtf8(captions[tab]);
    // Created after SetColumns so that its first Follow finds the columns; no pointer is kept
    // because the grid owns it.
    new MonthlyFixedColumns(*grid);
    grids_[tab] = grid;
    pages_->addTab(grid, platform::CaptionText(captions[tab]));
  }
  layout->addWidget(pages_, 1);

  connect(modes, &QButtonGroup::idClicked, this, [this](int index) { Run([this, index] { model_.RadioGroup1Click(index); }); });
  connect(zero_rows, &QButtonGroup::idClicked, this,
          [this](int index) { Run([this, index] { model_.RadioGroup2Click(index); }); });
  // Connected only after the tabs are added: the first addTab already emits currentChanged and
  // would call the model during construction.
  connect(pages_, &QTabWidget::currentChanged, this,
          [this](int tab) { Run([this, tab] { model_.PageControl1Change(tab); }); });
  connect(print, &QPushButton::clicked, this, [this] { Run([this] { model_.Button2Click(this); }); });
  connect(excel, &QPushButton::clicked, this, [this] { Run([this] { grids_[model_.ActivePage()]->CopyExcel(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

Ttukibetu::~Ttukibetu() {
  // The model is a member and is destroyed before the base class deletes the child grids, so they
  // must let go of its sources here.
  for (TLibXGrid* grid : grids_) grid->SetDataSource(nullptr);
}

void Ttukibetu::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event each time the dialog reappears, but loading belongs to the first. The
  // flag is set before Run, so a show arriving during the load does not start another.
  if (shown_) return;
  shown_ = true;
  Run([this] {
    // The grids stay detached while FormShow prepares the data; if it throws, the attaching loop
    // below is skipped and they remain without a source.
    for (TLibXGrid* grid : grids_) grid->SetDataSource(nullptr);
    model_.FormShow();
    for (int tab = 0; tab < MonthlyTotalsModel::kTabCount; ++tab) grids_[tab]->SetDataSource(&model_.Source(tab));
  });
}

template <class Command>
void Ttukibetu::Run(Command command) {
  // Repaint stands outside the guard, so it follows whenever Guarded returns.
  Guarded(command);
  Repaint();
}

void Ttukibetu::Repaint() {
  setWindowTitle(QString::fromStdString(model_.Caption()));
  // The month titles follow the fiscal start of the last run.
  const std::vector<TGridColumn> columns = model_.GridColumns();
  for (TLibXGrid* grid : grids_) {
    // An equal column count and third title mean the columns can stay and only the rows are
    // reloaded. The count is compared first, which keeps index 2 within the grid's own columns as
    // long as GridColumns returns at least three.
    if (grid->Model().Rows().Columns().size() == columns.size() &&
        grid->Model().Rows().Columns()[2].Title == columns[2].Title) {
      grid->Model().Rows().Reload();
      continue;
    }
    grid->SetColumns(columns);
    grid->Model().Rows().Reload();
  }
  // Reloading can change row heights and column widths, so the fixed columns are aligned once all
  // grids are up to date.
  for (TLibXGrid* grid : grids_)
    if (auto* fixed = grid->findChild<MonthlyFixedColumns*>()) fixed->Follow();
}

void Ttukibetu::done(int result) {
  // Runs before QDialog::done hides the dialog and reports the result. The close button and Escape
  // both arrive here through reject.
  CloseGridScreenOnce(closed_, grids_, [this] { model_.FormClose(); });
  QDialog::done(result);
}

}  // namespace app
