/*
 * Builds two Qt dialogs and ties their widgets to models that do the work. Each constructor lets
 * its model load first, because the widgets take their starting contents from it. Edits stay in
 * the widgets until a handler passes them on: the load dialog copies its fields into the model
 * before a run and again on closing, while the department dialog passes its values as arguments.
 * Both override `done`, the point where every way of closing meets, to give the model its closing
 * step.
 */
#include "app/journal/transfer/voucher_load_view.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/journal/transfer/transfer_widgets_view.h"
#include "app/core/handler_guard.h"
#include "platform/ui/folder_picker.h"
#include "platform/ui/qt_text.h"

namespace app {

Tdenpyo_Load::Tdenpyo_Load(TProgram& program, QWidget* owner)
    : QDialog(owner), model_(program, [this] {
        return platform::PickFolder(Cp932String::FromUtf8("フォルダ参照"), Cp932String(), this);
      }) {
  setObjectName("denpyo_Load");
  setWindowTitle(DataPathCaption(program));
  // Must come before the widgets are made: the folder edit and both date edits are filled from the
  // model once, at construction.
  Guarded([this] { model_.FormActivate(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TransferHeading(this, "Label1", "”整理伝票”の読込"));
  layout->addWidget(TransferLabel(
      this, "Label2",
      "この処理の使用目的と手順\n"
      "　会計事務所へデータを預けている間も、作業用のデータで伝票の入力を続けます。\n"
      "　戻ってきたデータに、預けた後に入力した伝票を作業用のデータから読み込み、\n"
      "　以後は戻ってきたデータを使います。"));
  auto* grid = new QGridLayout;
  grid->addWidget(TransferLabel(this, "Label3", "読込先のデータフォルダの指定"), 0, 0);
  folder_ = new QLineEdit(platform::ToQString(model_.Folder), this);
  folder_->setObjectName("Edit1");
  grid->addWidget(folder_, 0, 1, 1, 3);
  QPushButton* browse = TransferButton(this, "Button2", "参照");
  grid->addWidget(browse, 0, 4);
  grid->addWidget(TransferLabel(this, "Label4", "期間指定"), 1, 0);
  from_ = TransferDateEdit(this, "DateTimePicker1", model_.FromDate);
  to_ = TransferDateEdit(this, "DateTimePicker2", model_.ToDate);
  grid->addWidget(from_, 1, 1);
  grid->addWidget(TransferLabel(this, "Label5", "～"), 1, 2);
  grid->addWidget(to_, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  layout->addLayout(grid);
  QLabel* warning = TransferLabel(
      this, "Label6",
      "この処理を実行すると、すべての部門について\n"
      "　・ 指定した期間の伝票のみを追加読込をしますので、期間の指定は間違いの無いようにしてください。\n"
      "　・ 読込先のデータを追加読込しますので、必ずデータのバックアップを行ってから実行してください。");
  warning->setStyleSheet("color: #c00000;");
  layout->addWidget(warning);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton* run = TransferButton(this, "Button1", "実　　行");
  QPushButton* close = TransferButton(this, "BitBtn1", "閉じる");
  buttons->addWidget(run);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  resize(780, 380);

  connect(browse, &QPushButton::clicked, this, [this] {
    Guarded([this] { model_.Button2Click(); });
    // The model may shorten the chosen path to one relative to the program folder, so the field
    // shows the model's text and not the picker's.
    folder_->setText(platform::ToQString(model_.Folder));
  });
  connect(run, &QPushButton::clicked, this, [this] {
    // Stays 0 unless the load returns a count, so a refused or failed load leaves the dialog open
    // for another try. Any appended line closes it through `accept`, which also reaches `done`.
    int loaded = 0;
    Guarded([this, &loaded] {
      TakeFields();
      loaded = model_.Button1Click();
    });
    if (loaded > 0) accept();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Copies one way, widgets to model. Nothing typed is known to the model before this call.
void Tdenpyo_Load::TakeFields() {
  model_.Folder = platform::FromQString(folder_->text());
  model_.FromDate = TransferDate(from_->date());
  model_.ToDate = TransferDate(to_->date());
}

// `accept` and `reject` both end here, so the folder and dates are stored after a load and after a
// plain close alike. `closed_` is set before storing, so a repeated call cannot store twice, even
// when the first attempt failed.
void Tdenpyo_Load::done(int result) {
  if (!closed_) {
    closed_ = true;
    Guarded([this] {
      TakeFields();
      model_.FormClose();
    });
  }
  QDialog::done(result);
}

Tdenpyo_Bhenkou::Tdenpyo_Bhenkou(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("denpyo_Bhenkou");
  setWindowTitle(DataPathCaption(program));
  // Runs ahead of the reads of DeptItems and ShowsOldDept below, which decide the lists and the
  // layout.
  Guarded([this] { model_.FormShow(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TransferHeading(this, "Panel1", "伝票の部門一括変更"));
  layout->addWidget(TransferLabel(this, "Label1",
                                  "部門変更の実行後、この画面を閉じますと、全部門の伝票が日付順に並び変わりますので、"
                                  "伝票番号が変更されます。"));
  auto* grid = new QGridLayout;
  // Both boxes are filled from the same items in the same order, so an index means the same
  // department in either. The model is handed indexes, not texts.
  auto make_list = [this](const char* name) {
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    for (const Cp932String& item : model_.DeptItems()) box->addItem(platform::ToQString(item));
    box->setCurrentIndex(0);
    return box;
  };
  old_dept_ = make_list("ComboBox1");
  new_dept_ = make_list("ComboBox2");
  // Counts the grid rows as they are used: the voucher range lands on row 2 when the old
  // department is shown and on row 0 when it is not.
  int row = 0;
  if (model_.ShowsOldDept()) {
    grid->addWidget(TransferLabel(this, "Label2", "変更前部門"), row, 0);
    grid->addWidget(old_dept_, row++, 1, 1, 3);
    grid->addWidget(TransferLabel(this, "Label3",
                                  "範囲指定した伝票のうち、変更前部門に該当する伝票のみを変更後部門へ移動します。"),
                    row++, 0, 1, 4);
  } else {
    // The box is hidden but still exists, because the run handler reads its index in both layouts.
    old_dept_->hide();
  }
  from_ = new QLineEdit(this);
  from_->setObjectName("REdit1");
  to_ = new QLineEdit(this);
  to_->setObjectName("REdit2");
  grid->addWidget(TransferLabel(this, "Label4", "伝票の範囲"), row, 0);
  grid->addWidget(from_, row, 1);
  grid->addWidget(TransferLabel(this, "Label5", "～"), row, 2);
  grid->addWidget(to_, row++, 3);
  grid->addWidget(TransferLabel(this, "Label6", "変更後部門"), row, 0);
  grid->addWidget(new_dept_, row++, 1, 1, 3);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton* run = TransferButton(this, "Button7", "部門変更の実行");
  QPushButton* close = TransferButton(this, "BitBtn1", "閉じる");
  buttons->addWidget(run);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  resize(640, 300);

  connect(from_, &QLineEdit::returnPressed, to_, [this] { to_->setFocus(); });
  connect(to_, &QLineEdit::returnPressed, new_dept_, [this] { new_dept_->setFocus(); });
  // The dialog stays open after a run, so several changes can be made before the single
  // renumbering that follows closing.
  connect(run, &QPushButton::clicked, this, [this] {
    Guarded([this] {
      model_.Button7Click(old_dept_->currentIndex(), platform::FromQString(from_->text()),
                          platform::FromQString(to_->text()), new_dept_->currentIndex());
    });
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The close button rejects, yet the caller may receive another result: the model's FormClose takes
// the result and returns the one to close with.
void Tdenpyo_Bhenkou::done(int result) {
  // A change closes with Yes: the tools window renumbers then.
  QDialog::done(model_.FormClose(result));
}

}  // namespace app
