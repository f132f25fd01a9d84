/*
 * Lays out the fund ledger dialog and passes its buttons on to the model, which does the ledger
 * work. Button commands go through Run, which executes them under Guarded, activates the model
 * again once the dialog has been shown, and ends in Repaint. Repaint pulls the caption, period,
 * count, sums and grid rows back from the model, so no command updates a widget itself. The grid
 * gets its data source only after the first showing and gives it up in done() or, at the latest,
 * in the destructor.
 */
#include "app/ledgers/fund_ledger/fund_ledger_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/controls/edit_ex_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/fund_ledger/fund_ledger_print.h"
#include "app/ledgers/ledger_screen_view.h"
#include "app/core/handler_guard.h"
#include "app/core/text_helpers.h"
#include "platform/ui/qt_line_text.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::Cp932String;

QString FundLedgerText(const Cp932String& text) { return QString::fromStdString(text.ToUtf8()); }

}  // namespace

Tmotocyou2::Tmotocyou2(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("motocyou2");
  resize(1000, 700);
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  QPushButton* period = LedgerButton(this, "Button2", "期間変更");
  top->addWidget(period);
  AddLedgerPeriodBoxes(this, top, from_, to_);
  QPushButton* line = LedgerButton(this, "Button1", "科目選択");
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  edit1_->setReadOnly(true);
  edit1_->setMaximumWidth(180);
  top->addWidget(line);
  top->addWidget(edit1_);
  QPushButton* print = LedgerButton(this, "Button7", "印　　刷");
  QPushButton* excel = LedgerButton(this, "Button5", "エクセル出力");
  QPushButton* index = LedgerButton(this, "Button6", "インデックス");
  index->setToolTip(platform::CaptionText("インデックスのタックシール印刷"));
  for (QPushButton* button : {print, excel, index}) top->addWidget(button);
  // The correction mode's button is kept hidden and does nothing.
  QPushButton* correction = LedgerButton(this, "Button3", "訂正ﾓｰﾄﾞ");
  correction->setVisible(false);
  top->addStretch();
  QPushButton* close = LedgerButton(this, "BitBtn1", "閉じる");
  top->addWidget(close);
  layout->addLayout(top);

  auto* second = new QHBoxLayout;
  edit3_ = AddLedgerCountBox(this, second);
  second->addStretch();
  layout->addLayout(second);

  grid_ = new TLibXGrid(this);
  grid_->setObjectName("DBGrid1");
  grid_->SetReadOnly(true);
  grid_->SetColumns(model_.GridColumns());
  layout->addWidget(grid_, 1);

  layout->addLayout(LedgerSumsRow(this, sums_));

  // The callback keeps a reference to program, so program has to outlive this dialog.
  model_.ShowLedgerReport = [this, &program](const TFundLedgerPrintJob& job) {
    PreviewWithoutRedraw(this, [&] { PreviewFundLedger(program, job, this); });
  };
  connect(line, &QPushButton::clicked, this, [this] { Run([this] { model_.Button1Click(this); }); });
  connect(period, &QPushButton::clicked, this, [this] { Run([this] { model_.Button2Click(this); }); });
  connect(excel, &QPushButton::clicked, this, [this] { Run([this] { model_.Button5Click(); }); });
  connect(index, &QPushButton::clicked, this, [this] { Run([this] { model_.Button6Click(this); }); });
  connect(print, &QPushButton::clicked, this, [this] { Run([this] { model_.Button7Click(this); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Repaint dereferences the period boxes, edit1_, edit3_, sums_ and grid_, so it can only come
  // after all of them have been created.
  Repaint();
}

// model_ is destroyed before the QWidget base deletes its child widgets, so the grid would outlive
// the source it points to unless it is detached here.
Tmotocyou2::~Tmotocyou2() { grid_->SetDataSource(nullptr); }

void Tmotocyou2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_once_) return;
  // Set before the timer is queued, so a later show event does not queue a second activation. Run
  // also reads this flag to decide whether to activate the model after a command.
  shown_once_ = true;
  // The first activation opens the fund-line picker once the screen is up.
  QTimer::singleShot(0, this, [this] {
    Run([this] {
      if (grid_->DataSource() != &model_.Source()) grid_->SetDataSource(&model_.Source());
      model_.FormActivate(this);
    });
  });
}

template <class Command>
void Tmotocyou2::Run(Command command) {
  // If the command throws, the activation after it is skipped, because both sit in the same
  // guarded block.
  Guarded([&] {
    command();
    // Coming back from a picker or a dialog activates the screen again.
    if (shown_once_) model_.FormActivate(this);
  });
  Repaint();
}

void Tmotocyou2::Repaint() {
  setWindowTitle(QString::fromStdString(model_.Caption()));
  from_->setText(QString::fromStdString(model_.PeriodFrom()));
  to_->setText(QString::fromStdString(model_.PeriodTo()));
  // The chart's indent means nothing in a field of one name.
  platform::ShowTextFromStart(*edit1_, FundLedgerText(TrimSpaces(model_.Edit1(), "L")));
  edit3_->setText(FundLedgerText(model_.Edit3()));
  sums_[0]->SetText(model_.EditEx1());
  sums_[1]->SetText(model_.EditEx2());
  sums_[2]->SetText(model_.EditEx3());
  grid_->Model().Rows().Reload();
}

void Tmotocyou2::done(int result) {
  if (!closed_) {
    // Set before the closing work, so a repeated done() goes straight to QDialog::done and
    // FormClose is not called twice from here.
    closed_ = true;
    Guarded([&] {
      // The grid lets go of the source before the model closes.
      grid_->SetDataSource(nullptr);
      model_.FormClose();
    });
  }
  QDialog::done(result);
}

}  // namespace app
