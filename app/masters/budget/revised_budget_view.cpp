/*
 * Builds the print dialog of the revised budget statements and hands its events to the model. The
 * widgets write straight into the model's Options through references and pointers, so Options must
 * keep its address while the dialog lives. The first show, the run button, the page-number choice
 * and closing call the model through Run, which handles any exception and then brings the radio
 * groups and the visible parts back in line with the model. Text boxes and dates lie outside that
 * repaint; the first show refreshes the ones it covers itself.
 */
#include "app/masters/budget/revised_budget_view.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/masters/budget/statement_options_view.h"
#include "app/program/program.h"
#include "platform/data/abort.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// Returns the whole panel rather than the box, so that hiding the panel takes the caption and the
// note away together with the box.
QWidget* RevisedBox(QWidget* parent, const char* caption, const char* note, QLineEdit* box) {
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(QString::fromUtf8(caption), panel));
  auto* row = new QHBoxLayout;
  // The box arrives as a child of the dialog; from here on the panel owns it and deletes it.
  box->setParent(panel);
  row->addWidget(box);
  row->addWidget(new QLabel(QString::fromUtf8(note), panel));
  row->addStretch();
  layout->addLayout(row);
  return panel;
}

}  // namespace

// preview_ is declared before model_ in the class, so it is already constructed when the model's
// constructor receives it. Swapping the two members would break that.
TyosanPForm2::TyosanPForm2(TProgram& program, const TBudgetPrintRequest& request, QWidget* owner)
    : QDialog(owner), preview_(program.DM(), this), model_(program, request, preview_) {
  setObjectName("yosanPForm2");
  setWindowTitle(QString::fromUtf8("補正予算書"));
  model_.Owner = this;
  TRevisedBudgetOptions& o = model_.Options;
  // Used by the groups that need no model handler: the click has already stored the index, and the
  // repaint updates what depends on it.
  const auto repaint = [this] { Repaint(); };
  auto* layout = new QGridLayout(this);
  // Records the group and the address of its option at the same index of two lists. Repaint walks
  // both together, so a group added without its value would shift every later pair.
  const auto add = [&](QGroupBox* group, int* value, int row, int column, int span = 1) {
    groups_.push_back(group);
    group_values_.push_back(value);
    layout->addWidget(group, row, column, 1, span);
    return group;
  };
  add(StatementOptionGroup(this, "RadioGroup10", "選　　択",
                           {"１次補正予算書", "２次補正予算書", "３次補正予算書", "４次補正予算書"}, o.Revision, repaint),
      &o.Revision, 0, 0, 2);
  add(StatementOptionGroup(this, "RadioGroup11", "",
                           {"消費収支補正予算書", "資金収支補正予算書", "人件費内訳予算書"}, o.Statement, repaint),
      &o.Statement, 1, 0, 2);
  add(StatementOptionGroup(this, "RadioGroup1", "０円科目の印刷", {"する", "しない"}, o.ZeroRows, repaint),
      &o.ZeroRows, 2, 0);
  // Kept in a member because Repaint shows or hides this group as the model decides.
  large_rows_ = add(StatementOptionGroup(this, "RadioGroup8", "大科目の印刷", {"する", "しない"}, o.LargeRows, repaint),
                    &o.LargeRows, 2, 1);
  add(StatementOptionGroup(this, "RadioGroup2", "0の印刷", {"０にする", "空白にする"}, o.ZeroPrint, repaint),
      &o.ZeroPrint, 3, 0);
  add(StatementOptionGroup(this, "RadioGroup3", "大科目の網掛け", {"する", "しない"}, o.Shading, repaint), &o.Shading,
      3, 1);
  add(StatementOptionGroup(this, "RadioGroup4", "小科目の印刷",
                           {"すべて印刷", "小科目を除く", "準大科目以上", "大科目以上"}, o.DetailRows, repaint),
      &o.DetailRows, 4, 0, 2);
  add(StatementOptionGroup(this, "RadioGroup5", "注記欄の印刷", {"あり", "なし"}, o.Notes, repaint), &o.Notes, 5, 0);
  add(StatementOptionGroup(this, "RadioGroup9", "部門名表示", {"す　る", "しない"}, o.DeptName, repaint), &o.DeptName,
      5, 1);
  add(StatementOptionGroup(this, "RadioGroup6", "改ページ", {"す　る", "しない"}, o.PageBreak, repaint), &o.PageBreak,
      6, 0);
  add(StatementOptionGroup(this, "RadioGroup12", "期間年月日の印刷", {"す　る", "しない"}, o.PeriodPrint, repaint),
      &o.PeriodPrint, 6, 1);
  add(StatementOptionGroup(this, "RadioGroup13", "印刷年月日の印刷", {"す　る", "しない"}, o.PrintDatePrint, repaint),
      &o.PrintDatePrint, 7, 0);
  // Here the model reacts to the choice itself. The group stores the new index first, so the
  // handler receives the value just clicked; Run repaints afterwards.
  add(StatementOptionGroup(this, "RadioGroup7", "ページ数の印刷", {"す　る", "しない"}, o.PageNumbers,
                           [this] { Run([&] { model_.RadioGroup7Click(model_.Options.PageNumbers); }); }),
      &o.PageNumbers, 7, 1);

  auto* dates = new QHBoxLayout;
  dates->addWidget(new QLabel(QString::fromUtf8("印刷年月日"), this));
  print_date_ = StatementDateBox(this, "DateEdit1", o.PrintDate);
  dates->addWidget(print_date_);
  auto* use_end = new QCheckBox(QString::fromUtf8("下記の年月日を至期日に指定する"), this);
  use_end->setObjectName("CheckBox1");
  connect(use_end, &QCheckBox::toggled, this, [this](bool on) { model_.Options.UseEndDate = on; });
  dates->addWidget(use_end);
  dates->addWidget(StatementDateBox(this, "DateEdit2", o.EndDate));
  layout->addLayout(dates, 8, 0, 1, 2);

  height_ = StatementOptionBox(this, "Edit1", o.RowHeight, 2);
  font_size_ = StatementOptionBox(this, "Edit2", o.FontSize, 2);
  margin_ = StatementOptionBox(this, "Edit3", o.LeftMargin, 2);
  // The panel is kept, not the box, because the start page is shown or hidden as a whole.
  start_page_panel_ = RevisedBox(this, "開始ページ番号", "", StatementOptionBox(this, "Edit4", o.StartPage, 3));
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(RevisedBox(this, "行間隔", "(標準　5mm)", height_));
  boxes->addWidget(RevisedBox(this, "フォントサイズ", "(標準　9)", font_size_));
  boxes->addWidget(RevisedBox(this, "左余白", "mm", margin_));
  boxes->addWidget(start_page_panel_);
  layout->addLayout(boxes, 9, 0, 1, 2);

  auto* buttons = new QHBoxLayout;
  auto* run = new QPushButton(QString::fromUtf8("実　　行"), this);
  run->setObjectName("Button1");
  auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
  cancel->setObjectName("Button2");
  connect(run, &QPushButton::clicked, this, [this] { Run([&] { model_.Button1Click(); }); });
  // Goes through done(), so cancelling also runs the model's FormClose.
  connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  buttons->addStretch();
  buttons->addWidget(run);
  buttons->addWidget(cancel);
  layout->addLayout(buttons, 10, 0, 1, 2);
  resize(740, 540);
}

// Ends every model call the same way. The exception is handled here because it must not travel
// through Qt's event loop, and the repaint follows on success and on failure, since work that
// stopped halfway may already have changed options.
void TyosanPForm2::Run(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    platform::HandleApplicationException();
  }
  Repaint();
}

void TyosanPForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  // Set before the model runs, so a show event that arrives during that work, or a later one after
  // hiding, does not start the form again.
  shown_ = true;
  Run([&] {
    model_.FormShow();
    model_.FormActivate();
  });
  // The model may have changed the options since the constructor filled the boxes. Setting a text
  // fires the box's own handler, which stores the same text back.
  height_->setText(platform::ToQString(model_.Options.RowHeight));
  font_size_->setText(platform::ToQString(model_.Options.FontSize));
  margin_->setText(platform::ToQString(model_.Options.LeftMargin));
  ShowStatementDate(print_date_, model_.Options.PrintDate);
  // rect() starts at 0,0, so its centre is half the dialog's size. At 740 by 540 it is (369, 269);
  // with a screen centre of (959, 519) the dialog moves to (590, 250).
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

void TyosanPForm2::Repaint() {
  // Checking a button from code does not count as a click, so this loop cannot set off the repaint
  // handlers again.
  for (std::size_t i = 0; i < groups_.size(); ++i) ShowStatementOption(groups_[i], *group_values_[i]);
  large_rows_->setVisible(model_.LargeRowsVisible());
  start_page_panel_->setVisible(model_.StartPageVisible());
}

// Qt sends Escape and the window's close button here too, as a rejection. closed_ lets FormClose
// run once even if done() is called again, and because Run handles a failure there, the dialog
// still closes.
void TyosanPForm2::done(int result) {
  if (!closed_) {
    closed_ = true;
    Run([&] { model_.FormClose(); });
  }
  QDialog::done(result);
}

}  // namespace app
