/*
 * Carries what the user does in the widgets to model_ and redraws the widgets from it. Input
 * arrives through button and combo signals, the period pickers, the grid's editing rules and an
 * event filter; the new state comes back through OnChanged or a direct call to Repaint. While
 * Repaint runs, repainting_ is set, so that signals raised by filling the widgets are not taken
 * for input. The first showEvent calls FormShow before the first drawing, and a close goes ahead
 * only once the model has agreed to it.
 */
#include "app/journal/cash_book/cash_book_view.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/controls/grid_editing_view.h"
#include "app/controls/typed_date_picker_view.h"
#include "app/core/text_helpers.h"
#include "app/journal/cash_book/cash_book_print.h"
#include "app/program/program.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_unsaved_guard.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace cash_book_view_parts {

using platform::FromQString;
using platform::ToQString;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The refusal of a date typed in a form the screen does not read (a cell or
// a period box).
constexpr char kDateForm[] = "日付は「2024/05/01」の形で入力してください。";

// Zero stands for "no date" in the model; it becomes an invalid QDate, which GridDateText shows as
// an empty cell.
QDate ToQDate(platform::TDateTime value) {
  int year = 0, month = 0, day = 0;
  if (value == 0 || !platform::TryDecodeDate(value, year, month, day)) return {};
  return QDate(year, month, day);
}

// The way back from ToQDate: an invalid QDate gives 0, the same "no date" that DateOf returns for
// an empty text.
platform::TDateTime FromQDate(const QDate& date) {
  platform::TDateTime value = 0;
  if (date.isValid()) platform::TryEncodeDate(date.year(), date.month(), date.day(), value);
  return value;
}

// Writes the first form DateOf reads, so that a cell committed unchanged gives back the same date.
QString GridDateText(platform::TDateTime value) {
  const QDate date = ToQDate(value);
  return date.isValid() ? date.toString("yyyy/MM/dd") : QString();
}

// A missing amount and a zero both show as an empty cell; the grid does not tell them apart.
QString AmountText(const std::optional<Yen>& amount) {
  return amount && *amount != 0 ? QString::fromStdString(CashAmountText(*amount)).trimmed() : QString();
}

// A typed date: "2024/05/01" or "2024/5/1"; empty clears it.
std::optional<platform::TDateTime> DateOf(const QString& text) {
  // Trimming comes first, so that blanks alone also clear the date. The result has three cases: 0
  // for cleared, a value for a date, nullopt for a text to be refused.
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return platform::TDateTime(0);
  // "2024/5/1" fails the two-digit form and is read by the second. "2023/02/29" fits the pattern
  // but is no calendar day, so both attempts fail and nullopt follows.
  for (const char* format : {"yyyy/MM/dd", "yyyy/M/d"}) {
    const QDate date = QDate::fromString(trimmed, format);
    if (date.isValid()) return FromQDate(date);
  }
  return std::nullopt;
}

// The order is that of the kCol column numbers, of kWidths and of the cells array in Repaint; a
// column moved in one must move in all of them.
const char* const kTitles[] = {"伝票番号", "枝番", "日付", "相手科目", "科目名", "補助", "補助科目",
                               "収入金額", "支出金額", "摘要名１", "摘要名２"};
// Eight names for the columns after the visible ones. The 8 in the constructor's column count and
// in Repaint's last inner loop must match, as must the order of the hidden array there.
const char* const kHidden[] = {"LflgS", "RflgS", "FlgT", "FlgU", "FlgV", "FlgW", "ACode", "AHCode"};
// Pixels for each visible column; the constructor reads kCashColumnCount entries, so the array
// must not be shorter.
constexpr int kWidths[] = {70, 40, 90, 70, 180, 50, 140, 110, 110, 220, 220};

}  // namespace cash_book_view_parts

using namespace cash_book_view_parts;

// Creates and connects the widgets without filling them. Repaint uses nearly all of them, so
// nothing here may call it before they exist.
Tinput4::Tinput4(TProgram& program, QWidget* owner) : QDialog(owner), program_(program), model_(program, this) {
  setObjectName("input4");
  // Escape is no command of this screen: typed rows wait for 閉じる or データ書込.
  platform::GuardUnsavedData(*this, [this] { return model_.HoldsUnsavedRows(); });
  auto* layout = new QVBoxLayout(this);
  auto* header = new QGridLayout;
  layout->addLayout(header);
  header->addWidget(new QLabel(U("会計部門")), 0, 0);
  dept_ = new QComboBox;
  dept_->setObjectName("ComboBox1");
  dept_->setMaxVisibleItems(21);
  header->addWidget(dept_, 0, 1);
  header->addWidget(new QLabel(U("現預金科目")), 0, 2);
  cash_code_ = new QLineEdit;
  cash_code_->setObjectName("DBEdit1");
  cash_code_->setReadOnly(true);
  cash_code_->setMaximumWidth(60);
  header->addWidget(cash_code_, 0, 3);
  cash_ = new QComboBox;
  cash_->setObjectName("DBLookupComboBox1");
  cash_->setMaxVisibleItems(20);
  header->addWidget(cash_, 0, 4);
  header->addWidget(new QLabel(U("補助科目")), 0, 5);
  sub_code_ = new QLineEdit;
  sub_code_->setObjectName("DBEdit2");
  sub_code_->setReadOnly(true);
  sub_code_->setMaximumWidth(50);
  header->addWidget(sub_code_, 0, 6);
  sub_ = new QComboBox;
  sub_->setObjectName("DBLookupComboBox2");
  sub_->setMaxVisibleItems(20);
  header->addWidget(sub_, 0, 7);
  header->addWidget(new QLabel(U("期　間")), 1, 0);
  // The period's date pickers: a date typed over the selected one, stepped
  // with the keys or picked in the calendar is read as the picker is left.
  from_ = new TTypedDatePicker;
  from_->setObjectName("DateTimePicker1");
  to_ = new TTypedDatePicker;
  to_->setObjectName("DateTimePicker2");
  // Both pickers share one handler; box is captured by value, so that ReadPeriodBox can tell which
  // end of the period was left.
  for (TTypedDatePicker* box : {from_, to_}) box->OnDateEntered = [this, box] { ReadPeriodBox(box); };
  header->addWidget(from_, 1, 1);
  header->addWidget(new QLabel(U("～")), 1, 2);
  header->addWidget(to_, 1, 3);
  auto* buttons = new QHBoxLayout;
  header->addLayout(buttons, 2, 0, 1, 8);
  auto button = [this, buttons](const char* name, const char* caption, auto action) {
    auto* b = new QPushButton(U(caption));
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field could
    // then click one. Here Enter belongs to the grid and the pickers.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, action);
    return b;
  };
  // The click leaves the focus on the button; handing it back to the grid lets the user type into
  // the row straight away.
  button("Button3", "新規伝票", [this] { model_.Button3Click(); grid_->setFocus(); });
  button("Button5", "枝番追加", [this] { model_.Button5Click(); grid_->setFocus(); });
  button("Button6", "データ書込", [this] { model_.Button6Click(); Repaint(); })
      ->setToolTip(U("終了時点で一括書込みが実行されますので、\n必ずしも実行する必要はありませんが、\n"
                     "多数の仕訳を入力する場合は、時々実行すると安心できます。"));
  button("Button4", "削　除", [this] { model_.Button4Click(); });
  button("Button1", "振替仕訳画面へ", [this] { model_.Button1Click(); });
  button("Button7", "印　　刷", [this] { Print(); });
  button("Button8", "エクセル出力", [this] { ExcelOutput(); });
  button("Button2", "閉じる", [this] { close(); });
  auto* manual = new QLabel(U("現預金入力の操作の説明はここをダブルクリック"));
  manual->setObjectName("Label4");
  // QLabel has no double-click signal, so eventFilter catches the event and compares the sender
  // with manual_.
  manual->installEventFilter(this);
  manual_ = manual;
  buttons->addWidget(manual);

  grid_ = new QTableWidget(0, kCashColumnCount + 8);
  grid_->setObjectName("DBGrid1");
  QStringList titles;
  for (const char* title : kTitles) titles << U(title);
  for (const char* name : kHidden) titles << U(name);
  grid_->setHorizontalHeaderLabels(titles);
  grid_->verticalHeader()->hide();
  for (int c = 0; c < kCashColumnCount; ++c) grid_->setColumnWidth(c, kWidths[c]);
  // The hidden columns follow the visible ones, so column numbers below kCashColumnCount can be
  // used for both the grid and the kCol constants.
  for (int c = kCashColumnCount; c < grid_->columnCount(); ++c) grid_->setColumnHidden(c, true);
  grid_->installEventFilter(this);
  layout->addWidget(grid_, 1);

  auto* bottom = new QHBoxLayout;
  layout->addLayout(bottom);
  bottom->addWidget(new QLabel(U("件数")));
  count_ = new QLineEdit;
  count_->setReadOnly(true);
  count_->setMaximumWidth(80);
  bottom->addWidget(count_);
  auto* recalc = new QPushButton(U("再  計  算"));
  recalc->setObjectName("Button9");
  recalc->setAutoDefault(false);
  connect(recalc, &QPushButton::clicked, this, [this] { model_.Button9Click(); });
  bottom->addWidget(recalc);
  // Same order as the amounts array in Repaint: carried, receipts, payments, balance.
  const char* const captions[] = {"繰越金", "収入", "支出", "残高"};
  for (int i = 0; i < 4; ++i) {
    bottom->addWidget(new QLabel(U(captions[i])));
    totals_[i] = new QLabel(U("¥"));
    totals_[i]->setMinimumWidth(120);
    totals_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totals_[i]->setStyleSheet("font-weight: bold; border: 1px solid gray;");
    bottom->addWidget(totals_[i]);
  }
  bottom->addStretch();

  // The signal activated comes only from a choice by the user. Repaint clears and refills the
  // combos, and with currentIndexChanged that would reach the model as a new choice.
  connect(dept_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    model_.ComboBox1Change(index);
    Repaint();
  });
  connect(cash_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    // The item's data holds the account code, the text only its name. The focus moves on only when
    // the model returns true; the repaint runs either way and shows the account the model now
    // holds.
    if (model_.DBLookupComboBox1Change(FromQString(cash_->itemData(index).toString()))) grid_->setFocus();
    Repaint();
  });
  connect(sub_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (model_.DBLookupComboBox2Change(FromQString(sub_->itemData(index).toString()))) grid_->setFocus();
    Repaint();
  });
  TGridEditingRules rules;
  // A false from TakeCell tells the editing that the text was refused; it then stays in the editor
  // to be mended.
  rules.Store = [this](int row, int column, const QString& text) { return TakeCell(row, column, text); };
  rules.Enter = [this](int row, int column) {
    // GridEnter takes only a column, so the row must be made current first. Current is read after
    // it, in case the row has changed. From the counter account, 50100 leads to the payment amount
    // and 40100 to the receipt amount.
    model_.SetCurrent(row);
    const int next = model_.GridEnter(column);
    return TGridCell{model_.Current(), next};
  };
  editing_ = new TGridEditing(grid_, std::move(rules));
  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
    model_.SetCurrent(row);
    // The model may send a click on one column to another; the cell is moved only when they
    // differ.
    const int to = CashBookModel::ClickedColumn(column);
    if (to != column) grid_->setCurrentCell(row, to);
  });
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    // Repaint's own setRowCount and setCurrentCell raise this signal too, and without the test
    // they would overwrite the model's current row. The row is -1 when no cell is current.
    if (!repainting_ && row >= 0) model_.SetCurrent(row);
  });
  // Set last, when every widget Repaint touches has been created.
  model_.OnChanged = [this] { Repaint(); };
}

Tinput4::~Tinput4() {
  // model_ outlives this body, and the callback captures this; cleared, it cannot start a Repaint
  // during the teardown.
  model_.OnChanged = nullptr;
  // A period box that loses the focus while the screen goes reports no
  // change to the half-destroyed screen.
  for (TTypedDatePicker* box : {from_, to_}) box->OnDateEntered = nullptr;
}

void Tinput4::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event again when a hidden window returns; FormShow must not run a second time
  // over rows already being edited.
  if (shown_) return;
  shown_ = true;
  model_.FormShow();
  setWindowTitle(ToQString(model_.Caption()));
  Repaint();
}

void Tinput4::closeEvent(QCloseEvent* event) {
  // The title bar closes as 閉じる does: the rows are written first, and a
  // row that stops the writing keeps the screen open.
  if (!closing_ && !model_.Button2Click()) {
    // Ignoring the event keeps the dialog open, and the repaint shows the rows as the failed
    // attempt left them.
    event->ignore();
    Repaint();
    return;
  }
  // A further close event skips Button2Click, so the rows are not written twice.
  closing_ = true;
  QDialog::closeEvent(event);
}

bool Tinput4::TakeCell(int row, int column, const QString& text) {
  // Text arriving during a redraw, or for a row the model no longer has, is dropped; true lets the
  // editor close.
  if (repainting_ || row < 0 || row >= model_.RowCount()) return true;
  TCashRow& r = model_.EditRow(row);
  switch (column) {
    case kColDate: {
      const std::optional<platform::TDateTime> date = DateOf(text);
      if (!date) {
        platform::ShowMessage(Cp932String::FromUtf8(kDateForm));
        return false;
      }
      // An empty text arrives as 0 and clears the row's date.
      r.hizuke = *date;
      break;
    }
    // Codes lose their outer blanks, since they are matched against account codes; the two
    // description texts below are kept as typed.
    case kColBCode: r.BCode = FromQString(text.trimmed()); break;
    case kColBHcode: r.BHcode = FromQString(text.trimmed()); break;
    case kColIkingaku:
    case kColOkingaku: {
      // "7,500" is stored as 7500 and "-300" keeps its sign, while "3OO" with letters is refused.
      // The return comes before the assignment, so the old amount stays.
      const std::optional<TGridAmount> amount = ReadTypedAmount(text.toStdString());
      if (!amount) return false;
      (column == kColIkingaku ? r.Ikingaku : r.Okingaku) = amount->value;
      break;
    }
    case kColTekiyou1: r.tekiyou1 = FromQString(text); break;
    case kColTekiyou2: r.tekiyou2 = FromQString(text); break;
    default: return true;
  }
  // Posted only after the field is set; refused texts and columns without a case return earlier
  // and post nothing.
  model_.PostRow(row);
  return true;
}

void Tinput4::ReadPeriodBox(TTypedDatePicker* box) {
  // The message box and the redraw can take the focus from the picker and report it again;
  // reading_period_ stops that second call.
  if (repainting_ || reading_period_) return;
  const std::optional<QDate> typed = box->ReadDate();
  const platform::TDateTime shown = box == from_ ? model_.From() : model_.To();
  // Merely passing through a picker ends here, without a change of period.
  if (typed && FromQDate(*typed) == shown) return;
  reading_period_ = true;
  if (!typed) {
    // Never another date than the one typed: the period stays.
    platform::ShowMessage(Cp932String::FromUtf8(kDateForm));
  } else if (box == from_) {
    // The other end comes from the model, not from its picker, so only the end just left can
    // change.
    model_.ChangePeriod(FromQDate(*typed), model_.To());
  } else {
    model_.ChangePeriod(model_.From(), FromQDate(*typed));
  }
  reading_period_ = false;
  // A refused date, or a period the rows did not let go, shows the period
  // as it stands.
  Repaint();
}

bool Tinput4::eventFilter(QObject* watched, QEvent* event) {
  if (watched == manual_ && event->type() == QEvent::MouseButtonDblClick) {
    model_.Label4DblClick();
    return true;
  }
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int row = grid_->currentRow(), column = grid_->currentColumn();
    if (key->key() == Qt::Key_Left) {
      // LeftColumn picks the target, and returning true keeps the table's own Left handling from
      // moving the cell again.
      grid_->setCurrentCell(row, CashBookModel::LeftColumn(column));
      return true;
    }
    // Down on the last row opens a new one. In an empty grid both sides are -1, so Down starts the
    // first row as well.
    if (key->key() == Qt::Key_Down && row == model_.RowCount() - 1) {
      model_.AppendBlankRow();
      grid_->setCurrentCell(model_.Current(), kColSNo);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void Tinput4::Repaint() {
  // Filling the widgets can lead back here, through a signal or OnChanged; the inner call is
  // dropped.
  if (repainting_) return;
  repainting_ = true;
  const TCashBookState& state = model_.State();
  dept_->clear();
  for (const Cp932String& name : model_.Departments()) dept_->addItem(ToQString(RemoveSpaces(name)));
  dept_->setCurrentIndex(model_.DepartmentPosition());
  dept_->setEnabled(model_.DepartmentEnabled());
  cash_->clear();
  for (const TCashAccount& account : model_.CashAccounts()) {
    // The code travels as item data, because the combo's handler needs it and the name shown has
    // its blanks removed.
    cash_->addItem(ToQString(RemoveSpaces(account.name)), ToQString(account.code));
    if (account.code == state.CashCode) cash_->setCurrentIndex(cash_->count() - 1);
  }
  cash_code_->setText(ToQString(state.CashCode));
  sub_->clear();
  for (const auto& [code, name] : model_.SubAccounts()) {
    sub_->addItem(ToQString(name), ToQString(code));
    if (code == state.CashSubCode) sub_->setCurrentIndex(sub_->count() - 1);
  }
  sub_code_->setText(ToQString(state.CashSubCode));
  from_->setDate(ToQDate(model_.From()));
  to_->setDate(ToQDate(model_.To()));

  grid_->setRowCount(model_.RowCount());
  const QColor yellow(255, 255, 192);
  for (int i = 0; i < model_.RowCount(); ++i) {
    const TCashRow& r = model_.Row(i);
    // Must follow kTitles, receipts before payments. Voucher or branch number 0 shows as an empty
    // cell.
    const QString cells[] = {r.SNo ? QString::number(r.SNo) : QString(), r.Sub_No ? QString::number(r.Sub_No) : QString(),
                             GridDateText(r.hizuke), ToQString(r.BCode), ToQString(model_.Kamokumei(r)),
                             ToQString(r.BHcode), ToQString(model_.Hojomei(r)), AmountText(r.Ikingaku),
                             AmountText(r.Okingaku), ToQString(r.tekiyou1), ToQString(r.tekiyou2)};
    for (int c = 0; c < kCashColumnCount; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c <= kColSubNo || c == kColBCode || c == kColBHcode) item->setTextAlignment(Qt::AlignCenter);
      if (c == kColIkingaku || c == kColOkingaku) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
      }
      // The numbers and the two names are not typed: the names are looked up from the codes beside
      // them at each redraw.
      if (c <= kColSubNo || c == kColKamokumei || c == kColHojomei) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      if (c == kColKamokumei || c == kColHojomei) item->setBackground(yellow);
      // The table owns the item and deletes the one it replaces, so repeated redraws do not pile
      // up items.
      grid_->setItem(i, c, item);
    }
    const QString hidden[] = {QString(), QString(), QString::number(r.FlgT), QString(), QString(), QString(),
                              ToQString(r.ACode), ToQString(r.AHCode)};
    for (int c = 0; c < 8; ++c) grid_->setItem(i, kCashColumnCount + c, new QTableWidgetItem(hidden[c]));
  }
  // The model decides where the cursor stands; with no current row the grid's selection is left
  // alone.
  if (model_.Current() >= 0) grid_->setCurrentCell(model_.Current(), model_.FocusColumn());
  count_->setText(QString::number(model_.Count()));
  Yen TCashTotals::*const amounts[] = {&TCashTotals::Carried, &TCashTotals::Receipts, &TCashTotals::Payments,
                                       &TCashTotals::Balance};
  for (int i = 0; i < 4; ++i) totals_[i]->setText(QString::fromStdString(model_.TotalText(amounts[i])));
  // Every path must reach this line: with the flag left set, later redraws, cell texts and period
  // changes would all be ignored.
  repainting_ = false;
}

void Tinput4::Print() {
  // The rows are written before the preview opens; if the writing stops, there is no preview and
  // the grid is redrawn.
  if (!model_.WriteRows()) {
    Repaint();
    return;
  }
  PreviewCashBook(model_, dept_->currentText(), cash_->currentText(), sub_->currentText(), this);
}

void Tinput4::ExcelOutput() { model_.Button8Click(); }

}  // namespace app
