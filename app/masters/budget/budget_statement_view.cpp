/*
 * Builds the print dialog for the budget statements and ties its widgets to a model that holds the
 * options and does the work. Clicks on a kind or a print button go through Run, which calls the
 * model, reports a failure and then repaints, so visibility follows the model's state. The first
 * show loads the model and fills three text boxes; later shows skip this. Every way of closing
 * that ends in done lets the model finish once.
 */
#include "app/masters/budget/budget_statement_view.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/masters/budget/statement_options_view.h"
#include "app/program/program.h"
#include "platform/data/abort.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// Wraps a text box with a caption above and a note beside it. The panel becomes the box's parent,
// so hiding the panel hides all three and deleting it deletes the box. The caption is handed out
// through label only when the caller asks for it.
QWidget* BoxWithCaption(QWidget* parent, const char* caption, const char* note, QLineEdit* box, QLabel** label = nullptr) {
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QString::fromUtf8(caption), panel);
  layout->addWidget(title);
  auto* row = new QHBoxLayout;
  box->setParent(panel);
  row->addWidget(box);
  row->addWidget(new QLabel(QString::fromUtf8(note), panel));
  row->addStretch();
  layout->addLayout(row);
  if (label) *label = title;
  return panel;
}

}  // namespace

TyosanPForm::TyosanPForm(TProgram& program, const TBudgetPrintRequest& request, QWidget* owner)
    : QDialog(owner), preview_(program.DM(), this), model_(program, request, preview_) {
  setObjectName("yosanPForm");
  setWindowTitle(QString::fromUtf8("予算書印刷"));
  model_.Owner = this;
  TBudgetStatementOptions& o = model_.Options;
  const auto repaint = [this] { Repaint(); };

  auto* layout = new QGridLayout(this);
  // The kind goes through its handler, which resets what the kind hides.
  kinds_ = new QGroupBox(this);
  kinds_->setObjectName("RadioGroup3");
  auto* kind_layout = new QVBoxLayout(kinds_);
  // Repaint finds these buttons again by the name Kind0 to Kind5, so the names and the range must
  // change in both places.
  for (int kind = 0; kind <= 5; ++kind) {
    auto* button = new QRadioButton(QString::fromUtf8(BudgetStatementModel::KindCaption(kind)), kinds_);
    button->setObjectName(QString("Kind%1").arg(kind));
    // kind is captured by value because the loop variable is gone when the click comes; the inner
    // lambda may capture by reference because Run calls it before returning. The signal is
    // clicked, not toggled, so setChecked in Repaint does not call the model again.
    connect(button, &QRadioButton::clicked, this, [this, kind] { Run([&] { model_.RadioGroup3Click(kind); }); });
    kind_layout->addWidget(button);
  }
  // Spans the five grid rows that the option groups fill beside it.
  layout->addWidget(kinds_, 0, 0, 5, 1);

  zero_rows_ = StatementOptionGroup(this, "RadioGroup1", "０円科目の印刷", {"する", "しない"}, o.ZeroRows, repaint);
  large_rows_ = StatementOptionGroup(this, "RadioGroup8", "大科目の印刷", {"する", "しない"}, o.LargeRows, repaint);
  detail_rows_ = StatementOptionGroup(this, "RadioGroup2", "小科目の印刷",
                                      {"すべて印刷", "小科目を除く", "準大科目以上", "大科目以上"}, o.DetailRows, repaint);
  zero_print_ = StatementOptionGroup(this, "RadioGroup4", "0の印刷", {"０にする", "空白にする"}, o.ZeroPrint, repaint);
  page_break_ = StatementOptionGroup(this, "RadioGroup5", "改ページ", {"す　る", "しない"}, o.PageBreak, repaint);
  page_numbers_ = StatementOptionGroup(this, "RadioGroup6", "ページ数の印刷", {"す　る", "しない"}, o.PageNumbers, repaint);
  shading_ = StatementOptionGroup(this, "RadioGroup7", "大科目の網掛け", {"する", "しない"}, o.Shading, repaint);
  notes_ = StatementOptionGroup(this, "RadioGroup9", "注記欄の印刷", {"あり", "なし"}, o.Notes, repaint);
  dept_name_ = StatementOptionGroup(this, "RadioGroup10", "部門名表示", {"す　る", "しない"}, o.DeptName, repaint);
  layout->addWidget(zero_rows_, 0, 1);
  layout->addWidget(large_rows_, 0, 2);
  layout->addWidget(detail_rows_, 1, 1, 1, 2);
  layout->addWidget(zero_print_, 2, 1);
  layout->addWidget(shading_, 2, 2);
  layout->addWidget(page_break_, 3, 1);
  layout->addWidget(notes_, 3, 2);
  layout->addWidget(page_numbers_, 4, 1);
  layout->addWidget(dept_name_, 4, 2);

  start_page_ = StatementOptionBox(this, "Edit4", o.StartPage, 3);
  // The panel is kept as a member because Repaint shows or hides this box together with its
  // caption.
  start_page_panel_ = BoxWithCaption(this, "開始ページ番号", "", start_page_);
  spacing_ = StatementOptionBox(this, "Edit1", o.RowSpacing, 2);
  font_size_ = StatementOptionBox(this, "Edit2", o.FontSize, 2);
  margin_ = StatementOptionBox(this, "Edit3", o.LeftMargin, 2);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(BoxWithCaption(this, "行間隔", "(標準　5mm)", spacing_));
  boxes->addWidget(BoxWithCaption(this, "フォントサイズ", "(標準　9)", font_size_, &font_caption_));
  boxes->addWidget(BoxWithCaption(this, "左余白", "mm", margin_));
  boxes->addWidget(start_page_panel_);
  layout->addLayout(boxes, 5, 1, 1, 2);
  font_caption_->setObjectName("Label4");
  // A QLabel has no double-click signal, so the dialog watches the caption's events and opens the
  // font dialog from eventFilter.
  font_caption_->installEventFilter(this);

  end_date_panel_ = new QWidget(this);
  end_date_panel_->setObjectName("Panel2");
  auto* end_layout = new QHBoxLayout(end_date_panel_);
  use_end_date_ = new QCheckBox(QString::fromUtf8("下記の年月日を至期日に指定する"), end_date_panel_);
  use_end_date_->setObjectName("CheckBox1");
  connect(use_end_date_, &QCheckBox::toggled, this, [this](bool on) { model_.Options.UseEndDate = on; });
  end_date_ = StatementDateBox(end_date_panel_, "DateEdit1", o.EndDate);
  end_layout->addWidget(use_end_date_);
  end_layout->addWidget(end_date_);
  layout->addWidget(end_date_panel_, 5, 0);

  auto* buttons = new QHBoxLayout;
  auto* print_a = new QPushButton(QString::fromUtf8("印　刷　Ａ"), this);
  print_a->setObjectName("Button1");
  print_b_ = new QPushButton(QString::fromUtf8("印　刷　Ｂ"), this);
  print_b_->setObjectName("Button2");
  auto* close = new QPushButton(QString::fromUtf8("閉じる"), this);
  close->setObjectName("Button3");
  connect(print_a, &QPushButton::clicked, this, [this] { Run([&] { model_.Button1Click(); }); });
  connect(print_b_, &QPushButton::clicked, this, [this] { Run([&] { model_.Button2Click(); }); });
  // Not wrapped in Run, because done already runs the model's closing step through it.
  connect(close, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  buttons->addStretch();
  buttons->addWidget(print_a);
  buttons->addWidget(print_b_);
  buttons->addWidget(close);
  layout->addLayout(buttons, 6, 0, 1, 3);
  resize(800, 400);
}

// Exceptions must not escape into Qt's event loop, so they stop here. The handler takes no
// argument and has to be called inside the catch block, where the exception is still current.
// Repaint follows a failure too, since the model may have changed before it threw.
void TyosanPForm::Run(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    platform::HandleApplicationException();
  }
  Repaint();
}

void TyosanPForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event each time the dialog reappears; without this guard FormShow would run
  // again and the boxes would lose what was typed.
  if (shown_) return;
  shown_ = true;
  Run([&] { model_.FormShow(); });
  // The boxes show what the stored options gave.
  spacing_->setText(platform::ToQString(model_.Options.RowSpacing));
  font_size_->setText(platform::ToQString(model_.Options.FontSize));
  margin_->setText(platform::ToQString(model_.Options.LeftMargin));
}

bool TyosanPForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == font_caption_ && event->type() == QEvent::MouseButtonDblClick) {
    bool ok = false;
    QFont start;
    // toInt gives 0 for text that is not a number, so an empty or unreadable box opens the font
    // dialog at 9 points.
    start.setPointSize(font_size_->text().toInt() > 0 ? font_size_->text().toInt() : 9);
    const QFont chosen = QFontDialog::getFont(&ok, start, this);
    std::optional<TDetailFont> font;
    if (ok) font = TDetailFont{chosen.family().toStdString(), chosen.pointSize(), chosen.bold(), chosen.italic()};
    // The model is called after a cancel as well, with an empty font. The size box is then
    // refilled from the options, not from the chosen font.
    Run([&] { model_.Label4DblClick(font); });
    font_size_->setText(platform::ToQString(model_.Options.FontSize));
    // Marks the double-click as handled, so the label does not get it as well.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Brings the widgets in line with the model. It runs after every Run, so it must not call Run
// itself.
void TyosanPForm::Repaint() {
  const int kind = model_.Kind();
  for (int k = 0; k <= 5; ++k) {
    if (auto* button = kinds_->findChild<QRadioButton*>(QString("Kind%1").arg(k))) button->setChecked(k == kind);
  }
  print_b_->setVisible(model_.PrintBVisible());
  end_date_panel_->setVisible(model_.EndDatePanelVisible());
  detail_rows_->setVisible(model_.DetailRowsVisible());
  // The choice is shown again as well as its visibility, because changing the kind can reset it in
  // the model.
  ShowStatementOption(detail_rows_, model_.Options.DetailRows);
  notes_->setVisible(model_.NotesVisible());
  // The page break group follows the same condition as the notes group.
  page_break_->setVisible(model_.NotesVisible());
  large_rows_->setVisible(model_.LargeRowsVisible());
  start_page_panel_->setVisible(model_.StartPageVisible());
}

// QDialog routes accept, reject, Escape and the window's close button through done, so the closing
// step belongs here.
void TyosanPForm::done(int result) {
  if (!closed_) {
    // Set before FormClose runs, so a nested or repeated done does not run it again. If FormClose
    // throws, Run reports it and the dialog still closes.
    closed_ = true;
    Run([&] { model_.FormClose(); });
  }
  QDialog::done(result);
}

}  // namespace app
