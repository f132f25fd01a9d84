/*
 * Builds the borrowings dialog and connects its widgets to the model, which holds the choices and
 * the table. The first show event rebuilds the data and only then attaches the grid to the model's
 * source; done commits the typed text and closes the table. The visible grid has a row model of
 * its own, so it is reloaded here in addition to the reloads the model does for its grid. Model
 * calls made from buttons and on showing run inside Guarded.
 */
#include "app/statements/schedules/borrowing_schedule_view.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/data_grid_editing_view.h"
#include "app/controls/grid_editing_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/core/handler_guard.h"
#include "app/statements/schedules/borrowing_choice_view.h"
#include "app/statements/schedules/borrowing_schedule_print.h"
#include "platform/data/abort.h"
#include "platform/ui/qt_text.h"

namespace app {

Tkariiremeisai::Tkariiremeisai(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("kariiremeisai");
  setWindowTitle(platform::CaptionText("借入金明細書"));
  resize(1024, 700);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* navigator = new QGroupBox(this);
  navigator->setObjectName("DBNavigator1");
  auto* navigator_layout = new QHBoxLayout(navigator);
  QPushButton* edit = ScheduleButton(navigator, "DBNavigator1Edit", "編　　　集");
  QPushButton* post = ScheduleButton(navigator, "DBNavigator1Post", "登　　録");
  QPushButton* cancel = ScheduleButton(navigator, "DBNavigator1Cancel", "キャンセル");
  for (QPushButton* button : {edit, post, cancel}) navigator_layout->addWidget(button);
  top->addWidget(navigator);
  auto* page_label = new QLabel(platform::CaptionText("ページ番号"), this);
  auto* page = new QLineEdit(this);
  page->setObjectName("Edit1");
  page->setMaximumWidth(60);
  top->addWidget(page_label);
  top->addWidget(page);
  // The handlers store the button index as it is; until one is chosen the model keeps -1, which
  // prints page numbers and hides the corporation's name.
  top->addWidget(ScheduleChoiceGroup(this, "RadioGroup2", "ページ番号の表示",
                                     [this](int index) { model_.RadioGroup2 = index; }));
  top->addWidget(ScheduleChoiceGroup(this, "RadioGroup1", "法人名の表示",
                                     [this](int index) { model_.RadioGroup1 = index; }));
  top->addStretch();
  layout->addLayout(top);
  auto* second = new QHBoxLayout;
  auto* hint = new QLabel(platform::CaptionText("摘要名等を入力することが出来ます。"), this);
  hint->setObjectName("Label2");
  second->addWidget(hint);
  second->addStretch();
  QPushButton* print = ScheduleButton(this, "Button1", "印　　刷");
  QPushButton* excel = ScheduleButton(this, "Button2", "エクセル出力");
  QPushButton* close = ScheduleButton(this, "BitBtn1", "閉じる");
  for (QPushButton* button : {print, excel, close}) second->addWidget(button);
  layout->addLayout(second);
  grid_ = new TLibXGrid(this);
  grid_->setObjectName("LibXGrid1");
  // Taken from the model's list, so the screen and the model's own grid have the same columns.
  grid_->SetColumns(model_.GridColumns());
  editing_ = EditDataGrid(*grid_);
  layout->addWidget(grid_, 1);

  // The model knows no widgets; this callback gives it the preview, with the dialog as owner.
  // Button1Click calls it after storing the pending edit.
  model_.Print = [this](const TBorrowingPrintOptions& options) {
    PreviewBorrowingSchedule(model_.Program(), options, this);
  };
  // Kept as typed, in UTF-8; PrintOptions decides later whether it is a number.
  connect(page, &QLineEdit::textChanged, this, [this](const QString& text) { model_.Edit1 = text.toStdString(); });
  connect(edit, &QPushButton::clicked, this, [this] { Guarded([this] { model_.NavigatorEdit(); }); });
  connect(post, &QPushButton::clicked, this, [this] {
    Guarded([this] { model_.NavigatorPost(); });
    // Stands after the guarded call, so the visible rows are read again whenever Guarded returns,
    // not only after a successful post.
    grid_->Model().Rows().Reload();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    Guarded([this] { model_.NavigatorCancel(); });
    grid_->Model().Rows().Reload();
  });
  connect(print, &QPushButton::clicked, this, [this] { Guarded([this] { model_.Button1Click(); }); });
  connect(excel, &QPushButton::clicked, this, [this] { Guarded([this] { grid_->CopyExcel(); }); });
  // QDialog::reject ends in done, as do Escape and the window's close button, so the commit and
  // the closing steps live there.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The grid is a child widget, which Qt deletes only after this class's members are gone. It must
// let go of the source while model_ still owns it.
Tkariiremeisai::~Tkariiremeisai() { grid_->SetDataSource(nullptr); }

void Tkariiremeisai::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  // Qt can send further show events to the same dialog. The flag is set before the work starts, so
  // neither a repeat nor a failed first attempt rebuilds the table again.
  shown_ = true;
  Guarded([this] {
    // The grid is detached while FormShow closes and reopens the table, and gets its read-only
    // state before it is attached again.
    grid_->SetDataSource(nullptr);
    model_.FormShow();
    grid_->SetReadOnly(model_.ReadOnly());
    grid_->SetDataSource(&model_.Source());
  });
  grid_->Model().Rows().Reload();
}

void Tkariiremeisai::done(int result) {
  // 閉じる stores the text being typed first.
  if (!closed_ && !editing_->Commit()) return;
  CloseGridScreenOnce(closed_, {&grid_, 1}, [this] { model_.FormClose(); });
  QDialog::done(result);
}

}  // namespace app
