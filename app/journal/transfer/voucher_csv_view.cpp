/*
 * Builds a dialog with CSV export on the left and CSV import on the right, and passes the work to
 * its model. The constructor gives the model its import department and runs FormActivate before
 * building the widgets, because the radio buttons and the department box take their state from the
 * model. The voucher range is read from the edits when export is clicked, while the import mode
 * goes to the model at each radio click. Closing the dialog ends in done, which runs the model's
 * FormClose once.
 */
#include "app/journal/transfer/voucher_csv_view.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/journal/transfer/transfer_widgets_view.h"
#include "app/program/program.h"
#include "app/core/handler_guard.h"
#include "platform/ui/qt_text.h"

namespace app {

TCSV_Out::TCSV_Out(TProgram& program, QWidget* owner)
    : QDialog(owner), model_(program, TransferFileChooser(this, program)) {
  setObjectName("CSV_Out");
  setWindowTitle(platform::CaptionText("ＣＳＶ入力・出力"));
  // A negative department index becomes 0, so -1 gives index 0 and the text "0", while the name is
  // taken as it stands.
  model_.ImportDeptIndex = std::max(0, program.Department().DeptIndex);
  model_.ImportDeptIdText = Cp932String(std::to_string(model_.ImportDeptIndex));
  model_.ImportDeptName = program.Department().DeptName;
  Guarded([this] { model_.FormActivate(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TransferHeading(this, "Label1", "CSVデータによる伝票の入力・出力"));
  auto* halves = new QHBoxLayout;

  auto* out = new QGroupBox(platform::CaptionText("CSV出力"), this);
  out->setObjectName("GroupBox1");
  auto* out_grid = new QGridLayout(out);
  from_ = new QLineEdit(out);
  from_->setObjectName("Edit1");
  to_ = new QLineEdit(out);
  to_->setObjectName("Edit2");
  // Limits the length to six characters but not the kind of character, so the model receives the
  // text as typed.
  for (QLineEdit* edit : {from_, to_}) edit->setMaxLength(6);
  out_grid->addWidget(TransferLabel(out, "Label2", "始点伝票番号"), 0, 0);
  out_grid->addWidget(from_, 0, 1);
  out_grid->addWidget(TransferLabel(out, "Label3", "終点伝票番号"), 1, 0);
  out_grid->addWidget(to_, 1, 1);
  QPushButton* export_button = TransferButton(out, "Button1", "CSV出力の実行");
  out_grid->addWidget(export_button, 2, 0, 1, 2);
  out_grid->setRowStretch(3, 1);
  halves->addWidget(out);

  auto* in = new QGroupBox(platform::CaptionText("CSV入力"), this);
  in->setObjectName("GroupBox2");
  auto* in_layout = new QVBoxLayout(in);
  auto* mode_box = new QGroupBox(platform::CaptionText("選　　択"), in);
  mode_box->setObjectName("RadioGroup1");
  auto* mode_layout = new QVBoxLayout(mode_box);
  // The ids 0 and 1 given to the buttons below are the very values stored in ImportMode, so their
  // order matters.
  auto* group = new QButtonGroup(this);
  modes_[0] = new QRadioButton(platform::CaptionText("同期上書及び新規登録モード（伝票番号不変）"), mode_box);
  modes_[1] = new QRadioButton(platform::CaptionText("無条件追加モード（伝票番号が変わる）"), mode_box);
  for (int i = 0; i < 2; ++i) {
    group->addButton(modes_[i], i);
    mode_layout->addWidget(modes_[i]);
  }
  // Any mode other than kAppendMode checks the first button. setChecked does not emit idClicked,
  // so the model's value stays as it was until the user clicks.
  modes_[model_.ImportMode == kAppendMode ? 1 : 0]->setChecked(true);
  in_layout->addWidget(mode_box);
  if (model_.ShowsImportDept()) {
    in_layout->addWidget(TransferLabel(in, "Label5", "CSVデータを読み込む部門（経理区分）名"));
    auto* dept = new QLineEdit(platform::ToQString(model_.ImportDeptName), in);
    dept->setObjectName("Edit3");
    dept->setReadOnly(true);
    in_layout->addWidget(dept);
  }
  QPushButton* import_button = TransferButton(in, "Button5", "ＣＳＶ入力");
  import_button->setToolTip(platform::CaptionText("ＣＳＶファイルを読込みます。"));
  in_layout->addWidget(import_button);
  in_layout->addStretch(1);
  halves->addWidget(in);
  layout->addLayout(halves);

  QLabel* note = TransferLabel(this, "Label7",
                               "この処理を実行すると、入力データは書き換わりますので、十分テストした後で活用してください。\n"
                               "また、データのバックアップを取ってから実行してください。");
  note->setStyleSheet("color: #c00000;");
  layout->addWidget(note);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton* close = TransferButton(this, "BitBtn2", "閉じる");
  buttons->addWidget(close);
  layout->addLayout(buttons);
  resize(760, 420);

  connect(from_, &QLineEdit::returnPressed, to_, [this] { to_->setFocus(); });
  connect(group, &QButtonGroup::idClicked, this, [this](int mode) { model_.ImportMode = mode; });
  connect(export_button, &QPushButton::clicked, this, [this] {
    Guarded([this] { model_.Button1Click(platform::FromQString(from_->text()), platform::FromQString(to_->text())); });
  });
  connect(import_button, &QPushButton::clicked, this, [this] {
    Guarded([this] {
      // The gauge shows once the lines are written, after the file dialog
      // and the checks, and hides whatever ends the import.
      struct TGaugeHidden {
        platform::ProgressGauge& gauge;
        ~TGaugeHidden() { gauge.Finish(); }
      } hidden{gauge_};
      // Set again before each import. The guard object above is already alive here, so an
      // exception from either call hides the gauge before it leaves the inner lambda.
      model_.ImportSteps = GaugeSteps(gauge_, Cp932String::FromUtf8("仕訳を読み込んでいます"));
      model_.Button5Click();
    });
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// closed_ is set before FormClose runs, so a second call, or one after a failed FormClose, goes
// straight to QDialog::done.
void TCSV_Out::done(int result) {
  if (!closed_) {
    closed_ = true;
    Guarded([this] { model_.FormClose(); });
  }
  QDialog::done(result);
}

}  // namespace app
