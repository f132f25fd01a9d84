/*
 * Builds the print dialog in code and carries its input to the model. The widgets hold the input;
 * each click copies all of it into the model, which checks it and runs the print. Numbers travel
 * as text, so judging them is left to the model. Errors thrown by the model end here, at the
 * button handler, and the button then follows the model's own enabled state.
 */
#include "app/masters/carry_forward/opening_sheet_view.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/masters/carry_forward/opening_sheet_print.h"
#include "app/program/program.h"
#include "platform/data/abort.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// Makes a titled pair of radio buttons whose group ids are the option values: 0 prints the rows, 1
// leaves them out. The first is checked at the start, so everything is printed unless the user
// chooses otherwise. The caller keeps the returned group to read the choice, while Qt's parent box
// owns it.
QButtonGroup* SheetChoice(QWidget* parent, QBoxLayout* layout, const char* name, const char* caption) {
  auto* box = new QGroupBox(platform::CaptionText(caption), parent);
  box->setObjectName(name);
  auto* box_layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  const char* items[] = {"印刷する", "印刷しない"};
  for (int i = 0; i < 2; ++i) {
    auto* radio = new QRadioButton(platform::CaptionText(items[i]), box);
    radio->setObjectName(QString("%1_%2").arg(name).arg(i));
    group->addButton(radio, i);
    box_layout->addWidget(radio);
  }
  group->button(0)->setChecked(true);
  layout->addWidget(box);
  return group;
}

// Fills one grid row with caption, box and note, and returns the box so that its text can be read
// at the click. Two characters is the limit, so a number typed here is at most 99; letters or an
// empty box are still possible and reach the model.
QLineEdit* SheetNumber(QWidget* parent, QGridLayout* grid, int row, const char* name, const char* caption,
                       const char* note, const char* value) {
  grid->addWidget(new QLabel(platform::CaptionText(caption), parent), row, 0);
  auto* edit = new QLineEdit(QString::fromUtf8(value), parent);
  edit->setObjectName(name);
  edit->setMaxLength(2);
  edit->setFixedWidth(40);
  grid->addWidget(edit, row, 1);
  grid->addWidget(new QLabel(platform::CaptionText(note), parent), row, 2);
  return edit;
}

}  // namespace

TkurikoshiPForm::TkurikoshiPForm(TProgram& program, QWidget* owner, TOpeningSheetPrinter* printer)
    : QDialog(owner) {
  setObjectName("kurikoshiPForm");
  setWindowTitle(platform::CaptionText("開始貸借対照表"));
  resize(546, 309);
  // A printer passed in is only borrowed and has to outlive the dialog. The preview made here is
  // owned by it, and since preview_ is declared before model_, the model that refers to it is
  // destroyed first.
  if (!printer) {
    preview_ = std::make_unique<TOpeningSheetPreview>(program.DM(), this);
    printer = preview_.get();
  }
  model_ = std::make_unique<OpeningSheetModel>(program, *printer);
  model_->Owner = this;
  auto* layout = new QVBoxLayout(this);
  auto* choices = new QHBoxLayout;
  zero_ = SheetChoice(this, choices, "RadioGroup1", "０円の科目");
  small_ = SheetChoice(this, choices, "RadioGroup2", "小科目の印刷");
  layout->addLayout(choices);
  auto* numbers = new QGridLayout;
  row_height_ = SheetNumber(this, numbers, 0, "Edit1", "行間隔", "mm (標準　5mm)", "5");
  font_size_ = SheetNumber(this, numbers, 1, "Edit2", "フォントサイズ", "(標準　9)", "9");
  left_margin_ = SheetNumber(this, numbers, 2, "Edit3", "左余白", "mm", "20");
  layout->addLayout(numbers);
  auto* buttons = new QHBoxLayout;
  print_ = new QPushButton(platform::CaptionText("印　刷　Ａ"), this);
  print_->setObjectName("Button1");
  // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter in a
  // number box could start the print.
  print_->setAutoDefault(false);
  auto* close = new QPushButton(platform::CaptionText("閉じる"), this);
  close->setObjectName("BitBtn1");
  close->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(print_);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(print_, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

TkurikoshiPForm::~TkurikoshiPForm() = default;

void TkurikoshiPForm::Button1Click() {
  // checkedId gives -1 when nothing is checked; comparing with 1 turns that into 0, so the rows
  // are printed.
  model_->Options.ZeroAccounts = zero_->checkedId() == 1 ? 1 : 0;
  model_->Options.SmallItems = small_->checkedId() == 1 ? 1 : 0;
  model_->RowHeight = platform::FromQString(row_height_->text());
  model_->FontSize = platform::FromQString(font_size_->text());
  model_->LeftMargin = platform::FromQString(left_margin_->text());
  // Disabled before the work starts, so that a second click cannot start another print while the
  // first is running.
  print_->setEnabled(false);
  try {
    model_->Button1Click();
  } catch (...) {
    platform::HandleApplicationException();
  }
  // The model decides whether printing is possible again. After refused boxes, a finished print or
  // a printer error the button comes back; after an error while the work table is being built it
  // stays disabled.
  print_->setEnabled(model_->PrintEnabled());
}

}  // namespace app
