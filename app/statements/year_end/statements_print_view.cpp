/*
 * A dialog that collects the options for printing the year-end statements and starts print A, B or
 * C. The choices live in the model's Options(), from which the constructor builds the option
 * controls. Repaint asks the model which buttons, labels and groups to show, at the end of
 * construction and again after a change to the statement, zero-account or page-number choice.
 * Print hands the whole model to PreviewStatements, and done runs the model's FormClose when the
 * dialog ends.
 */
#include "app/statements/year_end/statements_print_view.h"

#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/masters/budget/statement_options_view.h"
#include "app/core/handler_guard.h"
#include "app/statements/year_end/statements_print.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// Adding box to the layout makes it a child of the returned row, so hiding the row hides label,
// box and trailing text together; the start page row relies on this. after is dereferenced, so
// pass "" and not null for no trailing text. label_out hands the leading label back to a caller
// that needs it later.
QWidget* LabelledBox(QWidget* parent, const char* label, QLineEdit* box, const char* after, QLabel** label_out = nullptr) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* text = new QLabel(QString::fromUtf8(label), row);
  if (label_out != nullptr) *label_out = text;
  layout->addWidget(text);
  layout->addWidget(box);
  if (*after) layout->addWidget(new QLabel(QString::fromUtf8(after), row));
  layout->addStretch();
  return row;
}

}  // namespace

TkessansyoPForm::TkessansyoPForm(TProgram& program, int statement, QWidget* owner)
    : QDialog(owner), model_(program, statement) {
  setObjectName("kessansyoPForm");
  setWindowTitle(platform::CaptionText("決算書の印刷"));
  resize(750, 380);
  // FormShow must come before the controls are built, because they take their starting values from
  // Options() at that point and Repaint later shows only PageBreak anew.
  model_.FormShow();
  TStatementsPrintOptions& o = model_.Options();
  // Given to the groups whose choice can change what else is visible; groups built with {} trigger
  // no Repaint. The statement group has its own callback, because RadioGroup3Click must update the
  // model before Repaint reads it.
  auto repaint = [this] { Repaint(); };

  auto* grid = new QGridLayout(this);
  grid->addWidget(StatementOptionGroup(this, "RadioGroup3", "", {"貸借対照表", "消費収支計算書", "資金収支計算書", "人件費内訳表"},
                                       o.Statement, [this] { model_.RadioGroup3Click(model_.Options().Statement); Repaint(); }),
                  0, 0, 1, 2);
  grid->addWidget(StatementOptionGroup(this, "RadioGroup1", "０円の科目", {"印刷する", "印刷しない"}, o.ZeroAccounts, repaint), 1, 0);
  zero_large_ = StatementOptionGroup(this, "RadioGroup1B", "大科目の0円", {"印刷する", "印刷しない"}, o.ZeroLargeAccounts, {});
  grid->addWidget(zero_large_, 1, 1);
  grid->addWidget(StatementOptionGroup(this, "RadioGroup2", "表示科目の範囲",
                                       {"すべて印刷", "小科目を除く", "準大科目以上", "大科目のみ"}, o.Range, {}),
                  2, 0, 1, 2);
  grid->addWidget(StatementOptionGroup(this, "RadioGroup8", "大科目の網掛け", {"する", "しない"}, o.Shading, {}), 3, 0);
  grid->addWidget(StatementOptionGroup(this, "RadioGroup12", "部門名表示", {"す　る", "しない"}, o.DeptNameShown, {}), 3, 1);
  page_break_ = StatementOptionGroup(this, "RadioGroup4", "改ページ", {"す　る", "しない"}, o.PageBreak, {});
  grid->addWidget(page_break_, 4, 0);
  auto* pages = new QWidget(this);
  auto* pages_layout = new QHBoxLayout(pages);
  pages_layout->setContentsMargins(0, 0, 0, 0);
  pages_layout->addWidget(StatementOptionGroup(pages, "RadioGroup5", "ページ数の印刷", {"す　る", "しない"}, o.PageNumbers, repaint));
  start_page_ = LabelledBox(pages, "開始ページ番号", StatementOptionBox(pages, "Edit3", o.StartPage, 4), "");
  start_page_->setObjectName("Panel1");
  pages_layout->addWidget(start_page_);
  grid->addWidget(pages, 4, 1);

  auto* only_a = new QGroupBox(platform::CaptionText("印刷Ａのみで有効な機能"), this);
  auto* only_a_layout = new QHBoxLayout(only_a);
  only_a_layout->addWidget(StatementOptionGroup(only_a, "RadioGroup9", "集計科目の（　）", {"付ける", "付けない"}, o.Parentheses, {}));
  asset_method_ = StatementOptionGroup(only_a, "RadioGroup6", "固定資産表示の選択", {"直接法", "間接法"}, o.AssetMethod, {});
  only_a_layout->addWidget(asset_method_);
  grid->addWidget(only_a, 5, 0, 1, 2);

  auto* sizes = new QWidget(this);
  auto* sizes_layout = new QVBoxLayout(sizes);
  sizes_layout->setContentsMargins(0, 0, 0, 0);
  sizes_layout->addWidget(LabelledBox(sizes, "行間隔", StatementOptionBox(sizes, "Edit1", o.RowSpacing, 2), "(標準　5mm)"));
  font_size_ = StatementOptionBox(sizes, "Edit2", o.FontSize, 2);
  sizes_layout->addWidget(LabelledBox(sizes, "フォントサイズ", font_size_, "(標準　9)", &font_label_));
  sizes_layout->addWidget(LabelledBox(sizes, "左余白", StatementOptionBox(sizes, "Edit4", o.LeftMargin, 2), "mm"));
  // QLabel has no double-click signal, so the dialog filters the label's events to open the font
  // chooser from it.
  font_label_->installEventFilter(this);
  grid->addWidget(sizes, 6, 0, 1, 2);

  auto* buttons = new QWidget(this);
  auto* column = new QGridLayout(buttons);
  auto button = [buttons](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), buttons);
    b->setObjectName(name);
    b->setMinimumHeight(36);
    return b;
  };
  print_a_ = button("Button1", "印　刷　Ａ");
  print_a_->setToolTip(platform::CaptionText("集計科目に（　）が付く"));
  print_b_ = button("Button2", "印　刷　Ｂ");
  print_c_ = button("Button3", "印　刷　C");
  auto* close = button("BitBtn1", "閉じる");
  label_b_ = new QLabel(QString::fromUtf8("補助科目での金額集計"), buttons);
  label_c_ = new QLabel(QString::fromUtf8("摘要名での金額集計"), buttons);
  column->addWidget(print_a_, 0, 0);
  column->addWidget(new QLabel(QString::fromUtf8("会計基準様式"), buttons), 0, 1);
  column->addWidget(print_b_, 1, 0);
  column->addWidget(label_b_, 1, 1);
  column->addWidget(print_c_, 2, 0);
  column->addWidget(label_c_, 2, 1);
  column->addWidget(close, 3, 0);
  // Spans rows 0 to 6, the full height of the option rows; adding an option row means raising the
  // span of 7.
  grid->addWidget(buttons, 0, 2, 7, 1);
  connect(print_a_, &QPushButton::clicked, this, [this] { Print(TStatementsPrint::A); });
  connect(print_b_, &QPushButton::clicked, this, [this] { Print(TStatementsPrint::B); });
  connect(print_c_, &QPushButton::clicked, this, [this] { Print(TStatementsPrint::C); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  Repaint();
}

// Double-clicking the font size label opens the font chooser. OK stores the family, size, bold and
// italic in the model and copies the size into the box; Cancel clears a font chosen earlier
// instead of keeping it. Returning true ends the handling of that double click, while other events
// go on to QDialog.
bool TkessansyoPForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == font_label_ && event->type() == QEvent::MouseButtonDblClick) {
    bool ok = false;
    QFont start;
    // toInt gives 0 for empty or non-numeric text, so "12" starts the chooser at 12 points, while
    // "" or "0" starts it at 9.
    start.setPointSize(font_size_->text().toInt() > 0 ? font_size_->text().toInt() : 9);
    const QFont chosen = QFontDialog::getFont(&ok, start, this);
    if (ok) {
      model_.FontChosen() = TStatementsFont{chosen.family().toStdString(), chosen.pointSize(), chosen.bold(), chosen.italic()};
      font_size_->setText(QString::number(chosen.pointSize()));
    } else {
      model_.FontChosen().reset();
    }
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Qt can send a show event more than once in a dialog's life, so FormActivate may run again on the
// same model.
void TkessansyoPForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Guarded([&] { model_.FormActivate(); });
}

void TkessansyoPForm::Repaint() {
  const TStatementsPrintControls& c = model_.Controls();
  print_a_->setVisible(c.PrintA);
  print_b_->setVisible(c.PrintB);
  print_c_->setVisible(c.PrintC);
  label_b_->setVisible(c.Labels);
  label_c_->setVisible(c.Labels);
  page_break_->setVisible(c.PageBreak);
  // Writes the model's PageBreak back into the group, so a value changed in the model is what the
  // user sees. An option changed by the model elsewhere needs the same call here.
  ShowStatementOption(page_break_, model_.Options().PageBreak);
  asset_method_->setVisible(c.AssetMethod);
  zero_large_->setVisible(model_.ZeroLargeVisible());
  start_page_->setVisible(model_.StartPageVisible());
}

// The button stays disabled while PreviewStatements runs, so clicking it again cannot start the
// same print inside the first. The other two buttons are left as they are. A value other than A or
// B selects the C button.
void TkessansyoPForm::Print(TStatementsPrint print) {
  QPushButton* button = print == TStatementsPrint::A ? print_a_ : print == TStatementsPrint::B ? print_b_ : print_c_;
  button->setEnabled(false);
  Guarded([&] { PreviewStatements(model_, print, this); });
  button->setEnabled(true);
}

// The close button and Esc both arrive here through reject. closed_ is set before FormClose is
// called, so a second or nested done skips FormClose and goes straight to QDialog::done.
void TkessansyoPForm::done(int result) {
  if (!closed_) {
    closed_ = true;
    Guarded([&] { model_.FormClose(); });
  }
  QDialog::done(result);
}

}  // namespace app
