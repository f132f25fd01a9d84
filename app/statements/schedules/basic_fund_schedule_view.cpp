/*
 * Lays out the dialog and forwards its buttons to the model, which owns the table. The first
 * showing has the model rebuild and open the table and only then attaches the grid to it. Every
 * way of closing through `done` first commits the cell being typed, then lets the model post the
 * row and close.
 */
#include "app/statements/schedules/basic_fund_schedule_view.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/data_grid_editing_view.h"
#include "app/controls/grid_editing_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/core/handler_guard.h"
#include "app/statements/schedules/basic_fund_schedule_print.h"
#include "app/statements/schedules/borrowing_choice_view.h"
#include "platform/ui/qt_text.h"

namespace app {

Tkihonkinmeisai::Tkihonkinmeisai(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("kihonkinmeisai");
  setWindowTitle(platform::CaptionText("基本金明細表"));
  resize(1024, 700);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* navigator = new QGroupBox(this);
  navigator->setObjectName("DBNavigator1");
  auto* navigator_layout = new QHBoxLayout(navigator);
  QPushButton* insert = ScheduleButton(navigator, "DBNavigator1Insert", "挿　入");
  QPushButton* remove = ScheduleButton(navigator, "DBNavigator1Delete", "削　除");
  QPushButton* edit = ScheduleButton(navigator, "DBNavigator1Edit", "編　　　集");
  QPushButton* post = ScheduleButton(navigator, "DBNavigator1Post", "登　　録");
  QPushButton* cancel = ScheduleButton(navigator, "DBNavigator1Cancel", "キャンセル");
  for (QPushButton* button : {insert, remove, edit, post, cancel}) navigator_layout->addWidget(button);
  top->addWidget(navigator);
  // The model hears only of a choice the user makes; until then it keeps its own -1.
  top->addWidget(ScheduleChoiceGroup(this, "RadioGroup1", "法人名の表示",
                                     [this](int index) { model_.RadioGroup1 = index; }));
  top->addStretch();
  QPushButton* print = ScheduleButton(this, "Button1", "印　　刷");
  QPushButton* excel = ScheduleButton(this, "Button2", "エクセル出力");
  QPushButton* close = ScheduleButton(this, "BitBtn1", "閉じる");
  for (QPushButton* button : {print, excel, close}) top->addWidget(button);
  layout->addLayout(top);
  auto* hint = new QLabel(platform::CaptionText("摘要名を入力することが出来ます。"), this);
  hint->setObjectName("Label1");
  layout->addWidget(hint);
  grid_ = new TLibXGrid(this);
  grid_->setObjectName("LibXGrid1");
  grid_->SetColumns(model_.GridColumns());
  editing_ = EditDataGrid(*grid_);
  layout->addWidget(grid_, 1);

  // The model knows no widgets, so the preview and its owner window are supplied here.
  model_.Print = [this](bool corporation_name) {
    PreviewBasicFundSchedule(model_.Program(), corporation_name, this);
  };
  // Makes a click handler from a model method. `command` is captured by copy because the handler
  // outlives this call, and the reload stands outside the guard so that the grid is refreshed
  // after a command that failed, too.
  auto navigate = [this](void (BasicFundScheduleModel::*command)()) {
    return [this, command] {
      Guarded([this, command] { (model_.*command)(); });
      grid_->Model().Rows().Reload();
    };
  };
  connect(insert, &QPushButton::clicked, this, navigate(&BasicFundScheduleModel::NavigatorInsert));
  connect(remove, &QPushButton::clicked, this, navigate(&BasicFundScheduleModel::NavigatorDelete));
  connect(edit, &QPushButton::clicked, this, navigate(&BasicFundScheduleModel::NavigatorEdit));
  connect(post, &QPushButton::clicked, this, navigate(&BasicFundScheduleModel::NavigatorPost));
  connect(cancel, &QPushButton::clicked, this, navigate(&BasicFundScheduleModel::NavigatorCancel));
  connect(print, &QPushButton::clicked, this, [this] { Guarded([this] { model_.Button1Click(); }); });
  connect(excel, &QPushButton::clicked, this, [this] { Guarded([this] { grid_->CopyExcel(); }); });
  // QDialog::reject ends in `done`, so this button and the Esc key both take the storing path
  // below.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The grid is a child widget, deleted by the base class only after `model_` and its data source
// are gone; it must let go of the source here.
Tkihonkinmeisai::~Tkihonkinmeisai() { grid_->SetDataSource(nullptr); }

void Tkihonkinmeisai::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event again when the window is hidden and shown or restored; a second rebuild
  // would close the table under the user's edit.
  if (shown_) return;
  shown_ = true;
  Guarded([this] {
    // The grid stays detached while the table is closed, rebuilt and reopened, and learns whether
    // it is read-only before it gets the rows.
    grid_->SetDataSource(nullptr);
    model_.FormShow();
    grid_->SetReadOnly(model_.ReadOnly());
    grid_->SetDataSource(&model_.Source());
  });
  grid_->Model().Rows().Reload();
}

// A commit that fails keeps the dialog open with the text still in the cell. Once closed, a
// further call skips the commit. The order matters: the cell's text has to reach the record before
// FormClose posts it.
void Tkihonkinmeisai::done(int result) {
  // 閉じる stores the text being typed first.
  if (!closed_ && !editing_->Commit()) return;
  CloseGridScreenOnce(closed_, {&grid_, 1}, [this] { model_.FormClose(); });
  QDialog::done(result);
}

}  // namespace app
