/*
 * Builds the department choice window and joins its grid to the model's table. Showing the window
 * opens the table and attaches the grid; closing commits the cell being typed, copies the check
 * box to the model, detaches the grid and lets the model store everything. A flag makes the
 * closing work run once.
 */
#include "app/controls/department_choice_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/data_grid_editing_view.h"
#include "app/controls/grid_editing_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "platform/data/abort.h"
#include "platform/data/data_source.h"
#include "platform/ui/qt_text.h"

namespace app {

Theigou4::Theigou4(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("heigou4");
  setWindowTitle("heigou4");
  resize(420, 520);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(platform::CaptionText("合計に含む部門の選択に「１」を入れてください。"), this);
  heading->setObjectName("Label1");
  layout->addWidget(heading);
  grid_ = new TLibXGrid(this);
  grid_->setObjectName("DBGrid1");
  grid_->SetColumns({{"Bumonmei", Cp932String::FromUtf8("部門名"), 300}, {"F1", Cp932String::FromUtf8("選択"), 60}});
  // The name column is fixed; Enter goes to the next department.
  TGridEditingRules rules;
  rules.Editable = [](int, int column) { return column > 0; };
  rules.Store = [this](int row, int column, const QString& text) { return StoreDataGridText(*grid_, row, column, text); };
  rules.Enter = [](int row, int column) { return TGridCell{row + 1, column}; };
  editing_ = new TGridEditing(grid_, std::move(rules));
  layout->addWidget(grid_, 1);
  auto* bottom = new QHBoxLayout;
  check_box_ = new QCheckBox(platform::CaptionText("自動按分伝票も含む"), this);
  check_box_->setObjectName("CheckBox1");
  check_box_->setChecked(model_.CheckBox1);
  close_button_ = new QPushButton(platform::CaptionText("閉じる"), this);
  close_button_->setObjectName("BitBtn1");
  // Push buttons in a QDialog are auto-default, so Enter could press this one and close the window
  // instead of moving down the grid.
  close_button_->setAutoDefault(false);
  bottom->addWidget(check_box_);
  bottom->addStretch();
  bottom->addWidget(close_button_);
  layout->addLayout(bottom);
  connect(close_button_, &QPushButton::clicked, this, &QDialog::accept);
}

Theigou4::~Theigou4() {
  // The grid is a child widget and is deleted by the base class after the members are gone, so it
  // has to let go of the source before that is destroyed.
  grid_->SetDataSource(nullptr);
  source_.reset();
}

void Theigou4::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window shown again gets another show event; an open table means the grid is already
  // attached.
  if (model_.Table1().Active()) return;
  try {
    model_.FormActivate();
    source_ = std::make_unique<platform::TDataSource>(&model_.Table1());
    grid_->SetDataSource(source_.get());
  } catch (...) {
    platform::HandleApplicationException();
  }
}

void Theigou4::done(int result) {
  // Closing stores the value being typed first; a refused one keeps it open.
  if (!closed_ && !editing_->Commit()) return;
  if (!closed_) {
    // Set before the work, so that a FormClose that throws is not run again by a later call. The
    // window closes even then.
    closed_ = true;
    model_.CheckBox1 = check_box_->isChecked();
    try {
      // Detached first, so the grid does not follow the table while FormClose posts, drops the
      // filter and closes it.
      grid_->SetDataSource(nullptr);
      model_.FormClose();
    } catch (...) {
      platform::HandleApplicationException();
    }
  }
  QDialog::done(result);
}

}  // namespace app
