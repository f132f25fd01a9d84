/*
 * Builds the tables of the link screens, fills them from rows held elsewhere and lets one column
 * be typed into. A grid starts empty with its titles and can be filled again at will, as each fill
 * replaces all its cells. A cell keeps only text, so the row number is the sole tie back to the
 * caller's list, and the two must stay in the same order. Typed text travels the other way,
 * through the store function given to EditLinkGrid.
 */
#include "app/journal/link/link_widgets_view.h"

#include <algorithm>

#include <QBrush>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "app/controls/grid_editing_view.h"
#include "app/journal/link/link_edits.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

// Colours existing cells, so it has to run after they are set. An empty brush brings back the
// default colour.
void LinkPaintRow(QTableWidget* grid, int row, bool blue) {
  for (int c = 0; c < grid->columnCount(); ++c)
    if (QTableWidgetItem* item = grid->item(row, c)) item->setForeground(blue ? QBrush(Qt::blue) : QBrush());
}

}  // namespace

QPushButton* LinkButton(QWidget* parent, const char* name, const char* utf8) {
  auto* button = new QPushButton(QString::fromUtf8(utf8), parent);
  button->setObjectName(name);
  return button;
}

QWidget* LinkPair(QWidget* parent, QTableWidget* left, QTableWidget* right) {
  auto* page = new QWidget(parent);
  auto* layout = new QGridLayout(page);
  layout->addWidget(LinkSideCaption(page, true), 0, 0);
  layout->addWidget(LinkSideCaption(page, false), 0, 1);
  layout->addWidget(left, 1, 0);
  layout->addWidget(right, 1, 1);
  // The link grid has more columns than the chart beside it and takes three fifths of any spare
  // width.
  layout->setColumnStretch(0, 3);
  layout->setColumnStretch(1, 2);
  return page;
}

QTableWidget* LinkGrid(QWidget* parent, const char* name, const QStringList& titles) {
  auto* grid = new QTableWidget(0, static_cast<int>(titles.size()), parent);
  grid->setObjectName(name);
  grid->setHorizontalHeaderLabels(titles);
  grid->verticalHeader()->setDefaultSectionSize(20);
  grid->verticalHeader()->hide();
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->horizontalHeader()->setStretchLastSection(true);
  return grid;
}

// The columns are code, name, school code and school name. With `fund` a line number comes before
// each pair, so the school code typed into at column 2 gives way to the school line number at
// column 3.
void FillLinkGrid(QTableWidget* grid, const std::vector<TLinkRow>& rows, bool fund, int current,
                  std::initializer_list<int> plain, int editable) {
  // Keeps the grid from reporting its own filling as changed cells or a moved cursor. Signals come
  // back when this goes out of scope.
  const QSignalBlocker quiet(grid);
  // Read before the rows change. With no current cell Qt gives -1, which becomes column 0.
  const int column = std::max(0, grid->currentColumn());
  grid->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const TLinkRow& row = rows[static_cast<std::size_t>(r)];
    QStringList cells;
    if (fund) cells << QString::number(row.SNo);
    cells << platform::ToQString(row.SCode) << platform::ToQString(row.SName);
    // A line without a link shows an empty cell, not 0.
    if (fund) cells << (row.GSNo ? QString::number(*row.GSNo) : QString());
    cells << platform::ToQString(row.GCode) << platform::ToQString(row.GName);
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c != editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      // The grid takes ownership of the item and deletes the one it replaces.
      grid->setItem(r, c, item);
    }
    LinkPaintRow(grid, r, !LevelIn(row.S[0], plain));
  }
  grid->resizeColumnsToContents();
  // An index outside the rows, such as -1 or any index into an empty list, sets no cell.
  if (current >= 0 && current < grid->rowCount()) grid->setCurrentCell(current, column);
}

void FillChartGrid(QTableWidget* grid, const std::vector<TChartLine>& lines, bool fund, int current) {
  const QSignalBlocker quiet(grid);
  grid->setRowCount(static_cast<int>(lines.size()));
  for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
    const TChartLine& line = lines[static_cast<std::size_t>(r)];
    QStringList cells;
    if (fund) cells << QString::number(line.SNo);
    cells << platform::ToQString(line.code) << platform::ToQString(line.name);
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      grid->setItem(r, c, item);
    }
    // Only level 0 keeps the default colour here; a total such as 10000 turns blue.
    LinkPaintRow(grid, r, !LevelIn(line.flags[0], {0}));
  }
  grid->resizeColumnsToContents();
  if (current >= 0 && current < grid->rowCount()) grid->setCurrentCell(current, 0);
}

void EditLinkGrid(QTableWidget* grid, std::function<bool(int row, const Cp932String& typed)> store,
                  std::function<void(int row)> enter) {
  TGridEditingRules rules;
  rules.Store = [store = std::move(store)](int row, int, const QString& text) {
    // Text that GridCellText gives no value for counts as refused and never reaches `store`.
    const std::optional<Cp932String> typed = GridCellText(text);
    return typed && store(row, *typed);
  };
  // The codes are typed one row after another.
  rules.Enter = [enter = std::move(enter)](int row, int column) {
    // `enter` may be left out, and calling an empty std::function would throw.
    if (enter) enter(row);
    return TGridCell{row + 1, column};
  };
  new TGridEditing(grid, std::move(rules));
}

QLabel* LinkSideCaption(QWidget* parent, bool product) {
  auto* label = new QLabel(QString::fromUtf8(product ? "社会福祉法人の科目" : "学校法人の科目"), parent);
  label->setObjectName(product ? "Label2" : "Label3");
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(product ? "background: #ffff00;" : "background: #00ff00;");
  return label;
}

QLabel* LinkLabel(QWidget* parent, const char* name, const char* utf8) {
  auto* label = new QLabel(QString::fromUtf8(utf8), parent);
  label->setObjectName(name);
  return label;
}

}  // namespace app
