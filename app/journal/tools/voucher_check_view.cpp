/*
 * Builds the check tab's widgets and shows what the model found. A press of the button goes
 * through Run, which calls the model, and then ShowRows, which copies the model's rows into the
 * grid. Grid row r stands for model row r, and a cell click passes that index straight back to the
 * model, so the grid must keep the model's order. The tab holds no results of its own beyond the
 * cell texts.
 */
#include "app/journal/tools/voucher_check_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>
#include <optional>

#include "app/core/failure_message.h"
#include "platform/data/date_time.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

// The argument's type chooses the encoding: a std::string is taken as CP932, a literal as UTF-8. A
// UTF-8 text held in a std::string would come out garbled.
QString CheckShow(const std::string& cp932) { return QString::fromStdString(platform::Cp932ToUtf8ForDisplay(cp932)); }
QString CheckShow(const char* utf8) { return QString::fromUtf8(utf8); }

// The grid's columns, in the order the tab shows them.
constexpr std::pair<const char*, int> kCheckColumns[] = {
    {"伝票Ｎｏ", 70},       {"枝番", 44},         {"日付", 86},         {"借方科目コード", 110}, {"借方補助科目", 96},
    {"貸方科目コード", 110}, {"貸方補助科目", 96}, {"メモ", 180},        {"部門", 50},
};
// Nine at present; the array of cell texts in ShowRows takes its size from this, so a column added
// above needs its text there at the same position.
constexpr int kCheckColumnCount = static_cast<int>(sizeof kCheckColumns / sizeof kCheckColumns[0]);

}  // namespace

TVoucherCheckTab::TVoucherCheckTab(TProgram& program, TEntryScreenState& state, QWidget* parent)
    : QWidget(parent), model_(program, state) {
  setObjectName("TabSheet7");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* top = new QHBoxLayout();
  run_ = new QPushButton(CheckShow("仕訳の点検"), this);
  run_->setObjectName("BitBtn10");
  // A click on the button leaves the keyboard focus where it was.
  run_->setFocusPolicy(Qt::NoFocus);
  top->addWidget(run_);
  auto* hint = new QLabel(CheckShow(VoucherCheckModel::Hint()), this);
  hint->setObjectName("Label33");
  top->addWidget(hint);
  top->addStretch(1);
  layout->addLayout(top);
  grid_ = new QTableWidget(0, kCheckColumnCount, this);
  grid_->setObjectName("DBGrid6");
  QStringList titles;
  for (auto [title, width] : kCheckColumns) titles << CheckShow(title);
  grid_->setHorizontalHeaderLabels(titles);
  for (int c = 0; c < kCheckColumnCount; ++c) grid_->setColumnWidth(c, kCheckColumns[c].second);
  grid_->verticalHeader()->setVisible(false);
  grid_->verticalHeader()->setDefaultSectionSize(22);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(grid_, 1);
  connect(run_, &QPushButton::clicked, this, [this] { Run(); });
  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { model_.RowClick(row); });
}

TVoucherCheckTab::~TVoucherCheckTab() = default;

// The failure is kept until the cursor and the button are restored and the rows are shown, so that
// the message does not open under a wait cursor. Catching here also keeps the exception from
// leaving a Qt slot.
void TVoucherCheckTab::Run() {
  run_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::optional<TFailureMessage> failure;
  try {
    model_.BitBtn10Click();
  } catch (const std::exception& error) {
    failure = DescribeFailure(error);
  }
  QApplication::restoreOverrideCursor();
  run_->setEnabled(true);
  // The rows listed before an engine error stay on show.
  ShowRows();
  if (failure) ShowFailure(*failure, {}, platform::TMsgDlgType::mtInformation);
}

void TVoucherCheckTab::ShowRows() {
  const std::vector<TCheckRow>& rows = model_.Rows();
  // Shrinking the count drops rows of a longer earlier run; setItem below replaces old cells and
  // the grid owns the new ones.
  grid_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const TCheckRow& row = rows[r];
    const QString texts[kCheckColumnCount] = {
        QString::number(row.denpyoNo),
        QString::number(row.denpyoSub),
        CheckShow(platform::FormatDateTime("yyyy/mm/dd", row.hizuke)),
        CheckShow(row.LkamokuCD),
        CheckShow(row.LHkamokuCD),
        CheckShow(row.RkamokuCD),
        CheckShow(row.RHkamokuCD),
        CheckShow(row.Memo),
        QString::number(row.BumonCD),
    };
    for (int c = 0; c < kCheckColumnCount; ++c) {
      auto* item = new QTableWidgetItem(texts[c]);
      // The voucher number, the line number and the department are numbers and stand to the right.
      if (c < 2 || c == 8) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid_->setItem(r, c, item);
    }
  }
  // Selects the first row without emitting cellClicked, so no voucher is handed over until the
  // user clicks.
  if (!rows.empty()) grid_->setCurrentCell(0, 0);
}

}  // namespace app
