#include "app/journal/entry/entry_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/controls/thousands.h"

namespace app {

namespace {

constexpr int kPanelHeight = 43;

QString Show(const Cp932String& text) { return QString::fromStdString(platform::Cp932ToUtf8ForDisplay(text.bytes())); }
QString Show(const char* utf8) { return QString::fromUtf8(utf8); }
Cp932String Typed(const QString& text) { return Cp932String::FromUtf8(text.toStdString()); }

QString Amount(const Cp932String& text) { return text.empty() ? QString() : Show(InsertThousands(text)); }

QLineEdit* Edit(QWidget* parent, const char* name, int width, bool read_only = false) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setFixedWidth(width);
  edit->setReadOnly(read_only);
  return edit;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(Show(caption), parent);
  button->setObjectName(name);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

TInput3::TInput3(TProgram& program, TEntryScreenState& state, QWidget* owner)
    : QDialog(owner), model_(program, state) {
  setObjectName(kEntryScreen);
  setWindowTitle(Show("伝票入力"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  BuildStrip(this);
  layout->addWidget(strip_);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("PageControl1");
  tabs_->addTab(BuildEntryTab(), Show("仕訳入力"));
  // The list, search and check tabs get their contents with their own screens.
  for (auto [name, caption] : {std::pair("TabSheet2", "仕訳一覧表"), std::pair("TabSheet6", "仕訳検索"),
                               std::pair("TabSheet7", "仕訳点検")}) {
    auto* page = new QWidget(tabs_);
    page->setObjectName(name);
    tabs_->addTab(page, Show(caption));
  }
  layout->addWidget(tabs_, 1);
  connect(tabs_, &QTabWidget::currentChanged, this,
          [this](int index) { Run([this, index] { model_.PageControl1Change(static_cast<TEntryTab>(index)); }); });
  model_.OnChanged = [this] { Repaint(); };
  model_.FormCreate();
  setWindowState(windowState() | Qt::WindowMaximized);
}

TInput3::~TInput3() = default;

void TInput3::BuildStrip(QWidget* parent) {
  strip_ = new QWidget(parent);
  strip_->setObjectName("PanelH1");
  auto* row = new QHBoxLayout(strip_);
  row->setContentsMargins(0, 0, 0, 0);
  mode_label_ = new QLabel(strip_);
  mode_label_->setObjectName("Label12");
  mode_label_->setFixedWidth(130);
  mode_label_->setAlignment(Qt::AlignCenter);
  mode_label_->setAutoFillBackground(true);
  row->addWidget(mode_label_);
  auto* navigator = new QWidget(strip_);
  navigator->setObjectName("DBNavigator1");
  auto* buttons = new QHBoxLayout(navigator);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  for (auto [caption, button] : {std::pair("|◀", TNavigateButton::First), std::pair("◀", TNavigateButton::Prior),
                                 std::pair("▶", TNavigateButton::Next), std::pair("▶|", TNavigateButton::Last)}) {
    auto* tool = new QToolButton(navigator);
    tool->setText(Show(caption));
    tool->setFocusPolicy(Qt::NoFocus);
    const TNavigateButton which = button;
    connect(tool, &QToolButton::clicked, this, [this, which] { Run([this, which] { model_.DBNavigator1Click(which); }); });
    buttons->addWidget(tool);
  }
  row->addWidget(navigator);
  template_ = Button(strip_, "BitBtn8", "雛型登録");
  row->addWidget(template_);
  row->addStretch(1);
  auto* examples = new QLabel(Show("仕訳例は、ここをダブルクリック"), strip_);
  examples->setObjectName("Label35");
  examples->installEventFilter(this);
  row->addWidget(examples);
  auto* close = Button(strip_, "BitBtnClose", "閉じる");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(close);
}

QWidget* TInput3::BuildEntryTab() {
  auto* page = new QWidget(tabs_);
  page->setObjectName("TabSheet1");
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);

  auto* header = new QWidget(page);
  header->setObjectName("Panel1");
  auto* top = new QHBoxLayout(header);
  top->setContentsMargins(0, 0, 0, 0);
  departments_ = new QComboBox(header);
  departments_->setObjectName("ComboBox1");
  departments_->setMinimumWidth(150);
  connect(departments_, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { Run([this, index] { model_.ComboBox1Change(index); }); });
  top->addWidget(departments_);
  adjustment_ = new QCheckBox(Show("整理伝票"), header);
  adjustment_->setObjectName("CheckBox1");
  unsettled_ = new QCheckBox(Show("未決済伝票"), header);
  unsettled_->setObjectName("CheckBox2");
  auto* popup = new QCheckBox(Show("予算差異等のポップアップ"), header);
  popup->setObjectName("CheckBox3");
  auto* number_label = new QLabel(Show("伝票番号"), header);
  number_label->setObjectName("Label4");
  number_label->installEventFilter(this);
  top->addWidget(number_label);
  voucher_no_ = Edit(header, "EditEx1", 70, true);
  voucher_count_ = Edit(header, "EditEx14", 50, true);
  voucher_no_->setAlignment(Qt::AlignRight);
  voucher_count_->setAlignment(Qt::AlignRight);
  top->addWidget(voucher_no_);
  top->addWidget(voucher_count_);
  year_ = Edit(header, "Edit4", 48);
  year_->setMaxLength(4);
  month_ = Edit(header, "Edit5", 36);
  month_->setMaxLength(2);
  day_ = Edit(header, "Edit6", 36);
  day_->setMaxLength(2);
  for (auto [edit, unit] : {std::pair(year_, "年"), std::pair(month_, "月"), std::pair(day_, "日")}) {
    edit->setAlignment(Qt::AlignRight);
    edit->installEventFilter(this);
    top->addWidget(edit);
    top->addWidget(new QLabel(Show(unit), header));
  }
  top->addSpacing(12);
  top->addWidget(new QLabel(Show("伝票番号検索"), header));
  search_ = Edit(header, "Edit3", 70);
  search_->setToolTip(Show("伝票番号を入れてEnterを押してください。"));
  connect(search_, &QLineEdit::returnPressed, this,
          [this] { Run([this] { model_.Edit3Enter(Typed(search_->text())); }); });
  top->addWidget(search_);
  written_ = new QLabel(Show("書込完了"), header);
  written_->setObjectName("Label2");
  written_->setStyleSheet("color: blue; background: yellow;");
  top->addWidget(written_);
  top->addStretch(1);
  layout->addWidget(header);
  auto* marks = new QHBoxLayout();
  for (QCheckBox* box : {adjustment_, unsettled_, popup}) marks->addWidget(box);
  marks->addStretch(1);
  layout->addLayout(marks);

  auto* button_row = new QHBoxLayout();
  new_voucher_ = Button(page, "Button1", "新規登録(F5)");
  connect(new_voucher_, &QPushButton::clicked, this, [this] { Run([this] { model_.Button1Click(); }); });
  auto* copy = Button(page, "BitBtn_cpy", "伝票複写");
  write_ = Button(page, "BitBtn6", "書込（F7)");
  auto* remove = Button(page, "BitBtn7", "伝票削除");
  single_print_ = Button(page, "Button6", "単票印刷");
  auto* insert = Button(page, "BitBtn3", "行挿入");
  auto* delete_line = Button(page, "BitBtn4", "行削除");
  auto* undo = Button(page, "BitBtn5", "編集前に戻す");
  correction_buttons_ = {copy, undo, remove, new_voucher_};
  for (QPushButton* button : {new_voucher_, copy, write_, remove, single_print_, insert, delete_line, undo})
    button_row->addWidget(button);
  button_row->addStretch(1);
  layout->addLayout(button_row);

  grid_ = new QWidget(page);
  grid_->setObjectName("DBCtrlGrid1");
  grid_->setLayout(new QVBoxLayout());
  grid_->layout()->setContentsMargins(0, 0, 0, 0);
  grid_->layout()->setSpacing(0);
  auto* grid_row = new QHBoxLayout();
  grid_row->addWidget(grid_, 1);
  auto* scroll = new QScrollBar(Qt::Vertical, page);
  scroll->setObjectName("DBCtrlGrid1Scroll");
  connect(scroll, &QScrollBar::valueChanged, this, [this](int value) {
    first_line_ = value;
    ShowLines();
  });
  grid_row->addWidget(scroll);
  layout->addLayout(grid_row, 1);

  auto* footer = new QHBoxLayout();
  footer->addStretch(1);
  footer->addWidget(new QLabel(Show("借方合計"), page));
  debit_total_ = Edit(page, "Lkei", 110, true);
  footer->addWidget(debit_total_);
  footer->addWidget(new QLabel(Show("貸方合計"), page));
  credit_total_ = Edit(page, "Rkei", 110, true);
  footer->addWidget(credit_total_);
  for (QLineEdit* total : {debit_total_, credit_total_}) total->setAlignment(Qt::AlignRight);
  layout->addLayout(footer);
  return page;
}

void TInput3::BuildGrid(int panels) {
  static const int widths[] = {46, 120, 30, 84, 88, 24, 56};
  static const char* const left_names[] = {"L1", "L2", "L3", "L4", "L5", "L6", "L7"};
  static const char* const right_names[] = {"R1", "R2", "R3", "R4", "R5", "R6", "R7"};
  for (int p = 0; p < panels; ++p) {
    TEntryPanel panel;
    panel.Panel = new QWidget(grid_);
    panel.Panel->setObjectName(QString("Panel%1").arg(p + 1));
    panel.Panel->setFixedHeight(kPanelHeight);
    panel.Panel->setAutoFillBackground(true);
    panel.Panel->setStyleSheet(p % 2 ? "QWidget#" + panel.Panel->objectName() + " { background: #eef3fb; }" : "");
    auto* cells = new QGridLayout(panel.Panel);
    cells->setContentsMargins(2, 1, 2, 1);
    cells->setHorizontalSpacing(2);
    cells->setVerticalSpacing(1);
    panel.SubNo = new QLabel(panel.Panel);
    panel.SubNo->setObjectName("Sub_No");
    panel.SubNo->setFixedWidth(22);
    panel.SubNo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cells->addWidget(panel.SubNo, 0, 0, 2, 1);
    for (int k = 0; k < 7; ++k) {
      const bool display_only = k == 1 || k == 3 || k == 6;
      QLineEdit* left = Edit(panel.Panel, left_names[k], widths[k], display_only);
      QLineEdit* right = Edit(panel.Panel, right_names[k], widths[k], display_only);
      for (QLineEdit* edit : {left, right}) {
        edit->setFixedHeight(19);
        if (k == 4) edit->setAlignment(Qt::AlignRight);
        if (display_only) edit->setFocusPolicy(Qt::NoFocus);
      }
      cells->addWidget(left, 0, 1 + k);
      cells->addWidget(right, 0, 9 + k);
      panel.Left.push_back(left);
      panel.Right.push_back(right);
    }
    cells->setColumnMinimumWidth(8, 10);
    panel.Teki1 = new QLineEdit(panel.Panel);
    panel.Teki1->setObjectName("teki1");
    panel.Teki2 = new QLineEdit(panel.Panel);
    panel.Teki2->setObjectName("teki2");
    for (QLineEdit* edit : {panel.Teki1, panel.Teki2}) edit->setFixedHeight(19);
    cells->addWidget(panel.Teki1, 1, 1, 1, 7);
    cells->addWidget(panel.Teki2, 1, 9, 1, 7);
    cells->setColumnStretch(16, 1);
    grid_->layout()->addWidget(panel.Panel);
    panels_.push_back(panel);
  }
  static_cast<QVBoxLayout*>(grid_->layout())->addStretch(1);
  grid_->setMinimumHeight(panels * kPanelHeight);
  if (auto* scroll = findChild<QScrollBar*>("DBCtrlGrid1Scroll")) {
    scroll->setRange(0, std::max(0, kVoucherLineCount - panels));
    scroll->setPageStep(panels);
  }
  // The new controls see the screen's keys first as well.
  for (QWidget* child : grid_->findChildren<QWidget*>()) child->installEventFilter(this);
}

void TInput3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  const int height = screen() ? screen()->geometry().height() : 768;
  bool opened = false;
  Run([this, height, &opened] { opened = model_.FormShow(height); });
  if (!opened) {
    QTimer::singleShot(0, this, &QDialog::reject);
    return;
  }
  BuildGrid(model_.PanelCount());
  Repaint();
  FocusField();
}

void TInput3::done(int result) {
  if (!closed_) {
    closed_ = true;
    model_.FormClose();
  }
  QDialog::done(result);
}

void TInput3::Run(const std::function<void()>& work) {
  if (repainting_) return;
  work();
}

void TInput3::FocusField() {
  switch (model_.Focus()) {
    case TEntryFocus::Year: year_->setFocus(); break;
    case TEntryFocus::Month: month_->setFocus(); break;
    case TEntryFocus::Day: day_->setFocus(); break;
    case TEntryFocus::DebitCode:
      if (!panels_.empty()) panels_[0].Left[0]->setFocus();
      break;
    case TEntryFocus::None: break;
  }
}

void TInput3::ShowLines() {
  for (int p = 0; p < static_cast<int>(panels_.size()); ++p) {
    const int index = first_line_ + p;
    TEntryPanel& panel = panels_[p];
    if (index >= kVoucherLineCount) {
      panel.Panel->setVisible(false);
      continue;
    }
    panel.Panel->setVisible(true);
    const TDenpyou3& line = model_.Line(index);
    panel.SubNo->setText(QString::number(line.Sub_No));
    const Cp932String* left[] = {&line.Lcode, &line.Lkamoku, &line.LHcode, &line.LHkamoku, nullptr, &line.LflgS, nullptr};
    const Cp932String* right[] = {&line.Rcode, &line.Rkamoku, &line.RHcode, &line.RHkamoku, nullptr, &line.RflgS, nullptr};
    for (int k = 0; k < 7; ++k) {
      panel.Left[k]->setText(left[k] ? Show(*left[k]) : QString());
      panel.Right[k]->setText(right[k] ? Show(*right[k]) : QString());
    }
    panel.Left[4]->setText(Amount(line.Lkingaku));
    panel.Right[4]->setText(Amount(line.Rkingaku));
    panel.Teki1->setText(Show(line.tekiyou1));
    panel.Teki2->setText(Show(line.tekiyou2));
  }
}

void TInput3::Repaint() {
  repainting_ = true;
  const bool new_mode = model_.EntryMode() == 1;
  mode_label_->setText(Show(model_.ModeLabel().c_str()));
  mode_label_->setStyleSheet(new_mode ? "background: yellow;" : "background: red; color: white;");
  strip_->setVisible(model_.StripVisible());
  template_->setText(Show(model_.TemplateCaption().c_str()));
  template_->setToolTip(Show(new_mode ? "登録した振替仕訳の雛型を読み込みます。" : "画面の振替伝票を雛型として登録します。"));
  departments_->clear();
  for (const Cp932String& name : model_.DepartmentItems()) departments_->addItem(Show(name));
  departments_->setCurrentIndex(model_.DepartmentIndex());
  departments_->setEnabled(model_.DepartmentBoxEnabled());
  adjustment_->setChecked(model_.AdjustmentChecked());
  unsettled_->setChecked(model_.UnsettledChecked());
  voucher_no_->setText(QString::number(model_.CurrentVoucherNo()));
  voucher_count_->setText(QString::number(model_.VoucherCount()));
  year_->setText(Show(model_.YearText()));
  month_->setText(Show(model_.MonthText()));
  day_->setText(Show(model_.DayText()));
  written_->setVisible(model_.WrittenLabelVisible());
  for (QPushButton* button : correction_buttons_) button->setVisible(model_.CorrectionButtonsVisible());
  single_print_->setEnabled(model_.SingleSlipPrintEnabled());
  debit_total_->setText(Amount(Cp932String(std::to_string(model_.DebitTotal()))));
  credit_total_->setText(Amount(Cp932String(std::to_string(model_.CreditTotal()))));
  ShowLines();
  repainting_ = false;
  if (shown_) FocusField();
}

bool TInput3::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick &&
      (watched->objectName() == "Label4" || watched->objectName() == "Label35")) {
    model_.Label4DblClick();
    return true;
  }
  if (event->type() == QEvent::FocusOut && !repainting_) {
    if (watched == year_ && !model_.Edit4Exit(Typed(year_->text()))) return false;
    if (watched == month_ && !model_.Edit5Exit(Typed(month_->text()))) return false;
    if (watched == day_) {
      model_.SetDayText(Typed(day_->text()));
      model_.Edit6Exit();
    }
  }
  // A key the focused control leaves goes on to its parents, which are
  // watched as well: it counts once, at the control that had it first.
  if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
    return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // The screen's keys, seen before the focused control, which gets them too.
  switch (key->key()) {
    case Qt::Key_F5: new_voucher_->click(); return false;
    case Qt::Key_F7: write_->click(); return false;
    case Qt::Key_PageUp: Run([this] { model_.PageUp(); }); return false;
    case Qt::Key_PageDown: Run([this] { model_.PageDown(); }); return false;
    default: break;
  }
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (watched == year_ && ((enter && !year_->text().isEmpty()) || key->key() == Qt::Key_Down)) {
    month_->setFocus();
    return true;
  }
  if (watched == month_) {
    if ((enter && !month_->text().isEmpty()) || key->key() == Qt::Key_Down) day_->setFocus();
    else if (key->key() == Qt::Key_Up) year_->setFocus();
    else return false;
    return true;
  }
  if (watched == day_) {
    if ((enter || key->key() == Qt::Key_Down) && !panels_.empty()) panels_[0].Left[0]->setFocus();
    else if (key->key() == Qt::Key_Up) month_->setFocus();
    else return false;
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace app
