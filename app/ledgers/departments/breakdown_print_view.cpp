/*
 * Builds the print options dialog and ties each control straight to the options held by the model.
 * The constructor loads the stored options first, then creates the controls from them; from then
 * on every change is written to the model at once, so printing has nothing to collect from the
 * screen. The print button asks the model for a plan and previews its runs, and leaving the dialog
 * by any result stores the options once. Two controls come and go with other choices, which Follow
 * keeps in step.
 */
#include "app/ledgers/departments/breakdown_print_view.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ledgers/departments/breakdown_report_print.h"
#include "app/ledgers/ledger_print_choice_view.h"
#include "app/ledgers/ledger_screen_view.h"
#include "app/core/handler_guard.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::Cp932String;

// A two-character number box bound to one of the options' texts, under its
// caption, with its note beside it.
QWidget* OptionBox(QWidget* parent, const char* name, const char* caption, const char* note, Cp932String& value) {
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  column->addWidget(new QLabel(platform::CaptionText(caption), holder));
  auto* row = new QHBoxLayout;
  row->setSpacing(3);
  auto* box = new QLineEdit(platform::ToQString(value), holder);
  box->setObjectName(name);
  box->setMaxLength(2);
  box->setFixedWidth(32);
  // Keeps the input method out of the box, so that typed characters arrive without conversion.
  // Text that is no number is left for the model to deal with at printing.
  box->setAttribute(Qt::WA_InputMethodEnabled, false);
  // The handler holds a reference to the text, not a copy, so the text must stay in place for as
  // long as the box can be edited. Here it belongs to the options inside the dialog's own model.
  QObject::connect(box, &QLineEdit::textChanged, box,
                   [&value](const QString& text) { value = platform::FromQString(text); });
  row->addWidget(box);
  // The note takes the rest of the row, so that it is never cut short.
  row->addWidget(new QLabel(platform::CaptionText(note), holder), 1);
  column->addLayout(row);
  return holder;
}

}  // namespace

TBumonPForm::TBumonPForm(TProgram& program, const TBreakdownPrintRequest& request, QWidget* owner)
    : QDialog(owner), model_(program, request) {
  setObjectName("BumonPForm");
  setWindowTitle(kBreakdownPrintCaption);
  resize(815, 380);
  // Must run before the controls are created: they take their starting values from the options now
  // and are not refreshed later.
  model_.FormShow();
  TBreakdownPrintOptions& o = model_.Options();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  // The position in this list is the statement number used by the model and the report, so the
  // captions cannot be reordered alone: 0 is the balance sheet and 7 the personnel statement.
  grid->addWidget(LedgerPrintChoice(this, "RadioGroup3", "",
                                    {"貸借対照表", "消費収支内訳表", "資金収支内訳表", "消費収支予算内訳表",
                                     "資金収支予算内訳表", "次年度消費収支予算内訳表", "次年度資金収支予算内訳表",
                                     "人件費内訳表", "人件費予算内訳表", "次年度人件費予算内訳表"},
                                    o.Statement, true, [this](int index) { model_.Options().Statement = index; }),
                  0, 0, 4, 1);
  // This choice decides whether the one for the large accounts is shown, so its handler calls
  // Follow after storing the value.
  grid->addWidget(LedgerPrintChoice(this, "RadioGroup1", "０円の科目", {"印刷する", "印刷しない"}, o.ZeroAccounts,
                                    false, [this](int index) {
                                      model_.Options().ZeroAccounts = index;
                                      Follow();
                                    }),
                  0, 1);
  // Calls the model's handler instead of setting ZeroLarge, because the choice also changes the
  // level up to which accounts at zero are treated.
  zero_large_ = LedgerPrintChoice(this, "RadioGroup7", "大科目の0円", {"印刷する", "印刷しない"}, o.ZeroLarge, false,
                                   [this](int index) { model_.RadioGroup7Click(index); });
  grid->addWidget(zero_large_, 1, 1);
  grid->addWidget(LedgerPrintChoice(this, "RadioGroup2", "小・中科目の印刷",
                                    {"すべて印刷", "小科目を除く", "会計基準様式", "大科目のみ"}, o.SubLevels, true,
                                    [this](int index) { model_.Options().SubLevels = index; }),
                  2, 1, 2, 1);
  // In this group and the page number group the first entry means yes, so 0 switches the feature
  // on; the report compares with 0 accordingly.
  grid->addWidget(LedgerPrintChoice(this, "RadioGroup4", "改ページ", {"す　る", "しない"}, o.PageBreak, false,
                                    [this](int index) { model_.Options().PageBreak = index; }),
                  0, 2);
  grid->addWidget(LedgerPrintChoice(this, "RadioGroup5", "ページ数の印刷", {"す　る", "しない"}, o.PageNumbers, false,
                                    [this](int index) {
                                      model_.Options().PageNumbers = index;
                                      Follow();
                                    }),
                  1, 2);
  // The whole holder is kept, so that Follow hides the caption together with the box.
  start_page_ = OptionBox(this, "Edit3", "開始ページ番号", "", o.StartPage);
  grid->addWidget(start_page_, 2, 2);
  grid->addWidget(LedgerPrintChoice(this, "RadioGroup8", "網掛け",
                                    {"しない", "大科目のみ", "準大科目以上", "小科目の合計科目以上"}, o.Shading, true,
                                    [this](int index) { model_.Options().Shading = index; }),
                  3, 2);
  // The report reads 1 as landscape in the first group and 1 as A3 in the second; any other value
  // means upright or A4.
  auto* paper = new QGroupBox(platform::CaptionText("用紙の選択"), this);
  auto* paper_layout = new QHBoxLayout(paper);
  paper_layout->addWidget(LedgerPrintChoice(paper, "RadioGroup10", "", {"縦置", "横置"}, o.Orientation, true,
                                            [this](int index) { model_.Options().Orientation = index; }));
  paper_layout->addWidget(LedgerPrintChoice(paper, "RadioGroup11", "", {"A4用紙", "A3用紙"}, o.PaperSize, true,
                                            [this](int index) { model_.Options().PaperSize = index; }));
  grid->addWidget(paper, 0, 3, 2, 1);
  auto* boxes = new QVBoxLayout;
  boxes->addWidget(OptionBox(this, "Edit1", "行間隔", "(標準　16)", o.RowHeight));
  boxes->addWidget(OptionBox(this, "Edit2", "科目名のフォントサイズ", "(標準　9)", o.FontSize));
  boxes->addWidget(OptionBox(this, "Edit5", "金額のフォントサイズ", "(標準　9)", o.AmountFontSize));
  boxes->addWidget(OptionBox(this, "Edit4", "列数", "", o.Columns));
  grid->addLayout(boxes, 2, 3, 2, 1);
  layout->addLayout(grid);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* print = LedgerButton(this, "Button2", "印　　刷");
  QPushButton* close = LedgerButton(this, "BitBtn1", "閉じる");
  buttons->addWidget(print);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // Printing leaves the dialog open, so the user can change an option and print again; only the
  // other button ends it.
  connect(print, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Applies the stored choices to the visibility once, after both widgets exist, since a loaded
  // option may already call for one to be hidden.
  Follow();
}

// Takes the visibility from the model's rules, so the conditions are kept in one place. It needs
// both pointers set, hence the call at the end of the constructor and not earlier.
void TBumonPForm::Follow() {
  zero_large_->setVisible(model_.ZeroLargeVisible());
  start_page_->setVisible(model_.StartPageVisible());
}

// A refused column count makes the model return false, and the dialog simply stays. A row height
// or font size that is no number throws, so the whole step, previews included, runs inside
// Guarded.
void TBumonPForm::Button2Click() {
  Guarded([&] {
    TBreakdownPrintPlan plan;
    if (!model_.Button2Click(plan)) return;
    PreviewBreakdownRuns(model_, plan, this);
  });
}

// Accepting, rejecting and closing the window all pass through here. The flag is set before
// FormClose, so a second call, or one after a failed save, does not store the options again; the
// dialog ends in either case.
void TBumonPForm::done(int result) {
  if (!closed_) {
    closed_ = true;
    Guarded([&] { model_.FormClose(); });
  }
  QDialog::done(result);
}

}  // namespace app
