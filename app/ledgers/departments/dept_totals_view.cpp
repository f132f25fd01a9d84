/*
 * Builds the dialog around DeptTotalsModel and keeps its ten grids in step with it. Showing the
 * dialog activates the model and then links each grid to its data source. The button, tab and
 * zero-line handlers pass through Run, which executes a command under the guard and then repaints
 * from the model's present state. Column titles, formats and colours are read from the model, so
 * the view holds little of its own beyond the titles last shown. The grids must let go of the data
 * sources before the model is destroyed, which the destructor takes care of.
 */
#include "app/ledgers/departments/dept_totals_view.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/departments/dept_columns_text.h"
#include "app/ledgers/ledger_screen_view.h"
#include "app/core/handler_guard.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::Cp932String;

// The first department column of every grid, after code, name and total.
constexpr int kFirstDeptColumn = 3;

// The order here fixes kFirstDeptColumn: code, name and total take indexes 0 to 2, department
// column 1 takes index 3 and column 20 index 22. A column added in front must move that constant
// too.
std::vector<TGridColumn> DeptTotalsColumns(const DeptTotalsModel& model, int tab) {
  const TDeptTotalsTab& info = DeptTotalsModel::Tab(tab);
  std::vector<TGridColumn> columns = {{"code", Cp932String::FromUtf8("コード"), 56},
                                      {Cp932String::FromUtf8("科目名").bytes(), Cp932String::FromUtf8("科目名"), 200},
                                      {Cp932String::FromUtf8(info.TotalField).bytes(), model.Title(0), 100, true}};
  for (int k = 1; k <= DeptTotalsModel::kColumns; ++k)
    columns.push_back({DeptAmountField(info.ColumnPrefix, k), model.Title(k), 100, true});
  return columns;
}

// A colour value as the grids keep it ($00BBGGRR).
QColor GridColour(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

// The subtotal columns' backgrounds.
class DeptColumnColours : public QStyledItemDelegate {
 public:
  // Keeps a reference to the model and asks for the colour at paint time, so after a colour change
  // a repaint of the viewport is enough.
  DeptColumnColours(QWidget* parent, const DeptTotalsModel& model) : QStyledItemDelegate(parent), model_(model) {}

 protected:
  // The base call fills the option from the index first; a brush set before it could be
  // overwritten.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Index 3 gives 1 and index 22 gives 20. Indexes 0 to 2 give -2 to 0 and fail the range test
    // below, which also keeps ColumnColour's checked lookup in range.
    const int k = index.column() - kFirstDeptColumn + 1;
    if (k >= 1 && k <= DeptTotalsModel::kColumns) option->backgroundBrush = GridColour(model_.ColumnColour(k));
  }

 private:
  const DeptTotalsModel& model_;
};

}  // namespace

// Lays out the controls and connects them, but links no grid to data; that waits for the first
// show event.
Tbumonbetu::Tbumonbetu(TProgram& program, TBreakdownPrintRequest* handover, QWidget* owner)
    : QDialog(owner), model_(program, handover) {
  setObjectName("bumonbetu");
  resize(1024, 700);
  setWindowState(windowState() | Qt::WindowMaximized);
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  auto* zero = new QGroupBox(platform::CaptionText("０円科目の表示"), this);
  zero->setObjectName("RadioGroup1");
  auto* zero_layout = new QHBoxLayout(zero);
  auto* show_zero = new QRadioButton(platform::CaptionText("する"), zero);
  auto* hide_zero = new QRadioButton(platform::CaptionText("しない"), zero);
  // Agrees with the model's starting index 0, so the model need not be told.
  show_zero->setChecked(true);
  zero_layout->addWidget(show_zero);
  zero_layout->addWidget(hide_zero);
  auto* zero_group = new QButtonGroup(zero);
  // The ids 0 and 1 are passed unchanged to RadioGroup1Click as its index.
  zero_group->addButton(show_zero, 0);
  zero_group->addButton(hide_zero, 1);
  top->addWidget(zero);
  QPushButton* survey = LedgerButton(this, "Button4", "私学財団調査書作成");
  QPushButton* print = LedgerButton(this, "Button2", "印　　刷");
  QPushButton* excel = LedgerButton(this, "Button3", "エクセル出力");
  QPushButton* close = LedgerButton(this, "BitBtn1", "閉じる");
  for (QPushButton* button : {survey, print, excel}) top->addWidget(button);
  top->addStretch();
  top->addWidget(close);
  layout->addLayout(top);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  for (int tab = 0; tab < DeptTotalsModel::kTabCount; ++tab) {
    auto* grid = new TLibXGrid(pages_);
    // Object names count from 1, so tab 0 is "DBGrid1".
    grid->setObjectName(QString("DBGrid%1").arg(tab + 1));
    grid->SetReadOnly(true);
    // A view does not take ownership of its delegate, so the grid is given as the parent that
    // deletes it.
    grid->setItemDelegate(new DeptColumnColours(grid, model_));
    grid->Model().SheetName = Cp932String::FromUtf8(DeptTotalsModel::Tab(tab).Caption);
    grids_[static_cast<std::size_t>(tab)] = grid;
    pages_->addTab(grid, platform::CaptionText(DeptTotalsModel::Tab(tab).Caption));
  }
  layout->addWidget(pages_, 1);

  connect(zero_group, &QButtonGroup::idClicked, this,
          [this](int index) { Run([this, index] { model_.RadioGroup1Click(index); }); });
  // Connected after the tabs are added, because adding the first tab already emits currentChanged
  // and would call the model during construction.
  connect(pages_, &QTabWidget::currentChanged, this,
          [this](int tab) { Run([this, tab] { model_.PageControl1Change(tab); }); });
  connect(print, &QPushButton::clicked, this, [this] {
    Run([this] {
      // The options screen is modal and this dialog stays shown behind it, so no show event
      // follows its closing. The activation is therefore repeated by hand.
      model_.Button2Click(this);
      model_.FormActivate();
    });
  });
  connect(survey, &QPushButton::clicked, this, [this] {
    Run([this] {
      model_.Button4Click(this);
      model_.FormActivate();
    });
  });
  // Exports the grid of the page the model holds as active, which the tab handler above keeps
  // current.
  connect(excel, &QPushButton::clicked, this, [this] { Run([this] { Grid(model_.ActivePage()).CopyExcel(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The grids are child widgets and are deleted by the base class after `model_` is gone, so they
// must be unlinked from its sources here.
Tbumonbetu::~Tbumonbetu() {
  for (TLibXGrid* grid : grids_) grid->SetDataSource(nullptr);
}

void Tbumonbetu::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Activate();
}

// Links the grids after the model has opened its queries. The comparison leaves a grid that is
// already linked untouched when the dialog is activated again.
void Tbumonbetu::Activate() {
  Run([this] {
    model_.FormActivate();
    for (int tab = 0; tab < DeptTotalsModel::kTabCount; ++tab)
      if (Grid(tab).DataSource() != &model_.Source(tab)) Grid(tab).SetDataSource(&model_.Source(tab));
  });
}

template <class Command>
void Tbumonbetu::Run(Command command) {
  Guarded(command);
  Repaint();
}

void Tbumonbetu::Repaint() {
  setWindowTitle(QString::fromStdString(model_.Caption()));
  // New titles only after an activation that changed them: a new column
  // set would reset the grids' positions.
  std::array<Cp932String, DeptTotalsModel::kColumns + 1> titles;
  for (int k = 0; k <= DeptTotalsModel::kColumns; ++k) titles[static_cast<std::size_t>(k)] = model_.Title(k);
  // `shown_titles_` starts as empty strings, so model titles that were empty too would look
  // unchanged. `titled_` forces the first column set.
  const bool retitle = titles != shown_titles_ || !titled_;
  shown_titles_ = titles;
  titled_ = true;
  for (int tab = 0; tab < DeptTotalsModel::kTabCount; ++tab) {
    TLibXGrid& grid = Grid(tab);
    if (retitle) grid.SetColumns(DeptTotalsColumns(model_, tab));
    kura::TKuraQuery& query = model_.Query(tab);
    // A closed query has nothing to format or reload, but its grid has already received its
    // columns above.
    if (!query.Active()) continue;
    const TDeptTotalsTab& info = DeptTotalsModel::Tab(tab);
    const Cp932String format(info.Format);
    if (platform::TField* total = query.FindField(Cp932String::FromUtf8(info.TotalField).bytes()))
      grid.UsingSet(total, format);
    for (int k = 1; k <= DeptTotalsModel::kColumns; ++k)
      if (platform::TField* field = query.FindField(DeptAmountField(info.ColumnPrefix, k))) grid.UsingSet(field, format);
    // The zero-line choice changes which rows the query yields, so the rows are read again even
    // when the titles are the same.
    grid.Model().Rows().Reload();
    grid.viewport()->update();
  }
}

// The close button and Escape go through reject, which ends here, so the closing of the model
// belongs here and not in a button handler.
void Tbumonbetu::done(int result) {
  CloseGridScreenOnce(closed_, grids_, [this] { model_.FormClose(); });
  QDialog::done(result);
}

}  // namespace app
