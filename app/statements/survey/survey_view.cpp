/*
 * Puts the survey model on screen as a dialog with one read-only grid per tab and a row of print
 * buttons. The first show event has the model prepare its data and only then connects the grids.
 * Each print command passes through Run, which guards it and brings buttons, titles and formats up
 * to date afterwards. A page to print comes back from the model through the callback given in the
 * constructor, which opens the preview.
 */
#include "app/statements/survey/survey_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/departments/dept_columns_text.h"
#include "app/ledgers/ledger_screen_view.h"
#include "app/core/handler_guard.h"
#include "app/statements/survey/survey_print.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/ui/qt_text.h"

namespace app {

using platform::Cp932String;

namespace {

// The order fixes the column indexes: name 0, `FlgI` 1, total 2, department k at 2 + k, then the
// flags. Department titles come from the model, so the list is built anew whenever they may have
// changed.
std::vector<TGridColumn> SurveyGridColumns(const SurveyModel& model) {
  std::vector<TGridColumn> columns = {
      {Cp932String::FromUtf8("科目名").bytes(), Cp932String::FromUtf8("科目名"), 200},
      {"FlgI", Cp932String("FlgI"), 40},
      {Cp932String::FromUtf8("部門合計").bytes(), Cp932String::FromUtf8("部門合計"), 100}};
  for (int k = 1; k <= 20; ++k) columns.push_back({DeptAmountField("部門", k), model.ColumnTitle(k), 100});
  for (const char* flag : {"FlgA", "FlgB", "FlgC"}) columns.push_back({flag, Cp932String(flag), 40});
  return columns;
}

}  // namespace

// The callback keeps a reference to the program, which therefore has to outlive the dialog.
TCyosa::TCyosa(TProgram& program, QWidget* owner)
    : QDialog(owner), model_(program, [&program](const TSurveyPage& page, QWidget* parent) {
        PreviewSurveyPage(program, page, parent);
      }) {
  setObjectName("Cyosa");
  setWindowTitle("Cyosa");
  resize(1024, 700);
  setWindowState(windowState() | Qt::WindowMaximized);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  // The connections below go by position in this array, so its order must match theirs.
  prints_ = {LedgerButton(this, "Button2", "資金収入"), LedgerButton(this, "Button3", "消費収支"),
             LedgerButton(this, "Button4", "資金支出"), LedgerButton(this, "Button7", "貸借対照表")};
  for (QPushButton* button : prints_) {
    // Off until Repaint asks the model, which happens after the first showing has run.
    button->setEnabled(false);
    top->addWidget(button);
  }
  top->addStretch();
  QPushButton* close = LedgerButton(this, "BitBtn1", "閉じる");
  top->addWidget(close);
  layout->addLayout(top);

  auto* pages = new QTabWidget(this);
  pages->setObjectName("PageControl1");
  for (int tab = 0; tab < SurveyModel::kTabCount; ++tab) {
    auto* grid = new TLibXGrid(pages);
    // The grids are named from 1 while the tabs count from 0: tab 1 holds DBGrid2.
    grid->setObjectName(QString("DBGrid%1").arg(tab + 1));
    grid->SetReadOnly(true);
    grids_[static_cast<std::size_t>(tab)] = grid;
    pages->addTab(grid, platform::CaptionText(SurveyModel::TabCaption(tab)));
  }
  layout->addWidget(pages, 1);

  connect(prints_[0], &QPushButton::clicked, this, [this] { Run([this] { model_.Button2Click(this); }); });
  connect(prints_[1], &QPushButton::clicked, this, [this] { Run([this] { model_.Button3Click(this); }); });
  connect(prints_[2], &QPushButton::clicked, this, [this] { Run([this] { model_.Button4Click(this); }); });
  connect(prints_[3], &QPushButton::clicked, this, [this] { Run([this] { model_.Button7Click(this); }); });
  // Reject ends in done(), so this button closes the model the same way as Esc does.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The sources belong to model_, which is destroyed right after this body, whereas the grids are
// child widgets and live on until the QWidget base goes. They have to let go of the sources first.
TCyosa::~TCyosa() {
  for (TLibXGrid* grid : grids_) grid->SetDataSource(nullptr);
}

void TCyosa::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends further show events, for example after the window was minimised; the totals are built
  // for the first one only.
  if (shown_) return;
  shown_ = true;
  Run([this] {
    model_.FormShow();
    for (int tab = 0; tab < SurveyModel::kTabCount; ++tab)
      grids_[static_cast<std::size_t>(tab)]->SetDataSource(&model_.Source(tab));
  });
}

// Repaint follows each command, because a command may change whether printing is allowed.
template <class Command>
void TCyosa::Run(Command command) {
  Guarded(command);
  Repaint();
}

void TCyosa::Repaint() {
  for (QPushButton* button : prints_) button->setEnabled(model_.PrintEnabled());
  const Cp932String format("#,#");
  for (int tab = 0; tab < SurveyModel::kTabCount; ++tab) {
    TLibXGrid& grid = *grids_[static_cast<std::size_t>(tab)];
    grid.SetColumns(SurveyGridColumns(model_));
    kura::TKuraQuery& query = model_.Query(tab);
    // Formats are attached to the fields of an open query; a closed one has none to offer, so its
    // grid gets columns only.
    if (!query.Active()) continue;
    // A table without one of the amount fields just goes without that format.
    if (platform::TField* total = query.FindField(Cp932String::FromUtf8("部門合計").bytes())) grid.UsingSet(total, format);
    for (int k = 1; k <= 20; ++k)
      if (platform::TField* field = query.FindField(DeptAmountField("部門", k))) grid.UsingSet(field, format);
    grid.Model().Rows().Reload();
    grid.viewport()->update();
  }
}

void TCyosa::done(int result) {
  // done() can be reached more than once; closed_ is handed over so that FormClose runs a single
  // time, before the base class ends the dialog.
  CloseGridScreenOnce(closed_, grids_, [this] { model_.FormClose(); });
  QDialog::done(result);
}

}  // namespace app
