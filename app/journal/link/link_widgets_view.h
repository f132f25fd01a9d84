#pragma once
// What the two link screens' views share: the grids of link rows and chart
// lines (rows of a level other than the posting levels drawn in blue), the
// coloured captions over them and the folder panel.

#include <functional>
#include <initializer_list>
#include <vector>

#include <QStringList>

#include "app/journal/link/link_tables.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace app {

QTableWidget* LinkGrid(QWidget* parent, const char* name, const QStringList& titles);
// `plain` are the levels drawn in the default colour; `editable` the one
// column that can be typed into (the school code or line number).
void FillLinkGrid(QTableWidget* grid, const std::vector<TLinkRow>& rows, bool fund, int current,
                  std::initializer_list<int> plain, int editable);
void FillChartGrid(QTableWidget* grid, const std::vector<TChartLine>& lines, bool fund, int current);
// Puts a grid of the link screens under the one editing behaviour: `store`
// takes a text typed into a cell (false when it refused it, with its
// message); Enter runs `enter` on the row, when given, and goes down a row.
void EditLinkGrid(QTableWidget* grid, std::function<bool(int row, const Cp932String& typed)> store,
                  std::function<void(int row)> enter = {});
// "社会福祉法人の科目" (yellow) or "学校法人の科目" (lime).
QLabel* LinkSideCaption(QWidget* parent, bool product);
QLabel* LinkLabel(QWidget* parent, const char* name, const char* utf8);
QPushButton* LinkButton(QWidget* parent, const char* name, const char* utf8);
// A link grid beside the chart grid it links to, under their captions.
QWidget* LinkPair(QWidget* parent, QTableWidget* left, QTableWidget* right);

}  // namespace app
