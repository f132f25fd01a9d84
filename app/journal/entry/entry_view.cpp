/*
 * Builds the voucher window and carries data between its widgets and three partners: model_ for
 * the header and commands, keys_ for the line fields, and list_ for the list tab. Buttons call the
 * model through Run, and the model answers through OnChanged, which repaints the widgets from its
 * data. Typed line text is stored at each edit, while the date fields are read when they are left
 * or just before a write. The grid's panels are a window onto the voucher's lines that begins at
 * first_line_. They are built at the first showing, once FormShow has settled their number. The
 * flags repainting_, in_grid_key_ and leaving_day_ keep the screen's own changes from being taken
 * for the user's.
 */
#include "app/journal/entry/entry_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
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

#include <algorithm>
#include <optional>

#include "app/controls/amount_column_view.h"
#include "app/controls/unsaved_question.h"
#include "app/core/amount_text.h"
#include "app/journal/tools/voucher_check_view.h"
#include "app/journal/tools/voucher_search_view.h"
#include "app/journal/tools/voucher_list_view.h"
#include "platform/ui/qt_auto_select.h"
#include "platform/ui/qt_unsaved_guard.h"
#include "platform/ui/qt_line_text.h"

namespace app {

namespace {

// Has to hold two rows of 19-pixel fields, the 1-pixel gap between them and a 1-pixel margin above
// and below: 19 + 1 + 19 + 2 = 41, which fits in 43.
constexpr int kPanelHeight = 43;

// The model keeps CP932 text and Qt its own Unicode strings; Show and Typed are the two directions
// of that crossing, both by way of UTF-8.
QString Show(const Cp932String& text) { return QString::fromStdString(platform::Cp932ToUtf8ForDisplay(text.bytes())); }
QString Show(const char* utf8) { return QString::fromUtf8(utf8); }
Cp932String Typed(const QString& text) { return Cp932String::FromUtf8(text.toStdString()); }

// An amount as typed or loaded, grouped when it reads as one; a text that
// does not stays as typed, for the write to refuse and the user to correct.
QString Amount(const Cp932String& text) { return Show(ShownAmountOfText(text)); }

// The parent owns the field. The name is more than a label: findChild and the event filter
// identify widgets by it, so it has to stay as it is.
QLineEdit* Edit(QWidget* parent, const char* name, int width, bool read_only = false) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setFixedWidth(width);
  edit->setReadOnly(read_only);
  return edit;
}

// Taking no focus is essential: a click leaves the cursor in its field, so current_line_ still
// names the line that 行挿入 and 行削除 work on. It also means that a click does not run the field's
// exit handling, which is why the write calls TakeHeader itself.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(Show(caption), parent);
  button->setObjectName(name);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

// The order of the steps matters. The list tab's callbacks use the date fields and the department
// box, so the entry tab is built before it. OnChanged repaints widgets of the strip and the entry
// tab, so it is set once these exist and before FormCreate gives the model its first work.
TInput3::TInput3(TProgram& program, TEntryScreenState& state, QWidget* owner)
    : QDialog(owner), model_(program, state), keys_(program, state, this), list_(program, state) {
  setObjectName(kEntryScreen);
  setWindowTitle(Show("伝票入力"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  BuildStrip(this);
  layout->addWidget(strip_);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("PageControl1");
  // Tab indexes are cast to and from TEntryTab, so the order of the addTab calls has to match the
  // order of the enumerators.
  tabs_->addTab(BuildEntryTab(), Show("仕訳入力"));
  // The list tab gets its contents with its own screen.
  for (auto [name, caption] : {std::pair("TabSheet2", "仕訳一覧表")}) {
    auto* page = new QWidget(tabs_);
    page->setObjectName(name);
    tabs_->addTab(page, Show(caption));
  }
  // The search and check tabs hand a voucher over through the entry tab's
  // department box and a switch to the entry tab; leaving the search tab
  // settles its pending corrections before the screen's own tab change.
  auto* search = new TVoucherSearchTab(program, model_, tabs_);
  tabs_->addTab(search, Show("仕訳検索"));
  auto* check = new TVoucherCheckTab(program, state, tabs_);
  tabs_->addTab(check, Show("仕訳点検"));
  // Sets the department in the shared state alone; the visible box takes its index from the model
  // at the next Repaint.
  const auto department_box = [this](int dept) { model_.State().VoucherDept = dept; };
  search->Model().DepartmentBox = department_box;
  check->Model().DepartmentBox = department_box;
  search->Model().OpenEntryTab = [this] { tabs_->setCurrentIndex(static_cast<int>(TEntryTab::Entry)); };
  // Qt runs the slots of one signal in the order they were connected. This connection therefore
  // has to stay above the one to PageControl1Change, or the model would change tabs with the
  // corrections still pending.
  connect(tabs_, &QTabWidget::currentChanged, search,
          [search](int index) { search->PageChanged(index == static_cast<int>(TEntryTab::Search)); });
  layout->addWidget(tabs_, 1);
  connect(tabs_, &QTabWidget::currentChanged, this,
          [this](int index) { Run([this, index] { model_.PageControl1Change(static_cast<TEntryTab>(index)); }); });
  BuildListTab(program);
  // The list's Excel copy settles the search's pending corrections first.
  list_.SettleSearch = [search] { search->Model().TabHide(); };
  model_.OnChanged = [this] {
    // A load, a move or a write puts the grid's table at its beginning, and
    // the lines it shows name their tax classes.
    keys_.Reset();
    // showEvent sets shown_ before it calls FormShow, so the first load gets its class names,
    // while changes during construction look nothing up. Lines without a class on either side are
    // skipped.
    if (shown_)
      for (int i = 0; i < kVoucherLineCount; ++i)
        if (!keys_.Line(i).LflgS.empty() || !keys_.Line(i).RflgS.empty()) keys_.ShowTaxClassNames(i);
    Repaint();
  };
  model_.FormCreate();
  // Escape is no command of this screen: it never throws a typed voucher or
  // a pending correction away; every close asks first.
  search_tab_ = search;
  platform::GuardUnsavedData(*this, [this] { return HoldsUnsaved(); }, [this] { return SettleUnsaved(); });
  setWindowState(windowState() | Qt::WindowMaximized);
}

// Left to Qt, the child widgets would be deleted by the base class, after members such as list_
// are gone. Deleting the view here also takes it off its parent's list of children, so it is not
// deleted twice.
TInput3::~TInput3() {
  // The list's grid lets go of the list model's query before the model ends.
  delete list_view_;
}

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
    // A lambda cannot capture a structured binding before C++20, so each handler captures this
    // plain copy.
    const TNavigateButton which = button;
    connect(tool, &QToolButton::clicked, this, [this, which] { Run([this, which] { model_.DBNavigator1Click(which); }); });
    buttons->addWidget(tool);
  }
  row->addWidget(navigator);
  auto* tools = Button(strip_, "Button7", "補助作業");
  tools->setToolTip(Show("伝票番号のﾘﾅﾝﾊﾞﾘﾝｸﾞなど"));
  row->addWidget(tools);
  connect(tools, &QPushButton::clicked, this, [this] {
    Run([this] {
      // The tools may replace the journal: the list lets go of it too.
      list_.Query5().Close();
      model_.Button7Click();
    });
  });
  template_ = Button(strip_, "BitBtn8", "雛型登録");
  row->addWidget(template_);
  connect(template_, &QPushButton::clicked, this, [this] { Run([this] { model_.BitBtn8Click(); }); });
  auto* print_vouchers = Button(strip_, "Button5", "伝票印刷");
  auto* print_book = Button(strip_, "Button8", "日記帳印刷");
  print_vouchers->setToolTip(Show("仕訳伝票を印刷します。"));
  print_book->setToolTip(Show("仕訳日記帳を印刷します。"));
  row->addWidget(print_vouchers);
  row->addWidget(print_book);
  connect(print_vouchers, &QPushButton::clicked, this, [this] { Run([this] { model_.Button5Click(); }); });
  connect(print_book, &QPushButton::clicked, this, [this] { Run([this] { model_.Button8Click(); }); });
  auto* slip = Button(strip_, "Button9", "調　書");
  // Decided once, while the strip is being built; Repaint does not look at the product code again.
  slip->setVisible(model_.SlipButtonVisible());
  row->addWidget(slip);
  connect(slip, &QPushButton::clicked, this, [this] { Run([this] { model_.Button9Click(); }); });
  row->addStretch(1);
  auto* examples = new QLabel(Show("仕訳例は、ここをダブルクリック"), strip_);
  examples->setObjectName("Label35");
  // A label has no click signal, so its double click is caught in eventFilter, which knows this
  // label and 伝票番号 by their object names.
  examples->installEventFilter(this);
  row->addWidget(examples);
  auto* close = Button(strip_, "BitBtnClose", "閉じる");
  // 閉じる is one more close: what was typed is asked about first.
  connect(close, &QPushButton::clicked, this, [this] { this->close(); });
  row->addWidget(close);
}

// The date is compared as it stands in the fields, not in the model, because a day still being
// typed has not reached the model yet.
bool TInput3::HoldsUnsaved() const {
  return model_.HoldsUnsavedInput(Typed(year_->text()), Typed(month_->text()), Typed(day_->text())) ||
         search_tab_->HoldsUnsaved();
}

// Returns true when nothing unsaved is left. The search tab's corrections go first, and if they
// cannot be written the voucher is not tried at all. The voucher then takes the same path as the
// write button, and asking HoldsUnsaved again afterwards is how a refused write is noticed.
bool TInput3::SettleUnsaved() {
  return SettleUnsavedData([this] {
    if (search_tab_->HoldsUnsaved() && !search_tab_->WriteHeld()) return false;
    if (model_.HoldsUnsavedInput(Typed(year_->text()), Typed(month_->text()), Typed(day_->text()))) {
      TakeHeader();
      model_.BitBtn6Click();
    }
    // A voucher the write refused stays on the screen with its message.
    return !HoldsUnsaved();
  });
}

// Needs the list's page in the tab widget and the entry tab's date fields, so it is called after
// both have been made.
void TInput3::BuildListTab(TProgram& program) {
  QWidget* page = tabs_->widget(static_cast<int>(TEntryTab::List));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  list_view_ = new VoucherListView(list_, program, page);
  layout->addWidget(list_view_);
  list_.EntryDate = [this] { return TEntryDateFields{Typed(year_->text()), Typed(month_->text()), Typed(day_->text())}; };
  // Model and fields are set together, so that they agree without a Repaint.
  list_.ShowEntryDate = [this](int year, int month, int day) {
    model_.SetYearText(Cp932String(std::to_string(year)));
    model_.SetMonthText(Cp932String(std::to_string(month)));
    model_.SetDayText(Cp932String(std::to_string(day)));
    year_->setText(QString::number(year));
    month_->setText(QString::number(month));
    day_->setText(QString::number(day));
  };
  // The entry tab opens the list's voucher in the list's department.
  list_.DepartmentBox = [this](int dept) {
    // An index outside the box is ignored: with four departments, 0 to 3 are taken. Setting the
    // index from code does not emit activated, so ComboBox1Change does not run here.
    if (dept < 0 || dept >= departments_->count()) return;
    model_.State().VoucherDept = dept;
    departments_->setCurrentIndex(dept);
  };
  // Runs after the tab change's own handling (connected later).
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == static_cast<int>(TEntryTab::List) && !repainting_) list_view_->TabShow();
  });
}

// Lays out the page from the header down to the totals. The grid stays empty here, because the
// number of its panels is known only after FormShow; BuildGrid fills it then.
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
  // activated comes from a user's choice only. Repaint clears and refills this box each time, and
  // with currentIndexChanged that would look like a change of department.
  connect(departments_, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { Run([this, index] { model_.ComboBox1Change(index); }); });
  top->addWidget(departments_);
  adjustment_ = new QCheckBox(Show("整理伝票"), header);
  adjustment_->setObjectName("CheckBox1");
  unsettled_ = new QCheckBox(Show("未決済伝票"), header);
  unsettled_->setObjectName("CheckBox2");
  popup_ = new QCheckBox(Show("予算差異等のポップアップ"), header);
  popup_->setObjectName("CheckBox3");
  auto* popup = popup_;
  // toggled fires for setChecked too, so without the test of repainting_ a repaint could pull the
  // focus to the day field. The other two marks are guarded for the same reason.
  connect(popup_, &QCheckBox::toggled, this, [this](bool checked) {
    if (repainting_) return;
    model_.State().BudgetPopupChecked = checked;
    day_->setFocus();
  });
  connect(adjustment_, &QCheckBox::toggled, this, [this](bool checked) {
    if (!repainting_) model_.SetAdjustmentChecked(checked);
  });
  connect(unsettled_, &QCheckBox::toggled, this, [this](bool checked) {
    if (!repainting_) model_.SetUnsettledChecked(checked);
  });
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
  write_->setToolTip(Show("画面のデータを書き込みます。"));
  // click() does nothing on a disabled button, so neither a second click nor F7 can start another
  // write while this one is running. TakeHeader comes first because the date field being typed in
  // has not been left.
  connect(write_, &QPushButton::clicked, this, [this] {
    write_->setEnabled(false);
    Run([this] {
      TakeHeader();
      model_.BitBtn6Click();
    });
    write_->setEnabled(true);
  });
  auto* remove = Button(page, "BitBtn7", "伝票削除");
  single_print_ = Button(page, "Button6", "単票印刷");
  auto* insert = Button(page, "BitBtn3", "行挿入");
  auto* delete_line = Button(page, "BitBtn4", "行削除");
  auto* undo = Button(page, "BitBtn5", "編集前に戻す");
  new_voucher_->setToolTip(Show("新規登録のモードになります。"));
  copy->setToolTip(Show("部門間の伝票移動をします。"));
  single_print_->setToolTip(Show("表示されている伝票を印刷します。"));
  connect(copy, &QPushButton::clicked, this, [this] { Run([this] { model_.BitBtn_cpyClick(); }); });
  connect(remove, &QPushButton::clicked, this, [this] { Run([this] { model_.BitBtn7Click(); }); });
  connect(single_print_, &QPushButton::clicked, this, [this] { Run([this] { model_.Button6Click(); }); });
  connect(undo, &QPushButton::clicked, this, [this] { Run([this] { model_.BitBtn5Click(); }); });
  connect(insert, &QPushButton::clicked, this, [this] {
    std::optional<int> cursor;
    Run([this, &cursor] { cursor = model_.BitBtn3Click(current_line_); });
    if (cursor) GoTo(TLineFocus{*cursor, TLineField::L1});
  });
  connect(delete_line, &QPushButton::clicked, this, [this] {
    int cursor = 0;
    Run([this, &cursor] { cursor = model_.BitBtn4Click(current_line_); });
    GoTo(TLineFocus{cursor, TLineField::L1});
  });
  // These four appear and vanish together in Repaint. Writing, line insertion and line deletion
  // are not among them and stay visible in both modes.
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
  layout->addWidget(GridCaptions(page));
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
  for (QLineEdit* total : {debit_total_, credit_total_}) {
    total->setAlignment(Qt::AlignRight);
    FitAmountBox(*total);
  }
  layout->addLayout(footer);
  return page;
}

// The widths of a line's seven fields on each side: account code and name,
// sub-account code and name, amount, tax class and its name. The amount
// takes the room the largest amount needs (FitAmountBox); the two names give
// way down to kNarrowestLineName where the window has no room for them.
constexpr int kLineFieldWidths[] = {46, 120, 30, 84, 88, 24, 56};
constexpr int kNarrowestLineName = 56;

// The captions over the line grid's columns: each is placed over its field
// of the first line (PlaceGridCaptions) once the lines are laid out.
QWidget* TInput3::GridCaptions(QWidget* page) {
  static const char* const left_captions[] = {"コード", "借方科目", "補助", "補助科目", "借方金額", "税", "税区分"};
  static const char* const right_captions[] = {"コード", "貸方科目", "補助", "補助科目", "貸方金額", "税", "税区分"};
  captions_strip_ = new QWidget(page);
  captions_strip_->setObjectName("GridCaptions");
  // The captions are collected in the order of a panel's Left and Right fields, since
  // PlaceGridCaptions pairs them by index; k = 0 makes CaptionL1 and CaptionR1.
  for (int k = 0; k < 7; ++k) {
    for (const bool right : {false, true}) {
      auto* caption = new QLabel(Show(right ? right_captions[k] : left_captions[k]), captions_strip_);
      caption->setObjectName(QString("Caption%1%2").arg(right ? 'R' : 'L').arg(k + 1));
      caption->setAlignment(Qt::AlignCenter);
      (right ? right_captions_ : left_captions_).push_back(caption);
    }
  }
  // The captions are placed by hand and belong to no layout, so the strip would have no height of
  // its own.
  captions_strip_->setFixedHeight(left_captions_.front()->sizeHint().height());
  return captions_strip_;
}

// Does nothing until BuildGrid has made a first panel. Scrolling changes only what the panels
// show, so the captions need placing after the first layout and after a resize, not after a
// scroll.
void TInput3::PlaceGridCaptions() {
  if (panels_.empty() || captions_strip_ == nullptr) return;
  const TEntryPanel& first = panels_.front();
  for (std::size_t k = 0; k < left_captions_.size(); ++k) {
    for (const bool right : {false, true}) {
      QLineEdit* field = (right ? first.Right : first.Left)[k];
      QLabel* caption = (right ? right_captions_ : left_captions_)[k];
      // Field and strip have different parents, so both are measured from the window: a field at
      // 80 over a strip that begins at 6 puts its caption at 74.
      const int x = field->mapTo(this, QPoint(0, 0)).x() - captions_strip_->mapTo(this, QPoint(0, 0)).x();
      caption->setGeometry(x, 0, field->width(), captions_strip_->height());
    }
  }
}

void TInput3::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The lines take their places after the resize's layout pass.
  QTimer::singleShot(0, this, [this] { PlaceGridCaptions(); });
}

// Makes the given number of panels, each showing one voucher line. In a panel's layout column 0
// holds the line number, 1 to 7 the debit fields, 8 a gap and 9 to 15 the credit fields; the two
// descriptions lie below, each across the seven columns of its side. It appends to panels_, so it
// may run only once.
void TInput3::BuildGrid(int panels) {
  const int* widths = kLineFieldWidths;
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
      // Account name, sub-account name and tax class name follow from the codes; they are
      // read-only and take no focus, so Tab and clicks pass them by.
      const bool display_only = k == 1 || k == 3 || k == 6;
      QLineEdit* left = Edit(panel.Panel, left_names[k], widths[k], display_only);
      QLineEdit* right = Edit(panel.Panel, right_names[k], widths[k], display_only);
      for (QLineEdit* edit : {left, right}) {
        edit->setFixedHeight(19);
        if (k == 4) {
          edit->setAlignment(Qt::AlignRight);
          FitAmountBox(*edit);
        }
        // Edit has fixed the width, so lowering the minimum alone gives a range: the account name
        // may shrink from 120 to 56 and the sub-account name from 84 to 56, but neither grows.
        if (k == 1 || k == 3) edit->setMinimumWidth(std::min(widths[k], kNarrowestLineName));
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
    // The empty last column takes the spare width, which keeps the fields of a wide window
    // together at the left.
    cells->setColumnStretch(16, 1);
    grid_->layout()->addWidget(panel.Panel);
    // ConnectPanel reads panels_[p], so the panel has to be stored first. The copy holds pointers
    // to the same widgets.
    panels_.push_back(panel);
    ConnectPanel(p);
  }
  static_cast<QVBoxLayout*>(grid_->layout())->addStretch(1);
  grid_->setMinimumHeight(panels * kPanelHeight);
  if (auto* scroll = findChild<QScrollBar*>("DBCtrlGrid1Scroll")) {
    // The last position puts the last line into the bottom panel: 20 lines in 8 panels give a
    // range of 0 to 12. With as many panels as lines, or more, nothing scrolls.
    scroll->setRange(0, std::max(0, kVoucherLineCount - panels));
    scroll->setPageStep(panels);
  }
  // The new controls see the screen's keys first as well.
  for (QWidget* child : grid_->findChildren<QWidget*>()) child->installEventFilter(this);
}

// The set-up runs at the first showing only; a later show event, as after minimizing, must not
// load the voucher again or build a second grid.
void TInput3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // Some of these widgets already have the filter from their construction. Qt keeps a filter
  // object once per widget, so their events are still seen once.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  const int height = screen() ? screen()->geometry().height() : 768;
  bool opened = false;
  Run([this, height, &opened] { opened = model_.FormShow(height); });
  if (!opened) {
    // Closing waits for the event loop, so that the dialog is not closed in the middle of its own
    // show event. The grid has not been built at this point.
    QTimer::singleShot(0, this, &QDialog::reject);
    return;
  }
  BuildGrid(model_.PanelCount());
  // The layouts are brought up to date from the outside in, because the captions are placed from
  // the fields' real positions, which Qt would otherwise settle only later.
  layout()->activate();
  grid_->layout()->activate();
  for (const TEntryPanel& panel : panels_) panel.Panel->layout()->activate();
  PlaceGridCaptions();
  Repaint();
  FocusField();
}

// accept and reject both end here, and it can be reached more than once; closed_ makes sure that
// the model's FormClose runs a single time.
void TInput3::done(int result) {
  if (!closed_) {
    closed_ = true;
    model_.FormClose();
  }
  QDialog::done(result);
}

// Work that a widget's signal asks for during a repaint is dropped, not put off. A caller that
// expects a result must therefore start from a usable default, as the two line buttons do.
void TInput3::Run(const std::function<void()>& work) {
  if (repainting_) return;
  work();
}

void TInput3::FocusField() {
  // A field the load or the write filled anew is entered anew: its text is
  // selected, so that the next voucher's date is typed over it.
  switch (model_.Focus()) {
    case TEntryFocus::Year: platform::FocusByProgram(year_); break;
    case TEntryFocus::Month: platform::FocusByProgram(month_); break;
    case TEntryFocus::Day: platform::FocusByProgram(day_); break;
    case TEntryFocus::DebitCode:
      if (!panels_.empty()) platform::FocusByProgram(panels_[0].Left[0]);
      break;
    case TEntryFocus::None: break;
  }
}

// Fills the panels from the model's lines, starting at first_line_. setText does not emit
// textEdited, so nothing shown here flows back into the voucher through TakeText.
void TInput3::ShowLines() {
  for (int p = 0; p < static_cast<int>(panels_.size()); ++p) {
    const int index = first_line_ + p;
    TEntryPanel& panel = panels_[p];
    // Happens when the screen has room for more panels than there are lines: with 24 panels, the
    // last four stay hidden.
    if (index >= kVoucherLineCount) {
      panel.Panel->setVisible(false);
      continue;
    }
    panel.Panel->setVisible(true);
    const TDenpyou3& line = model_.Line(index);
    panel.SubNo->setText(QString::number(line.Sub_No));
    // The two null places are the amount and the tax class name, which need a form of their own
    // and are filled after the loop.
    const Cp932String* left[] = {&line.Lcode, &line.Lkamoku, &line.LHcode, &line.LHkamoku, nullptr, &line.LflgS, nullptr};
    const Cp932String* right[] = {&line.Rcode, &line.Rkamoku, &line.RHcode, &line.RHkamoku, nullptr, &line.RflgS, nullptr};
    for (int k = 0; k < 7; ++k) {
      // The names, shown only, start where they start when too wide; a
      // field that takes input keeps its cursor where typing goes on.
      if (k == 1 || k == 3) {
        platform::ShowTextFromStart(*panel.Left[k], left[k] ? Show(*left[k]) : QString());
        platform::ShowTextFromStart(*panel.Right[k], right[k] ? Show(*right[k]) : QString());
        continue;
      }
      panel.Left[k]->setText(left[k] ? Show(*left[k]) : QString());
      panel.Right[k]->setText(right[k] ? Show(*right[k]) : QString());
    }
    panel.Left[4]->setText(Amount(line.Lkingaku));
    panel.Right[4]->setText(Amount(line.Rkingaku));
    // The current line names any class number; the others only those of syohizei.
    const bool current = index == current_line_;
    platform::ShowTextFromStart(*panel.Left[6], Show(current ? keys_.TaxClassNameOf(line.LflgS) : line.LkubunS));
    platform::ShowTextFromStart(*panel.Right[6], Show(current ? keys_.TaxClassNameOf(line.RflgS) : line.RkubunS));
    panel.Teki1->setText(Show(line.tekiyou1));
    panel.Teki2->setText(Show(line.tekiyou2));
  }
}

// Brings the strip, the header, the totals and the lines in step with the model. It overwrites the
// date fields, so a date typed there has to reach the model before anything that repaints. While
// repainting_ is set, commands sent through Run, the check boxes and the focus handling do not
// react.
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
  popup_->setChecked(model_.State().BudgetPopupChecked);
  unsettled_->setChecked(model_.UnsettledChecked());
  voucher_no_->setText(QString::number(model_.CurrentVoucherNo()));
  voucher_count_->setText(QString::number(model_.VoucherCount()));
  year_->setText(Show(model_.YearText()));
  month_->setText(Show(model_.MonthText()));
  day_->setText(Show(model_.DayText()));
  written_->setVisible(model_.WrittenLabelVisible());
  for (QPushButton* button : correction_buttons_) button->setVisible(model_.CorrectionButtonsVisible());
  single_print_->setEnabled(model_.SingleSlipPrintEnabled());
  debit_total_->setText(Show(AmountShownText(model_.DebitTotal())));
  credit_total_->setText(Show(AmountShownText(model_.CreditTotal())));
  ShowLines();
  repainting_ = false;
  // The focus moves only after repainting_ is cleared, so that the field it reaches is entered
  // like any other and a code field gets its L1Enter.
  if (shown_ && !leaving_day_) FocusField();
}

// Sees the events of the screen's widgets before they do, and handles double clicks, then entering
// and leaving grid fields, then leaving the date fields, and last the keys. Returning true ends
// the event here; returning false lets the widget have it as well.
bool TInput3::eventFilter(QObject* watched, QEvent* event) {
  // Only the account name fields carry this property, from ConnectPanel. They take no focus but
  // still get mouse events. The panel's place plus first_line_ gives the voucher line.
  if (event->type() == QEvent::MouseButtonDblClick && watched->property("accountName").isValid()) {
    for (int p = 0; p < static_cast<int>(panels_.size()); ++p) {
      if (watched == panels_[p].Left[1]) keys_.L2DblClick(first_line_ + p);
      if (watched == panels_[p].Right[1]) keys_.R2DblClick(first_line_ + p);
    }
    return true;
  }
  if (event->type() == QEvent::MouseButtonDblClick &&
      (watched->objectName() == "Label4" || watched->objectName() == "Label35")) {
    model_.Label4DblClick();
    return true;
  }
  int line = 0;
  TLineField field = TLineField::L1;
  // in_grid_key_ is set while keys_ works on a key, so focus changes caused by that work do not
  // count as entering or leaving a field. FieldOf finds input fields only.
  if (!repainting_ && !in_grid_key_ && FieldOf(watched, line, field)) {
    if (event->type() == QEvent::FocusIn) {
      current_line_ = line;
      if (field == TLineField::L1) keys_.L1Enter(line);
      if (field == TLineField::R1) keys_.R1Enter(line);
    }
    const auto reason = event->type() == QEvent::FocusOut ? static_cast<QFocusEvent*>(event)->reason() : Qt::OtherFocusReason;
    // A dialog the grid opens takes the focus without the field being left.
    if (event->type() == QEvent::FocusOut && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      if (field == TLineField::L1) keys_.L1Exit(line);
      if (field == TLineField::R1) keys_.R1Exit(line);
      ShowLines();
    }
  }
  if (event->type() == QEvent::FocusOut && !repainting_) {
    // When the model does not accept the year or month, the filter stops here, but false still
    // passes the event on, so the focus does leave the field.
    if (watched == year_ && !model_.Edit4Exit(Typed(year_->text()))) return false;
    if (watched == month_ && !model_.Edit5Exit(Typed(month_->text()))) return false;
    if (watched == day_) {
      // Leaving the day field goes where the user went: the repaint keeps
      // the focus where it is.
      leaving_day_ = true;
      model_.SetDayText(Typed(day_->text()));
      model_.Edit6Exit();
      leaving_day_ = false;
    }
  }
  // A key the focused control leaves goes on to its parents, which are
  // watched as well: it counts once, at the control that had it first.
  if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
    return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // The screen's keys, seen before the focused control, which gets them too.
  switch (key->key()) {
    // Both keys go through the buttons, so a write in progress, which disables its button, also
    // stops F7. F7 ends here, while F5 and the page keys go on to the focused field.
    case Qt::Key_F5: new_voucher_->click(); return false;
    case Qt::Key_F7: write_->click(); return true;
    case Qt::Key_PageUp: Run([this] { model_.PageUp(); }); return false;
    case Qt::Key_PageDown: Run([this] { model_.PageDown(); }); return false;
    default: break;
  }
  if (FieldOf(watched, line, field)) return GridKey(line, field, key);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // Enter moves on only from a filled year, whereas Down moves in either case. The month below
  // follows the same rule and adds Up, back to the year.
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
    // Unlike year and month, an empty day does not hold Enter back. GoTo takes the focus away
    // first, so the day's exit handling has run before the first line is entered.
    if ((enter || key->key() == Qt::Key_Down) && !panels_.empty()) GoTo({0, TLineField::L1});
    else if (key->key() == Qt::Key_Up) month_->setFocus();
    else return false;
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

namespace {

// The fields of a panel that take input, by their place in Left/Right.
constexpr std::pair<TLineField, int> kLeftFields[] = {{TLineField::L1, 0}, {TLineField::L3, 2}, {TLineField::L5, 4},
                                                      {TLineField::L6, 5}};
// The places left out, 1, 3 and 6, are the display-only names, so FieldOf never reports them. A
// place is the field's number less one: R5, the amount, is at 4.
constexpr std::pair<TLineField, int> kRightFields[] = {{TLineField::R1, 0}, {TLineField::R3, 2}, {TLineField::R5, 4},
                                                       {TLineField::R6, 5}};

}  // namespace

// Gives the widget for a voucher line and scrolls the grid when the line is out of view. It
// returns null for a line outside the voucher or before the grid exists. The pointer is good for
// that line only until the next scroll, since the panel then shows another one.
QLineEdit* TInput3::Field(int line, TLineField field) {
  if (panels_.empty() || line < 0 || line >= kVoucherLineCount) return nullptr;
  const int panels = static_cast<int>(panels_.size());
  if (line < first_line_ || line >= first_line_ + panels) {
    const int first = std::clamp(line < first_line_ ? line : line - panels + 1, 0, std::max(0, kVoucherLineCount - panels));
    // Moving the scroll bar already refills the panels through its signal; the two statements
    // after it make the outcome independent of the bar.
    if (auto* scroll = findChild<QScrollBar*>("DBCtrlGrid1Scroll")) scroll->setValue(first);
    first_line_ = first;
    ShowLines();
  }
  const TEntryPanel& panel = panels_[line - first_line_];
  switch (field) {
    case TLineField::Teki1: return panel.Teki1;
    case TLineField::Teki2: return panel.Teki2;
    default: break;
  }
  for (auto [f, k] : kLeftFields)
    if (f == field) return panel.Left[k];
  for (auto [f, k] : kRightFields)
    if (f == field) return panel.Right[k];
  return nullptr;
}

// The reverse of Field, for the lines now in view. It writes to line even when it finds nothing,
// so the results count only if it returns true.
bool TInput3::FieldOf(QObject* widget, int& line, TLineField& field) const {
  for (int p = 0; p < static_cast<int>(panels_.size()); ++p) {
    const TEntryPanel& panel = panels_[p];
    line = first_line_ + p;
    if (widget == panel.Teki1) return field = TLineField::Teki1, true;
    if (widget == panel.Teki2) return field = TLineField::Teki2, true;
    for (auto [f, k] : kLeftFields)
      if (widget == panel.Left[k]) return field = f, true;
    for (auto [f, k] : kRightFields)
      if (widget == panel.Right[k]) return field = f, true;
  }
  return false;
}

void TInput3::ConnectPanel(int p) {
  TEntryPanel& panel = panels_[p];
  auto connect_text = [this](QLineEdit* edit) {
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
      int line = 0;
      TLineField field = TLineField::L1;
      if (FieldOf(edit, line, field)) TakeText(line, field, text);
    });
  };
  for (auto [f, k] : kLeftFields) connect_text(panel.Left[k]);
  for (auto [f, k] : kRightFields) connect_text(panel.Right[k]);
  connect_text(panel.Teki1);
  connect_text(panel.Teki2);
  panel.Left[4]->setToolTip(Show("金額を入れてください。"));
  panel.Right[4]->setToolTip(Show("空白のまま、\nエンターキーを押すと、金額が自動的に入ります。"));
  // eventFilter asks only whether the property is there; its value 1 or 2 tells debit from credit.
  for (QLineEdit* name : {panel.Left[1], panel.Right[1]}) {
    const bool credit = name == panel.Right[1];
    name->installEventFilter(this);
    name->setProperty("accountName", credit ? 2 : 1);
  }
}

// Stores each edit at once, so the voucher is up to date before the field is left. It does not
// repaint, which would disturb the cursor in the middle of typing.
void TInput3::TakeText(int line, TLineField field, const QString& text) {
  TDenpyou3& l = keys_.Line(line);
  const Cp932String typed = Typed(text);
  switch (field) {
    case TLineField::L1: l.Lcode = typed; break;
    case TLineField::L3: l.LHcode = typed; break;
    // As typed: the write reads it, or refuses it with its line and column.
    case TLineField::L5: l.Lkingaku = typed; break;
    case TLineField::L6: l.LflgS = typed; break;
    case TLineField::R1: l.Rcode = typed; break;
    case TLineField::R3: l.RHcode = typed; break;
    case TLineField::R5: l.Rkingaku = typed; break;
    case TLineField::R6: l.RflgS = typed; break;
    // The descriptions alone are cut here, with a limit of 40. The field goes on showing all that
    // was typed until the next ShowLines puts the stored text in its place.
    case TLineField::Teki1: l.tekiyou1 = Cp932String(platform::Cp932Cut(typed.bytes(), 40)); break;
    case TLineField::Teki2: l.tekiyou2 = Cp932String(platform::Cp932Cut(typed.bytes(), 40)); break;
  }
}

// Offers a key in a line field to keys_ and returns true when the field must not see it. Enter and
// the arrows may move to another field; a character may be used up in the debit code and the two
// amounts; anything else is left to the field.
bool TInput3::GridKey(int line, TLineField field, QKeyEvent* key) {
  std::optional<TLineKey> which;
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: which = TLineKey::Enter; break;
    case Qt::Key_Up: which = TLineKey::Up; break;
    case Qt::Key_Down: which = TLineKey::Down; break;
    case Qt::Key_Left: which = TLineKey::Left; break;
    case Qt::Key_Right: which = TLineKey::Right; break;
    default: break;
  }
  std::optional<TLineFocus> focus;
  // Has to be cleared on both ways out, and before GoTo, or the next field would be entered
  // without its L1Enter or R1Enter.
  in_grid_key_ = true;
  if (which) {
    // Left and Right move between fields only from the ends of the text.
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // In "5000" with the cursor after the 5, both arrows stay with the text; Left moves on from
    // position 0 and Right from position 4. The descriptions hand their arrows to keys_ wherever
    // the cursor is, together with whether Ctrl alone was held.
    const bool inside = edit && ((*which == TLineKey::Left && edit->cursorPosition() > 0) ||
                                 (*which == TLineKey::Right && edit->cursorPosition() < edit->text().size()));
    const bool ctrl_alone = key->modifiers() == Qt::ControlModifier;
    if (!inside || field == TLineField::Teki1 || field == TLineField::Teki2)
      focus = keys_.KeyDown(line, field, *which, ctrl_alone);
  } else if (!key->text().isEmpty()) {
    // A text of several characters, or one outside Latin-1, becomes 0.
    const char typed = key->text().size() == 1 ? key->text().at(0).toLatin1() : 0;
    bool used = false;
    if (field == TLineField::L1) {
      focus = keys_.L1KeyPress(line, typed);
      used = focus.has_value();
    } else if (field == TLineField::L5) {
      used = keys_.L5KeyPress(line, typed);
    } else if (field == TLineField::R5) {
      used = keys_.R5KeyPress(line, typed);
    }
    in_grid_key_ = false;
    if (!used) return false;
    ShowLines();
    if (focus) GoTo(*focus);
    return true;
  }
  in_grid_key_ = false;
  if (!which) return false;
  // With nowhere to go, an arrow returns to the field and moves its cursor, while Enter stops
  // here.
  if (!focus) return *which == TLineKey::Enter;  // the grid swallows Enter
  ShowLines();
  // TakeText leaves the totals alone, so a key that moves on brings them up to date, including an
  // amount that the key itself filled in.
  debit_total_->setText(Show(AmountShownText(model_.DebitTotal())));
  credit_total_->setText(Show(AmountShownText(model_.CreditTotal())));
  GoTo(*focus);
  return true;
}

// Moves the focus to a line's field or, when Day is set, to the day field, ignoring the line.
// Clearing the focus first runs the old field's exit handling, with its look-up, while first_line_
// and current_line_ still describe the old line.
void TInput3::GoTo(const TLineFocus& focus) {
  // The field is left before the grid scrolls, so that it is left as the
  // line it stood on.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  if (focus.Day) {
    platform::FocusByProgram(day_);
    return;
  }
  current_line_ = focus.Line;
  if (QLineEdit* edit = Field(focus.Line, focus.Field)) {
    // Field redraws only when it scrolls. The class names depend on which line is current, so the
    // old and the new line both need this redraw.
    ShowLines();
    platform::FocusByProgram(edit);
  }
}

// The date fields are not stored at each edit as the line fields are. Whatever writes the voucher
// calls this first, or a date still being typed would be missed.
void TInput3::TakeHeader() {
  model_.SetYearText(Typed(year_->text()));
  model_.SetMonthText(Typed(month_->text()));
  model_.SetDayText(Typed(day_->text()));
}

}  // namespace app
