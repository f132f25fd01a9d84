/*
 * Builds the voucher list tab and passes its clicks to VoucherListModel, which holds the query,
 * the order and the actions. Each button, order choice and grid click goes through Run, which
 * reports a failure in a message and then sets the radio buttons from the model's order. The grid
 * reads the model's data source directly, and the model calls back into the view through CopyExcel
 * to export the grid. The destructor undoes both links, so the model must outlive the view.
 */
#include "app/journal/tools/voucher_list_view.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

#include "app/core/failure_message.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/journal/tools/voucher_list_print.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

QString ListText(const char* utf8) { return QString::fromUtf8(utf8); }

// Column titles on their side's colour: the debit's yellow, the credit's
// green.
class ListSideTitles : public QHeaderView {
 public:
  // A header view made by hand does not react to clicks by default, unlike the one a table view
  // makes for itself.
  explicit ListSideTitles(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) { setSectionsClickable(true); }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int section) const override {
    // The sections are counted by their position in kListColumns: 3 to 5 are Lcode, Lkamokumei and
    // Lkingaku, 6 to 8 the same three for the credit. Moving or inserting a column there means
    // changing these ranges too.
    const QColor colour = section >= 3 && section <= 5   ? QColor(255, 255, 160)
                          : section >= 6 && section <= 8 ? QColor(170, 235, 170)
                                                         : palette().button().color();
    painter->save();
    painter->fillRect(rect, colour);
    painter->setPen(palette().mid().color());
    // A one-pixel outline is drawn one pixel wider and higher than its rectangle, so the rectangle
    // is shrunk to keep the right and bottom edges inside the section.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->setPen(palette().buttonText().color());
    const QVariant title = model() ? model()->headerData(section, Qt::Horizontal) : QVariant();
    painter->drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignCenter, title.toString());
    painter->restore();
  }
};

struct TListColumn {
  const char* field;
  const char* title;
  int width;
};

constexpr TListColumn kListColumns[] = {
    {"SNo", "伝票番号", 64},        {"Sub_No", "枝番", 36},          {"hizuke", "日付", 80},
    {"Lcode", "コード", 48},        {"Lkamokumei", "借方科目名", 130}, {"Lkingaku", "借方金額", 90},
    {"Rcode", "コード", 48},        {"Rkamokumei", "貸方科目名", 130}, {"Rkingaku", "貸方金額", 90},
    {"tekiyou1", "摘要１", 200},    {"tekiyou2", "摘要２", 200},
};

QPushButton* ListButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(ListText(caption), parent);
  button->setObjectName(name);
  // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
  // press it.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

VoucherListView::VoucherListView(VoucherListModel& model, TProgram& program, QWidget* parent)
    : QWidget(parent), model_(model), program_(program) {
  setObjectName("VoucherList");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* controls = new QHBoxLayout();
  auto* today = ListButton(this, "Button11", "当日絞込");
  controls->addWidget(today);
  auto* choice = new QGroupBox(ListText("すべての一覧表"), this);
  choice->setObjectName("RadioGroup5");
  auto* choice_row = new QHBoxLayout(choice);
  choice_row->setContentsMargins(6, 0, 6, 0);
  order_ = new QButtonGroup(this);
  // The ids are the numeric values of TListOrder: the click handler casts the id to that type and
  // ShowOrder compares it with the model's order.
  for (auto [id, caption] : {std::pair(0, "伝票番号"), std::pair(1, "日　付")}) {
    auto* radio = new QRadioButton(ListText(caption), choice);
    order_->addButton(radio, id);
    choice_row->addWidget(radio);
  }
  controls->addWidget(choice);
  auto* excel = ListButton(this, "Button12", "エクセル出力");
  auto* print = ListButton(this, "Button13", "印　刷");
  controls->addWidget(excel);
  controls->addWidget(print);
  controls->addStretch(1);
  layout->addLayout(controls);

  grid_ = new TLibXGrid(this);
  grid_->setObjectName("DBGrid5");
  grid_->setHorizontalHeader(new ListSideTitles(grid_));
  grid_->SetReadOnly(true);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->SetDataSource(&model_.DataSource5());
  std::vector<TGridColumn> columns;
  for (const TListColumn& c : kListColumns) columns.push_back({c.field, Cp932String::FromUtf8(c.title), c.width});
  grid_->SetColumns(columns);
  layout->addWidget(grid_, 1);

  model_.CopyExcel = [this] { return grid_->CopyExcel(); };
  connect(today, &QPushButton::clicked, this, [this] {
    Run([this] { model_.Button11Click(); });
    grid_->setFocus();
  });
  // idClicked comes from clicks only, not from setChecked, so ShowOrder can set the buttons
  // without starting another query.
  connect(order_, &QButtonGroup::idClicked, this,
          [this](int id) { Run([this, id] { model_.RadioGroup5Click(static_cast<TListOrder>(id)); }); });
  connect(excel, &QPushButton::clicked, this, [this] { Run([this] { model_.Button12Click(); }); });
  connect(print, &QPushButton::clicked, this, [this] {
    Run([this] {
      PreviewVoucherList(model_.Query5(), program_, window());
      model_.AfterPrint();
    });
  });
  connect(grid_, &QAbstractItemView::clicked, this, [this] { Run([this] { model_.DBGrid5CellClick(); }); });
}

// CopyExcel captures this view and the grid reads the model's data source, so both links are cut
// before the child widgets are destroyed.
VoucherListView::~VoucherListView() {
  model_.CopyExcel = nullptr;
  grid_->SetDataSource(nullptr);
}

// Stops exceptions here, since they must not pass through Qt's signal delivery. ShowOrder runs
// after a failure too, so a radio button the user has just clicked falls back to the order the
// model really has.
void VoucherListView::Run(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
  }
  ShowOrder();
}

void VoucherListView::TabShow() {
  Run([this] { model_.TabShow(); });
  grid_->setFocus();
}

void VoucherListView::ShowOrder() {
  const int chosen = static_cast<int>(model_.Order());
  // An exclusive group does not let its checked button be unchecked. With exclusivity off for the
  // loop, an order that matches neither id leaves both buttons clear.
  order_->setExclusive(false);
  for (QAbstractButton* button : order_->buttons()) button->setChecked(order_->id(button) == chosen);
  order_->setExclusive(true);
}

}  // namespace app
