/*
 * Shows the voucher search as a Qt page whose conditions, result rows and totals all live in one
 * VoucherSearchModel. A search copies the widgets into the model's conditions, runs the model and
 * repaints; an edit goes from the cell editor through TakeCell into the model's row, and
 * PostCurrentRow then posts that row. The buttons, the voucher class choice, a double-click and
 * leaving the tab post the current row before they do their work, so text in an open editor takes
 * part. posted_row_ holds the row to post, and painting_ makes the grid's cursor handler ignore
 * moves that come from repainting. Repaints read the model again, so whatever it changed becomes
 * visible.
 */
#include "app/journal/tools/voucher_search_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QChildEvent>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

#include "app/core/failure_message.h"
#include "app/controls/grid_editing_view.h"
#include "app/controls/thousands.h"
#include "app/journal/entry/entry_screen_model.h"
#include "app/journal/tools/voucher_search_conditions.h"
#include "app/journal/tools/voucher_search_print.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

// The model's text is CP932 and Qt's is Unicode. Text for the screen passes through the two
// SearchShow forms, one for model text and one for the UTF-8 literals in this file, and typed text
// goes back through SearchTyped.
QString SearchShow(const Cp932String& text) { return QString::fromStdString(platform::Cp932ToUtf8ForDisplay(text.bytes())); }
QString SearchShow(const char* utf8) { return QString::fromUtf8(utf8); }
Cp932String SearchTyped(const QString& text) { return Cp932String::FromUtf8(text.toStdString()); }

// A value that can't be decoded becomes a null QDate. QDateEdit ignores a null date, so the box
// then keeps the date it shows.
QDate SearchToQDate(platform::TDateTime value) {
  int year = 0, month = 0, day = 0;
  if (!platform::TryDecodeDate(value, year, month, day)) return QDate();
  return QDate(year, month, day);
}

platform::TDateTime SearchFromQDate(const QDate& date) {
  platform::TDateTime value = 0;
  platform::TryEncodeDate(date.year(), date.month(), date.day(), value);
  return value;
}

// A field without a value gives a blank cell, which keeps it apart from a stored 0, shown as "0".
QString SearchWhole(std::optional<int> v) { return v ? QString::number(*v) : QString(); }
QString SearchAmount(std::optional<Yen> v) {
  return v ? SearchShow(InsertThousands(Cp932String(std::to_string(*v)))) : QString();
}

// The grid's columns: field, title, read-only, width, and the journal's
// field (1 to 17, as the rules name them; 0 for a name) whose fault marks
// the cell.
struct TSearchColumnSpec {
  const char* field;
  const char* title;
  bool read_only;
  int width;
  int journal_field;
};
// An entry's position is its grid column number, and other code repeats those numbers by hand:
// EditableColumn, the texts array in ShowRow and the right alignment of columns 5 and 6. Moving or
// inserting an entry means changing all three. The read-only marks must also agree with
// EditableColumn, and the field names serve as the column names of the Excel copy.
constexpr TSearchColumnSpec kSearchColumns[] = {
    {"SNo", "伝票番号", true, 64, 1},          {"Sub_No", "枝番", true, 36, 2},
    {"hizuke", "日付", true, 90, 3},           {"FlgU", "*1", false, 26, 15},
    {"FlgV", "*2", false, 26, 16},             {"Lkingaku", "借方金額", false, 86, 8},
    {"Rkingaku", "貸方金額", true, 86, 9},     {"LflgS", "税", false, 30, 12},
    {"Lcode", "借方CD", false, 50, 4},         {"Lkamokumei", "借方科目名", true, 110, 0},
    {"LHcode", "CD", false, 34, 6},            {"LHkamokumei", "補助科目名", true, 90, 0},
    {"RflgS", "税", false, 30, 13},            {"Rcode", "貸方CD", false, 50, 5},
    {"Rkamokumei", "貸方科目名", true, 110, 0}, {"RHcode", "CD", false, 34, 7},
    {"RHkamokumei", "補助科目名", true, 90, 0}, {"tekiyou1", "摘要１", false, 200, 10},
    {"tekiyou2", "摘要２", false, 200, 11},
};
// A cell at fault is drawn on this colour until the correction is mended.
QColor FaultColour() { return QColor(255, 200, 200); }
constexpr int kSearchColumnCount = static_cast<int>(sizeof kSearchColumns / sizeof kSearchColumns[0]);

QLineEdit* SearchEdit(QWidget* parent, const char* name, int width) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setFixedWidth(width);
  return edit;
}

QLabel* SearchNameLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setMinimumWidth(120);
  label->setFrameShape(QFrame::StyledPanel);
  return label;
}

// The buttons get the ids 0, 1, 2 in the order of the items, and those ids are what the conditions
// store, so reordering the captions changes what a choice means. The list must not be empty,
// because button 0 is checked at the end. The group is handed back through the reference and
// belongs to the box.
QGroupBox* SearchRadios(QWidget* parent, const char* name, const char* title, std::initializer_list<const char*> items,
                  QButtonGroup*& group, bool across) {
  auto* box = new QGroupBox(SearchShow(title), parent);
  box->setObjectName(name);
  // One branch needs the cast because the two layout classes are unrelated pointer types to the
  // conditional operator.
  QBoxLayout* layout = across ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
  layout->setContentsMargins(4, 2, 4, 2);
  group = new QButtonGroup(box);
  int id = 0;
  for (const char* item : items) {
    auto* radio = new QRadioButton(SearchShow(item), box);
    group->addButton(radio, id++);
    layout->addWidget(radio);
  }
  group->button(0)->setChecked(true);
  return box;
}

}  // namespace

// The sign is taken off before the separators go in and put back ahead of the yen sign, so -1500
// becomes "-¥1,500" and not "¥-1,500".
std::string SearchTotalText(Yen amount) {
  const bool negative = amount < 0;
  const std::string digits =
      InsertThousands(Cp932String(std::to_string(negative ? -amount : amount))).bytes();
  return (negative ? "-" : "") + std::string("¥") + digits;
}

int TVoucherSearchTab::ColumnCount() { return kSearchColumnCount; }

// Maps a grid column to the model's column. For a column that can't be edited the answer is false
// and the output argument is left untouched, so callers must test the answer before using it.
bool TVoucherSearchTab::EditableColumn(int column, TSearchColumn& which) {
  switch (column) {
    case 3: which = TSearchColumn::FlgU; return true;
    case 4: which = TSearchColumn::FlgV; return true;
    case 5: which = TSearchColumn::Lkingaku; return true;
    case 7: which = TSearchColumn::LflgS; return true;
    case 8: which = TSearchColumn::Lcode; return true;
    case 10: which = TSearchColumn::LHcode; return true;
    case 12: which = TSearchColumn::RflgS; return true;
    case 13: which = TSearchColumn::Rcode; return true;
    case 15: which = TSearchColumn::RHcode; return true;
    case 17: which = TSearchColumn::tekiyou1; return true;
    case 18: which = TSearchColumn::tekiyou2; return true;
    default: return false;
  }
}

TVoucherSearchTab::TVoucherSearchTab(TProgram& program, EntryScreenModel& entry, QWidget* parent)
    : QWidget(parent), program_(program), entry_(entry), model_(program, entry.State()) {
  // The tests find the tab and its widgets by object name, so a renamed widget needs the same
  // change there.
  setObjectName("TabSheet6");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* notes = new QHBoxLayout();
  auto* note1 = new QLabel(SearchShow("複合仕訳がある場合は、検索条件により\n借方合計＝貸方合計にならない場合もあります。"), this);
  auto* note2 = new QLabel(
      SearchShow("単一仕訳は、この画面でも編集できます。\n複合仕訳（青色）の場合は、ダブルクリックして\n「仕訳入力」画面で編集してください。"),
      this);
  note1->setObjectName("Label36");
  note2->setObjectName("Label37");
  note2->setStyleSheet("color: blue;");
  notes->addWidget(note1);
  notes->addSpacing(24);
  notes->addWidget(note2);
  notes->addStretch(1);
  layout->addLayout(notes);
  layout->addWidget(BuildConditions());

  grid_ = new QTableWidget(0, kSearchColumnCount, this);
  grid_->setObjectName("LibXGrid1");
  QStringList titles;
  for (const TSearchColumnSpec& c : kSearchColumns) titles << SearchShow(c.title);
  grid_->setHorizontalHeaderLabels(titles);
  for (int c = 0; c < kSearchColumnCount; ++c) grid_->setColumnWidth(c, kSearchColumns[c].width);
  grid_->verticalHeader()->setDefaultSectionSize(22);
  grid_->verticalHeader()->setVisible(false);
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(grid_, 1);
  TGridEditingRules rules;
  // An answer of false refuses the text, and the editor then stays open with it so that the user
  // can mend it.
  rules.Store = [this](int row, int column, const QString& text) { return TakeCell(row, column, text); };
  // Enter goes down a row, which posts the row left; the last row is
  // posted where it stands.
  rules.Enter = [this](int row, int column) {
    if (row + 1 < model_.Count()) return TGridCell{row + 1, column};
    PostCurrentRow();
    return TGridCell{row, column};
  };
  editing_ = new TGridEditing(grid_, std::move(rules));
  // A double-click hands the voucher over (the editing passes it on when a
  // first click opened an editor); a cell is edited by a click or by typing.
  grid_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  // posted_row_ still names the row being left when PostCurrentRow runs, and only then moves on to
  // the new one. Going from row 0 to row 3 posts row 0 and then remembers 3; with the two lines
  // swapped, row 3 would be posted and the edits of row 0 would wait. A move within one row posts
  // nothing.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (painting_ || row == previous) return;
    PostCurrentRow();
    posted_row_ = row;
  });
  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { model_.CellClick(row); });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { DoubleClicked(row); });

  auto* footer = new QHBoxLayout();
  footer->addStretch(1);
  // Builds one captioned, read-only box of the footer. Capturing by reference is fine because the
  // lambda is used only within this constructor.
  auto total = [&](const char* caption, const char* name, int width) {
    footer->addWidget(new QLabel(SearchShow(caption), this));
    QLineEdit* edit = SearchEdit(this, name, width);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    footer->addWidget(edit);
    return edit;
  };
  count_ = total("件数", "Edit7", 70);
  debit_total_ = total("借方合計", "Edit1", 150);
  credit_total_ = total("貸方合計", "Edit2", 150);
  layout->addLayout(footer);
}

TVoucherSearchTab::~TVoucherSearchTab() = default;

// The constructor calls this before grid_ and editing_ are created, so the code here may connect
// handlers that use them but must not set one off.
QWidget* TVoucherSearchTab::BuildConditions() {
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel6");
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(0, 0, 0, 0);

  auto* first = new QHBoxLayout();
  scope_box_ = SearchRadios(panel, "RadioGroup3", "部門選択", {"すべて", "部門別"}, scope_, true);
  // Starts on the second choice, by department, which matches the department box being visible
  // from the start.
  scope_->button(1)->setChecked(true);
  first->addWidget(scope_box_);
  departments_ = new QComboBox(panel);
  departments_->setObjectName("ComboBox2");
  departments_->setMinimumWidth(150);
  first->addWidget(departments_);
  class_box_ = SearchRadios(panel, "RadioGroup6", "伝票区分", {"すべての伝票", "決算整理伝票のみ[*1]", "未決済伝票のみ[*2]"},
                      voucher_class_, true);
  first->addWidget(class_box_);
  first->addWidget(SearchRadios(panel, "RadioGroup2", "並び順", {"伝票番号", "日付"}, order_, true));
  first->addStretch(1);
  rows->addLayout(first);

  auto* codes = new QGridLayout();
  codes->addWidget(new QLabel(SearchShow("科目"), panel), 0, 0);
  codes->addWidget(new QLabel(SearchShow("借方"), panel), 0, 1);
  lcode_ = SearchEdit(panel, "Lcode", 60);
  lname_ = SearchNameLabel(panel, "Label_L");
  codes->addWidget(lcode_, 0, 2);
  codes->addWidget(lname_, 0, 3);
  codes->addWidget(new QLabel(SearchShow("貸方"), panel), 0, 4);
  rcode_ = SearchEdit(panel, "Rcode", 60);
  rname_ = SearchNameLabel(panel, "Label_R");
  codes->addWidget(rcode_, 0, 5);
  codes->addWidget(rname_, 0, 6);
  codes->addWidget(new QLabel(SearchShow("補助科目"), panel), 1, 0);
  codes->addWidget(new QLabel(SearchShow("借方"), panel), 1, 1);
  lhcode_ = SearchEdit(panel, "LHcode", 60);
  lhname_ = SearchNameLabel(panel, "Label_LH");
  codes->addWidget(lhcode_, 1, 2);
  codes->addWidget(lhname_, 1, 3);
  codes->addWidget(new QLabel(SearchShow("貸方"), panel), 1, 4);
  rhcode_ = SearchEdit(panel, "RHcode", 60);
  rhname_ = SearchNameLabel(panel, "Label_RH");
  codes->addWidget(rhcode_, 1, 5);
  codes->addWidget(rhname_, 1, 6);
  codes->addWidget(new QLabel(SearchShow("摘要名"), panel), 0, 7);
  tekiyo_ = SearchEdit(panel, "tekiyo", 220);
  codes->addWidget(tekiyo_, 0, 8, 1, 4);
  codes->addWidget(new QLabel(SearchShow("期間範囲"), panel), 1, 7);
  from_ = new QDateEdit(panel);
  from_->setObjectName("DateEdit1");
  to_ = new QDateEdit(panel);
  to_->setObjectName("DateEdit2");
  for (QDateEdit* box : {from_, to_}) {
    box->setCalendarPopup(true);
    box->setDisplayFormat("yyyy/MM/dd");
  }
  codes->addWidget(from_, 1, 8);
  codes->addWidget(new QLabel(SearchShow("から"), panel), 1, 9);
  codes->addWidget(to_, 1, 10);
  codes->addWidget(new QLabel(SearchShow("まで"), panel), 1, 11);
  codes->addWidget(new QLabel(SearchShow("金額範囲"), panel), 2, 7);
  kin_a_ = SearchEdit(panel, "kinA", 100);
  kin_b_ = SearchEdit(panel, "kinB", 100);
  for (QLineEdit* e : {kin_a_, kin_b_}) e->setAlignment(Qt::AlignRight);
  codes->addWidget(kin_a_, 2, 8);
  codes->addWidget(new QLabel(SearchShow("から"), panel), 2, 9);
  codes->addWidget(kin_b_, 2, 10);
  codes->addWidget(new QLabel(SearchShow("まで"), panel), 2, 11);
  codes->setColumnStretch(12, 1);
  rows->addLayout(codes);

  auto* buttons = new QHBoxLayout();
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(SearchShow(caption), panel);
    b->setObjectName(name);
    // Without a focus policy, a click on a button leaves the focus in an open cell editor. The
    // handlers reach its text through PostCurrentRow.
    b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(b);
    return b;
  };
  search_ = button("Button15", "検索実行");
  write_back_ = button("Button10", "変更確定");
  QPushButton* excel = button("Button3", "エクセル");
  QPushButton* print = button("Button2", "印　刷");
  buttons->addStretch(1);
  rows->addLayout(buttons);

  connect(search_, &QPushButton::clicked, this, [this] { Search(); });
  // The row being edited is posted first so that it is part of what Button10Click works on. The
  // repaint then shows what the model holds afterwards.
  connect(write_back_, &QPushButton::clicked, this, [this] {
    PostCurrentRow();
    model_.Button10Click();
    ShowRows();
  });
  connect(excel, &QPushButton::clicked, this, [this] { Excel(); });
  connect(print, &QPushButton::clicked, this, [this] { Print(); });
  // idClicked comes from the user's clicks and not from setChecked, so ShowConditions can set the
  // buttons without running this. Choosing all departments only hides the box; the department in
  // the entry state stays for the way back.
  connect(scope_, &QButtonGroup::idClicked, this, [this](int id) {
    model_.Conditions().all_departments = id == 0;
    departments_->setVisible(id == 1);
    // The box's change runs after each change of the scope.
    if (id == 1) {
      model_.ComboBox2Change(departments_->currentIndex());
      // The entry state has the last word on the department, so the box is set from it in case the
      // model did not take the index.
      departments_->setCurrentIndex(entry_.State().VoucherDept);
    }
  });
  // activated is sent for a choice made by the user, so the setCurrentIndex in this handler
  // doesn't call it again.
  connect(departments_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    model_.ComboBox2Change(index);
    // A refused choice leaves the department as it was.
    departments_->setCurrentIndex(entry_.State().VoucherDept);
  });
  // The voucher class acts on the result at once. The order buttons have no such handler: their
  // choice is picked up by TakeConditions at the next search.
  connect(voucher_class_, &QButtonGroup::idClicked, this, [this](int id) {
    PostCurrentRow();
    model_.RadioGroup6Click(id);
    ShowRows();
  });
  // These boxes send their key presses through eventFilter, which handles Enter. The chain of
  // Enter ends at kin_b_, so that box needs no filter.
  for (QLineEdit* edit : {lcode_, rcode_, lhcode_, rhcode_, tekiyo_, kin_a_}) edit->installEventFilter(this);
  return panel;
}

// A list position is used directly as the department number, so the items must keep the order
// DepartmentItems gives them. Clearing the box loses its choice, which is why the index is set
// again from the entry state.
void TVoucherSearchTab::ShowDepartments() {
  painting_ = true;
  departments_->clear();
  for (const Cp932String& name : entry_.DepartmentItems()) departments_->addItem(SearchShow(name));
  departments_->setCurrentIndex(entry_.State().VoucherDept);
  painting_ = false;
}

// on_show_ makes each entry and each departure count once. Repeated calls for the same page do
// nothing, and a change between two other tabs doesn't run TabHide.
void TVoucherSearchTab::PageChanged(bool this_tab) {
  if (this_tab && !on_show_) {
    on_show_ = true;
    TabShow();
  } else if (!this_tab && on_show_) {
    on_show_ = false;
    TabHide();
  }
}

void TVoucherSearchTab::TabShow() {
  // The screen's close asks about the corrections pending here (HoldsUnsaved,
  // WriteHeld) with its one question.
  model_.TabShow();
  // The model's TabShow has to come first, since the three calls here display what it leaves
  // behind. The department list is filled before ShowConditions decides whether it is visible.
  ShowRows();
  ShowDepartments();
  ShowConditions();
  // In password mode 1 neither the scope nor the department can be changed here, so a search keeps
  // to the department the screen already has.
  const bool passwords = program_.Settings().DeptPasswordMode == 1;
  scope_box_->setEnabled(!passwords);
  departments_->setEnabled(!passwords);
}

// Posting first lets the model's TabHide see a correction that is still in an open editor. It may
// drop the corrections, as when the user answers no, so the rows are painted again to show the
// values that remain.
void TVoucherSearchTab::TabHide() {
  PostCurrentRow();
  model_.TabHide();
  ShowRows();
}

bool TVoucherSearchTab::WriteHeld() {
  PostCurrentRow();
  const bool written = model_.WritePending();
  ShowRows();
  // True needs both a successful write and nothing left pending or edited. The closing screen can
  // therefore take false to mean that some correction is still held here.
  return written && !HoldsUnsaved();
}

// Puts back the scope, class, order and dates from the model. The codes, the description and the
// amounts are not touched, so those boxes keep what was typed. The class and order must be ids
// that have a button, because button() gives null for others.
void TVoucherSearchTab::ShowConditions() {
  const TSearchConditions& c = model_.Conditions();
  scope_->button(c.all_departments ? 0 : 1)->setChecked(true);
  departments_->setVisible(!c.all_departments);
  voucher_class_->button(c.voucher_class)->setChecked(true);
  order_->button(c.order)->setChecked(true);
  from_->setDate(SearchToQDate(c.from));
  to_->setDate(SearchToQDate(c.to));
}

// Copies the boxes as they stand, with no check of the codes or amounts here. Every condition is
// overwritten, so an emptied box also empties its condition.
void TVoucherSearchTab::TakeConditions() {
  TSearchConditions& c = model_.Conditions();
  c.all_departments = scope_->checkedId() == 0;
  c.voucher_class = voucher_class_->checkedId();
  c.order = order_->checkedId();
  c.Lcode = SearchTyped(lcode_->text());
  c.Rcode = SearchTyped(rcode_->text());
  c.LHcode = SearchTyped(lhcode_->text());
  c.RHcode = SearchTyped(rhcode_->text());
  c.tekiyo = SearchTyped(tekiyo_->text());
  c.from = SearchFromQDate(from_->date());
  c.to = SearchFromQDate(to_->date());
  c.kinA = SearchTyped(kin_a_->text());
  c.kinB = SearchTyped(kin_b_->text());
}

// The current row is posted before the model replaces the rows; afterwards its number would point
// into the new result.
void TVoucherSearchTab::Search() {
  PostCurrentRow();
  TakeConditions();
  search_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  model_.Button15Click();
  QApplication::restoreOverrideCursor();
  search_->setEnabled(true);
  ShowRows();
  // The grid stands on the last row.
  if (model_.Count() > 0) {
    // painting_ keeps the cursor handler still during this move. Otherwise it would post the row
    // number remembered from the previous result against the new rows. posted_row_ is therefore
    // set by hand: with 4 rows the cursor and posted_row_ both end on 3.
    painting_ = true;
    grid_->setCurrentCell(model_.Count() - 1, 0);
    painting_ = false;
    posted_row_ = model_.Count() - 1;
  }
}

// The copy is read from the table wdenpyo and not from the grid, so the row is posted and
// Button3Click has run before the query opens.
void TVoucherSearchTab::Excel() {
  PostCurrentRow();
  model_.Button3Click();
  ShowRows();
  kura::TKuraQuery rows;
  rows.SetSessionName("BBB");
  rows.SetDatabaseName("WWW");
  // The order comes from the model's conditions as last taken, so order buttons changed since the
  // last search don't affect the copy. Order 1 sorts by date and then voucher and line; the other
  // sorts by voucher and line.
  rows.SetSQL(model_.Conditions().order == 1 ? "Select * From wdenpyo Order By hizuke, SNo, Sub_No"
                                              : "Select * From wdenpyo Order By SNo, Sub_No");
  platform::TDataSource source;
  source.SetDataSet(&rows);
  std::vector<TGridColumn> columns;
  for (const TSearchColumnSpec& c : kSearchColumns)
    columns.push_back({c.field, Cp932String::FromUtf8(c.title), c.width});
  try {
    rows.Open();
    sheet_.Rows().SetDataSource(&source);
    sheet_.Rows().SetColumns(columns);
    sheet_.CopyExcel();
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
  }
  // sheet_ outlives this call while rows and source are locals, so the link is cut before they are
  // destroyed. The line stands after the catch so that it also runs when the query or the copy
  // failed.
  sheet_.Rows().SetDataSource(nullptr);
}

// The row is posted before SyncResultTable, and that runs before the preview. A failure in either
// step ends in a message.
void TVoucherSearchTab::Print() {
  PostCurrentRow();
  try {
    model_.SyncResultTable();
    PreviewVoucherSearch(model_, program_, this);
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
  }
}

// Hands the row in posted_row_ to the model. Commit comes first because it can run TakeCell, which
// puts the last text into the row that PostRow then works on.
void TVoucherSearchTab::PostCurrentRow() {
  // An open editor gives its text first.
  editing_->Commit();
  // posted_row_ is -1 until the cursor has been in a row, and it can lie past the end when a new
  // result is shorter: 3 left over from four rows is skipped when only two remain.
  if (posted_row_ < 0 || posted_row_ >= model_.Count()) return;
  const int row = posted_row_;
  model_.PostRow(row);
  ShowRow(row);
  ShowTotals();
  write_back_->setEnabled(model_.Pending() || model_.Edited());
}

// A column that can't be edited answers true, as there is nothing to store and no text to refuse.
// For the others, a text that GridCellText gives no value for or that SetCell refuses answers
// false and leaves the display alone. Typing "1O0" into the amount, for instance, is refused and
// the stored 1000 stays.
bool TVoucherSearchTab::TakeCell(int row, int column, const QString& text) {
  TSearchColumn which;
  if (!EditableColumn(column, which)) return true;
  const std::optional<Cp932String> typed = GridCellText(text);
  if (!typed || !model_.SetCell(row, which, *typed)) return false;
  // The row is painted from the model again, so the cell shows the value in the model's form and
  // not as typed.
  ShowRow(row);
  // 変更確定 posts the row being edited first.
  write_back_->setEnabled(true);
  return true;
}

// The row is posted before the voucher is handed over, so the model has the correction by then.
// The rows are painted again because the handover may change them.
void TVoucherSearchTab::DoubleClicked(int row) {
  PostCurrentRow();
  model_.CellDoubleClick(row);
  ShowRows();
}

void TVoucherSearchTab::ShowRows() {
  // Shortening the grid can move the current cell, and the flag keeps that from posting a row. It
  // is a plain flag, not a counter, and ShowRow clears it at its end, so it can't be held across
  // the loop below.
  painting_ = true;
  grid_->setRowCount(model_.Count());
  painting_ = false;
  for (int r = 0; r < model_.Count(); ++r) ShowRow(r);
  ShowTotals();
  write_back_->setEnabled(model_.Pending() || model_.Edited());
}

void TVoucherSearchTab::ShowRow(int row) {
  if (row < 0 || row >= model_.Count()) return;
  painting_ = true;
  const TSearchRow& r = model_.Rows()[row];
  const VoucherLine& l = r.line;
  // The texts stand in the order of kSearchColumns and are matched to the cells by position alone.
  // The compiler rejects too many entries, but one too few would just leave the last cell empty.
  const QString texts[kSearchColumnCount] = {
      QString::number(l.SNo),
      QString::number(l.Sub_No),
      SearchShow(Cp932String(platform::FormatDateTime("yyyy/mm/dd", l.hizuke))),
      SearchWhole(l.FlgU),
      SearchWhole(l.FlgV),
      SearchAmount(l.Lkingaku),
      SearchAmount(l.Rkingaku),
      SearchWhole(l.LflgS),
      SearchShow(l.Lcode),
      SearchShow(r.Lkamokumei),
      SearchShow(l.LHcode),
      SearchShow(r.LHkamokumei),
      SearchWhole(l.RflgS),
      SearchShow(l.Rcode),
      SearchShow(r.Rkamokumei),
      SearchShow(l.RHcode),
      SearchShow(r.RHkamokumei),
      SearchShow(l.tekiyou1),
      SearchShow(l.tekiyou2),
  };
  const bool compound = model_.CompoundRow(row);
  for (int c = 0; c < kSearchColumnCount; ++c) {
    // A cell's item is made at the first paint and reused afterwards. setItem gives it to the
    // table, which deletes it.
    QTableWidgetItem* item = grid_->item(row, c);
    if (item == nullptr) {
      item = new QTableWidgetItem();
      grid_->setItem(row, c, item);
    }
    item->setText(texts[c]);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A cell can be edited only if the model is loaded, the row isn't part of a compound voucher
    // and the column isn't read-only. The flags are built anew at each paint, so a row number
    // reused by another result doesn't inherit them.
    if (model_.Loaded() && !compound && !kSearchColumns[c].read_only) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    item->setForeground(compound ? QBrush(Qt::blue) : QBrush(Qt::black));
    // Columns that show a name carry 0, while faults are named by fields from 1, so a name isn't
    // coloured. An empty brush takes the colour away once the fault has gone.
    const bool fault = r.faults.count(kSearchColumns[c].journal_field) > 0;
    item->setBackground(fault ? QBrush(FaultColour()) : QBrush());
    if (c == 5 || c == 6) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  painting_ = false;
}

// The figures come from the model and are not added up from the cells, so ShowTotals must run
// after a change to the rows.
void TVoucherSearchTab::ShowTotals() {
  count_->setText(QString::number(model_.Count()));
  debit_total_->setText(QString::fromStdString(SearchTotalText(model_.DebitTotal())));
  credit_total_->setText(QString::fromStdString(SearchTotalText(model_.CreditTotal())));
}

// Looks up the code in one condition box and writes the code and name found back. The focus goes
// from the debit box to the credit box of the same line and from there to the description, but
// only if the lookup says to move on.
void TVoucherSearchTab::CodeEnter(QLineEdit* edit) {
  TConditionCode result;
  QLabel* label = nullptr;
  QWidget* next = nullptr;
  if (edit == lcode_ || edit == rcode_) {
    result = AccountConditionEnter(program_, SearchTyped(edit->text()), this);
    label = edit == lcode_ ? lname_ : rname_;
    next = edit == lcode_ ? static_cast<QWidget*>(rcode_) : tekiyo_;
  } else {
    // A sub-account is looked up under the account on its own side, so the debit sub-account uses
    // the code typed in lcode_.
    const QLineEdit* account = edit == lhcode_ ? lcode_ : rcode_;
    result = SubAccountConditionEnter(program_, SearchTyped(account->text()), SearchTyped(edit->text()), this);
    label = edit == lhcode_ ? lhname_ : rhname_;
    next = edit == lhcode_ ? static_cast<QWidget*>(rhcode_) : tekiyo_;
  }
  edit->setText(SearchShow(result.code));
  label->setText(SearchShow(result.label));
  if (result.move_on) next->setFocus();
}

// Handles Enter in the condition boxes; other events and keys go to QWidget. Returning true stops
// the key there, so the box itself doesn't get the Enter that moved the focus.
bool TVoucherSearchTab::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (!enter) return QWidget::eventFilter(watched, event);
  // A lookup may throw, and an exception must not travel out through Qt's event delivery. It
  // becomes a message, and the key still counts as handled.
  try {
    if (watched == lcode_ || watched == rcode_ || watched == lhcode_ || watched == rhcode_) {
      CodeEnter(static_cast<QLineEdit*>(watched));
      return true;
    }
  } catch (const std::exception& error) {
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    return true;
  }
  if (watched == tekiyo_) {
    kin_a_->setFocus();
    return true;
  }
  if (watched == kin_a_) {
    kin_b_->setFocus();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace app
