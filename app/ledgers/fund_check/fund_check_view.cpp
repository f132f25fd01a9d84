/*
 * Lays out the check list dialog by hand and ties its grid to the model's dataset. Showing the
 * dialog has the model rebuild the list before the source is attached, closing it detaches the
 * source before the model closes its data, and the print button passes the same model to the
 * preview. Errors are handled inside each handler, since exceptions must not travel through Qt's
 * event loop.
 */
#include "app/ledgers/fund_check/fund_check_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/fund_check/fund_check_print.h"
#include "platform/data/abort.h"
#include "platform/ui/qt_text.h"

namespace app {

Tshisanhyou_CHK::Tshisanhyou_CHK(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("shisanhyou_CHK");
  setWindowTitle(platform::CaptionText("損益科目と資金科目のチェック一覧"));
  resize(960, 600);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* print = new QPushButton(platform::CaptionText("印　　　刷"), this);
  print->setObjectName("Button1");
  print->setAutoDefault(false);
  auto* close = new QPushButton(platform::CaptionText("閉じる"), this);
  close->setObjectName("BitBtn1");
  close->setAutoDefault(false);
  top->addWidget(print);
  top->addStretch();
  top->addWidget(close);
  layout->addLayout(top);
  grid_ = new TLibXGrid(this);
  grid_->setObjectName("LibXGridLine1");
  grid_->SetReadOnly(true);
  grid_->SetColumns(model_.GridColumns());
  layout->addWidget(grid_, 1);
  connect(print, &QPushButton::clicked, this, [this] {
    try {
      PreviewFundCheck(model_, this);
    } catch (...) {
      platform::HandleApplicationException();
    }
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The grid is a child widget, deleted by the QDialog base after `model_` is gone, so it must let
// go of the model's source here.
Tshisanhyou_CHK::~Tshisanhyou_CHK() { grid_->SetDataSource(nullptr); }

void Tshisanhyou_CHK::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  try {
    // FormShow recreates the table, so the grid is detached first; after a failure it stays
    // detached and the reload below still runs.
    grid_->SetDataSource(nullptr);
    model_.FormShow();
    grid_->SetDataSource(&model_.Source());
  } catch (...) {
    platform::HandleApplicationException();
  }
  grid_->Model().Rows().Reload();
}

void Tshisanhyou_CHK::done(int result) {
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
