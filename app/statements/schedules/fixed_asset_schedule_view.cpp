/*
 * Lays out the fixed-asset schedule's dialog and connects its widgets to the model it owns. Option
 * changes go straight into model fields, which the print reads later. The tables open at the first
 * show event rather than in the constructor, and the grid is attached only after that. Closing
 * goes through done(), which can refuse while an edit cannot be committed.
 */
#include "app/statements/schedules/fixed_asset_schedule_view.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/data_grid_editing_view.h"
#include "app/controls/grid_editing_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/ledger_print_choice_view.h"
#include "app/core/handler_guard.h"
#include "app/statements/schedules/fixed_asset_schedule_print.h"
#include "app/statements/schedules/property_inventory_navigator_view.h"
#include "engine/components/kura_table.h"

namespace app {

Tkoteimeisai::Tkoteimeisai(TProgram& program, QWidget* owner) : QDialog(owner), program_(program), model_(program) {
  setObjectName("koteimeisai");
  setWindowTitle(QString::fromUtf8("固定資産明細書"));
  resize(1010, 640);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  navigator_ = new TScheduleNavigator({TNavigatorButton::Edit, TNavigatorButton::Post, TNavigatorButton::Cancel}, this,
                                      {"編　　　集", "登　　録", "キャンセル"});
  navigator_->setObjectName("DBNavigator1");
  top->addWidget(navigator_);
  auto* page_panel = new QVBoxLayout;
  page_panel->addWidget(new QLabel(QString::fromUtf8("ページ番号"), this));
  auto* first_page = new QLineEdit(this);
  first_page->setObjectName("Edit1");
  first_page->setMaximumWidth(60);
  // The text is stored as typed, without a check; the print's test shows "x" giving a first page
  // of 1.
  connect(first_page, &QLineEdit::textChanged, this, [this](const QString& text) { model_.Edit1 = text.toStdString(); });
  page_panel->addWidget(first_page);
  top->addLayout(page_panel);
  // In both option groups 0 stands for する and 1 for しない. As the print's test shows, a value of -1
  // prints page numbers but no corporation name.
  top->addWidget(LedgerPrintChoice(this, "RadioGroup2", "ページ番号の表示", {"する", "しない"}, -1, false,
                                   [this](int value) { model_.RadioGroup2 = value; }));
  top->addWidget(LedgerPrintChoice(this, "RadioGroup1", "法人名の表示", {"する", "しない"}, -1, false,
                                   [this](int value) { model_.RadioGroup1 = value; }));
  auto* hint = new QLabel(QString::fromUtf8("摘要名等を入力することが出来ます。"), this);
  hint->setObjectName("Label4");
  // On a 1024-pixel screen the hint takes two lines, and the buttons stay.
  hint->setWordWrap(true);
  hint->setMinimumWidth(120);
  top->addWidget(hint, 1);
  top->addStretch();
  auto* print = new QPushButton(QString::fromUtf8("印　　刷"), this);
  print->setObjectName("Button1");
  auto* excel = new QPushButton(QString::fromUtf8("エクセル出力"), this);
  excel->setObjectName("Button2");
  auto* close = new QPushButton(QString::fromUtf8("閉じる"), this);
  close->setObjectName("BitBtn1");
  for (QPushButton* button : {print, excel, close}) {
    // Qt makes push buttons in a dialog auto-default, so Enter in the page-number field could
    // otherwise press one of them.
    button->setAutoDefault(false);
    top->addWidget(button);
  }
  layout->addLayout(top);
  grid_ = new TLibXGrid(this);
  grid_->setObjectName("LibXGrid1");
  grid_->SetColumns(model_.GridColumns());
  editing_ = EditDataGrid(*grid_);
  layout->addWidget(grid_, 1);

  navigator_->OnAction = [this] { grid_->Model().Rows().Reload(); };
  connect(print, &QPushButton::clicked, this, [this] {
    Guarded([&] { PreviewFixedAssetSchedule(program_, model_, this); });
    // Preparing the print runs the model's Button1Click, so the grid rereads its rows afterwards.
    grid_->Model().Rows().Reload();
  });
  connect(excel, &QPushButton::clicked, this, [this] {
    Guarded([&] { model_.Button2Click(); });
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The grid is a child widget that the QDialog base deletes after `model_` is gone, so it must let
// go of the model's data source here.
Tkoteimeisai::~Tkoteimeisai() { grid_->SetDataSource(nullptr); }

void Tkoteimeisai::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  // Set before the opening is tried: Qt can send further show events, and none of them may open
  // the tables a second time, even if this attempt fails.
  shown_ = true;
  Guarded([&] {
    grid_->SetDataSource(nullptr);
    model_.FormShow();
    grid_->SetDataSource(&model_.Source());
    grid_->SetReadOnly(model_.ReadOnly());
    navigator_->SetDataSet(&model_.Query1());
    navigator_->SetReadOnly(model_.ReadOnly());
  });
  grid_->Model().Rows().Reload();
}

// Qt brings accept, reject and the window's close button here. Returning before QDialog::done
// keeps the dialog open, so text that could not be committed is still there to correct.
void Tkoteimeisai::done(int result) {
  // 閉じる stores the text being typed first.
  if (!closed_ && !editing_->Commit()) return;
  CloseGridScreenOnce(closed_, {&grid_, 1}, [this] { model_.FormClose(); });
  QDialog::done(result);
}

}  // namespace app
