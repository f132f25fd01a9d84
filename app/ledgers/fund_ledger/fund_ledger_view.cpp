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
#include "platform/data/abort.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::Cp932String;

QPushButton* FundLedgerButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(platform::CaptionText(caption), parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

QString FundLedgerText(const Cp932String& text) { return QString::fromStdString(text.ToUtf8()); }

}  // namespace

Tmotocyou2::Tmotocyou2(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("motocyou2");
  resize(1000, 700);
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  QPushButton* period = FundLedgerButton(this, "Button2", "期間変更");
  top->addWidget(period);
  from_ = new QLineEdit(this);
  from_->setObjectName("DBEdit1");
  to_ = new QLineEdit(this);
  to_->setObjectName("DBEdit2");
  for (QLineEdit* edit : {from_, to_}) {
    edit->setReadOnly(true);
    edit->setMinimumWidth(100);
    edit->setMaximumWidth(100);
    edit->setStyleSheet("QLineEdit { color: white; background: blue; font-weight: bold; padding: 0px; }");
  }
  top->addWidget(from_);
  top->addWidget(new QLabel(platform::CaptionText("～"), this));
  top->addWidget(to_);
  QPushButton* line = FundLedgerButton(this, "Button1", "科目選択");
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  edit1_->setReadOnly(true);
  edit1_->setMaximumWidth(180);
  top->addWidget(line);
  top->addWidget(edit1_);
  QPushButton* print = FundLedgerButton(this, "Button7", "印　　刷");
  QPushButton* excel = FundLedgerButton(this, "Button5", "エクセル出力");
  QPushButton* index = FundLedgerButton(this, "Button6", "インデックス");
  index->setToolTip(platform::CaptionText("インデックスのタックシール印刷"));
  for (QPushButton* button : {print, excel, index}) top->addWidget(button);
  // The correction mode's button is kept hidden and does nothing.
  QPushButton* correction = FundLedgerButton(this, "Button3", "訂正ﾓｰﾄﾞ");
  correction->setVisible(false);
  top->addStretch();
  QPushButton* close = FundLedgerButton(this, "BitBtn1", "閉じる");
  top->addWidget(close);
  layout->addLayout(top);

  auto* second = new QHBoxLayout;
  second->addWidget(new QLabel(platform::CaptionText("件数"), this));
  edit3_ = new QLineEdit(this);
  edit3_->setObjectName("Edit3");
  edit3_->setReadOnly(true);
  edit3_->setMaximumWidth(64);
  edit3_->setAlignment(Qt::AlignRight);
  second->addWidget(edit3_);
  second->addStretch();
  layout->addLayout(second);

  grid_ = new TLibXGrid(this);
  grid_->setObjectName("DBGrid1");
  grid_->SetReadOnly(true);
  grid_->SetColumns(model_.GridColumns());
  layout->addWidget(grid_, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(new QLabel(platform::CaptionText("累計合計"), this));
  for (int i = 0; i < 3; ++i) {
    sums_[i] = new TEditEx(this);
    sums_[i]->setObjectName(QString("EditEx%1").arg(i + 1));
    sums_[i]->setReadOnly(true);
    sums_[i]->SetAlignment(TAlignment::taRightJustify);
    sums_[i]->setMaximumWidth(140);
    bottom->addWidget(sums_[i]);
  }
  bottom->addSpacing(24);
  layout->addLayout(bottom);

  model_.ShowLedgerReport = [this, &program](const TFundLedgerPrintJob& job) {
    // The grid does not redraw while the print's rows stand in its table.
    setUpdatesEnabled(false);
    try {
      PreviewFundLedger(program, job, this);
    } catch (...) {
      setUpdatesEnabled(true);
      throw;
    }
    setUpdatesEnabled(true);
  };
  connect(line, &QPushButton::clicked, this, [this] { Run([this] { model_.Button1Click(this); }); });
  connect(period, &QPushButton::clicked, this, [this] { Run([this] { model_.Button2Click(this); }); });
  connect(excel, &QPushButton::clicked, this, [this] { Run([this] { model_.Button5Click(); }); });
  connect(index, &QPushButton::clicked, this, [this] { Run([this] { model_.Button6Click(this); }); });
  connect(print, &QPushButton::clicked, this, [this] { Run([this] { model_.Button7Click(this); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  Repaint();
}

Tmotocyou2::~Tmotocyou2() { grid_->SetDataSource(nullptr); }

void Tmotocyou2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_once_) return;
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
  try {
    command();
    // Coming back from a picker or a dialog activates the screen again.
    if (shown_once_) model_.FormActivate(this);
  } catch (...) {
    platform::HandleApplicationException();
  }
  Repaint();
}

void Tmotocyou2::Repaint() {
  setWindowTitle(QString::fromStdString(model_.Caption()));
  from_->setText(QString::fromStdString(model_.PeriodFrom()));
  to_->setText(QString::fromStdString(model_.PeriodTo()));
  edit1_->setText(FundLedgerText(model_.Edit1()));
  edit3_->setText(FundLedgerText(model_.Edit3()));
  sums_[0]->SetText(model_.EditEx1());
  sums_[1]->SetText(model_.EditEx2());
  sums_[2]->SetText(model_.EditEx3());
  grid_->Model().Rows().Reload();
}

void Tmotocyou2::done(int result) {
  if (!closed_) {
    closed_ = true;
    try {
      grid_->SetDataSource(nullptr);
      model_.FormClose();
    } catch (...) {
      platform::HandleApplicationException();
    }
  }
  QDialog::done(result);
}

}  // namespace app
