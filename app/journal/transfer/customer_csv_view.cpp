/*
 * Lays out the dialog's widgets around the model. The constructor runs the model's FormShow first,
 * builds the department list from the model's names, and connects the two buttons. Running hands
 * the list's current index to the model and then accepts the dialog; closing rejects it without
 * calling the model.
 */
#include "app/journal/transfer/customer_csv_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/journal/transfer/transfer_widgets_view.h"
#include "app/core/handler_guard.h"
#include "platform/ui/qt_text.h"

namespace app {

TCSV_denpyo::TCSV_denpyo(TProgram& program, QWidget* owner)
    : QDialog(owner), model_(program, TransferFileChooser(this, program)) {
  setObjectName("CSV_denpyo");
  setWindowTitle(platform::CaptionText("CSV伝票入力"));
  // This comes before the widgets because DeptNames() and DeptItem are read below, so whatever
  // FormShow sets has to be in place by then.
  Guarded([this] { model_.FormShow(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TransferHeading(this, "Label1", "カレド税理士事務所専用処理"));
  auto* row = new QHBoxLayout;
  row->addWidget(TransferLabel(this, "Label2", "会計部門の選択"));
  depts_ = new QComboBox(this);
  depts_->setObjectName("ComboBox1");
  for (const Cp932String& name : model_.DeptNames()) depts_->addItem(platform::ToQString(name));
  depts_->setCurrentIndex(model_.DeptItem);
  row->addWidget(depts_, 1);
  layout->addLayout(row);
  QLabel* note = TransferLabel(this, "Label5",
                               "注意\n　CSVファイルの”読込列”が空白のデータのみを読み込みます。\n"
                               "　二度読みするとデータが重複しますので、注意してください。\n"
                               "　読込が終わったら元データの”読込列”を１に変えてください。");
  note->setStyleSheet("color: #c00000;");
  layout->addWidget(note);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton* run = TransferButton(this, "Button2", "実　　行");
  QPushButton* close = TransferButton(this, "BitBtn2", "閉じる");
  buttons->addWidget(run);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  resize(560, 300);
  connect(run, &QPushButton::clicked, this, [this] {
    // The index is passed, not the text, so the entries must stay in the order of DeptNames().
    Guarded([this] { model_.Button2Click(depts_->currentIndex()); });
    accept();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace app
