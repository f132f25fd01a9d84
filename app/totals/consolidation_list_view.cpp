/*
 * Builds the dialog's widgets and ties them to the list model, which holds the table and the name.
 * The constructor only lays out widgets; the first show event has the model load its data and
 * connects the grid to the model's table through a data source. A typed cell goes through the grid
 * editing rules into that table, while the name box is copied to and from the model by hand. Every
 * way of closing ends in done, which commits the open cell, hands the name back and lets the model
 * apply the list.
 */
#include "app/totals/consolidation_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/data_grid_editing_view.h"
#include "app/controls/grid_editing_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "platform/data/abort.h"
#include "platform/data/data_source.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// The object name lets findChild pick out a label, and the parent owns and deletes it.
QLabel* Label(QWidget* parent, const char* name, const char* utf8) {
  auto* label = new QLabel(platform::CaptionText(utf8), parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

Theigou::Theigou(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("heigou");
  resize(620, 720);
  auto* layout = new QVBoxLayout(this);

  QLabel* heading = Label(this, "Panel1", "合計処理を取りたい会計の選択（最大20）");
  heading->setAutoFillBackground(true);
  heading->setStyleSheet("QLabel { background-color: #0000c0; color: white; padding: 6px; font-weight: bold; }");
  layout->addWidget(heading);

  auto* name_row = new QHBoxLayout;
  name_row->addWidget(Label(this, "Label1", "合計の名称"));
  edit_ = new QLineEdit(this);
  edit_->setObjectName("Edit1");
  edit_->setMaxLength(40);
  // Japanese input on: the name is typed in kana and kanji.
  edit_->setAttribute(Qt::WA_InputMethodEnabled, true);
  name_row->addWidget(edit_, 1);
  layout->addLayout(name_row);
  layout->addWidget(Label(this, "Label2", "（下記部門名をダブルクリックすると選択した部門名が入ります。）"));

  auto* choose_row = new QHBoxLayout;
  QLabel* instruction = Label(
      this, "Label3", "合計したい部門（経理区分）を選択してください。　選択できる会計数は最大20会計です。");
  instruction->setWordWrap(true);
  choose_row->addWidget(instruction, 1);
  choose_row->addWidget(Label(this, "Label4", "選択は 1 を入れる"));
  layout->addLayout(choose_row);

  grid_ = new TLibXGrid(this);
  grid_->setObjectName("FixDBGrid1");
  grid_->SetColumns({{"Bumonmei", Cp932String::FromUtf8("部門名"), 300},
                     {"F1", Cp932String::FromUtf8("選択"), 60},
                     {"F3", Cp932String::FromUtf8("非表示"), 60}});
  // The name column is fixed; Enter goes to the next department.
  TGridEditingRules rules;
  rules.Editable = [](int, int column) { return column > 0; };
  rules.Store = [this](int row, int column, const QString& text) { return StoreDataGridText(*grid_, row, column, text); };
  rules.Enter = [](int row, int column) { return TGridCell{row + 1, column}; };
  editing_ = new TGridEditing(grid_, std::move(rules));
  layout->addWidget(grid_, 1);
  // The model knows nothing of the line edit, so the name it chose has to be copied into the box
  // afterwards.
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this] {
    model_.FixDBGrid1DblClick();
    edit_->setText(platform::ToQString(model_.Edit1));
  });

  auto* ok_row = new QHBoxLayout;
  ok_row->addStretch();
  ok_button_ = new QPushButton("OK", this);
  ok_button_->setObjectName("BitBtn1");
  // Push buttons in a dialog are auto-default, so Enter in the name box would otherwise press OK
  // and close the dialog.
  ok_button_->setAutoDefault(false);
  ok_row->addWidget(ok_button_);
  layout->addLayout(ok_row);
  connect(ok_button_, &QPushButton::clicked, this, &QDialog::accept);

  QLabel* note = Label(this, "Label5",
                       "非表示列の選択は、部門の小計・中計を行った時に”計”部門だけ表示したい場合に用意したものです。\n"
                       "表示選択をしてかつその列を非表示にしたいときのみ「１」を入れてください。\n"
                       "ただし、通常はこの”非表示”の列は空白にしてください。");
  note->setWordWrap(true);
  layout->addWidget(note);
}

Theigou::~Theigou() {
  // The grid is a child widget, deleted by the QWidget base only after this class's members are
  // gone, so it must let go of the data source before that is destroyed.
  grid_->SetDataSource(nullptr);
  source_.reset();
}

void Theigou::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show event can come again, for instance after hiding; an open table means the loading below
  // has been done.
  if (model_.BumonTB().Active()) return;
  try {
    model_.FormActivate();
    setWindowTitle(QString::fromStdString(model_.Caption));
    source_ = std::make_unique<platform::TDataSource>(&model_.BumonTB());
    grid_->SetDataSource(source_.get());
    model_.FormShow();
    edit_->setText(platform::ToQString(model_.Edit1));
  } catch (...) {
    // An exception must not escape into Qt's event loop, so it is reported here and the remaining
    // loading steps are skipped.
    platform::HandleApplicationException();
  }
}

void Theigou::done(int result) {
  // Closing stores the value being typed first; a refused one keeps it open.
  if (!closed_ && !editing_->Commit()) return;
  if (!closed_) {
    // Set before the work, so a FormClose that throws is not tried a second time; the dialog still
    // closes.
    closed_ = true;
    // The name has to reach the model before FormClose, which applies it along with the choices.
    model_.Edit1 = platform::FromQString(edit_->text());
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
