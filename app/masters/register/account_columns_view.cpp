/*
 * Two dialogs edit the numbered department columns of the chart in a grid: allocation ratios in
 * one, display marks in the other. A typed value passes from TGridEditing through the Store rule
 * into the grid's model, while buttons and cursor moves call the screen's model through Run, which
 * reports exceptions and repaints. The model answers changes through OnChanged, which also leads
 * to Repaint. On show FormActivate has to come before the columns are built, because their titles
 * come from the model. Closing commits the open edit, detaches the grid and then runs FormClose.
 */
#include "app/masters/register/account_columns_view.h"

#include <algorithm>
#include <memory>

#include <QButtonGroup>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/controls/grid_editing_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "platform/data/abort.h"
#include "platform/data/numeric_field.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_event_action.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// The first department column of both grids: code, 科目名, then A00 or B00.
constexpr int kFirstDeptColumn = 2;

// With auto-default off, Enter pressed elsewhere in the dialog does not trigger one of these
// buttons.
QPushButton* ColumnsButton(QWidget* parent, const char* name, const char* utf8) {
  auto* button = new QPushButton(platform::CaptionText(utf8), parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

// The event has to be a key event, as the cast is unchecked. Return and the keypad's Enter are
// separate keys in Qt.
bool IsEnterKey(QEvent* event) {
  const int key = static_cast<QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The CSV files are chosen in the data folder; the program's own folder
// never changes.
TCsvFileChooser CsvChooser(QWidget* owner, TProgram& program) {
  // Holds the owner and the program by pointer and reference, so the chooser must not outlive
  // either. Here it is stored in a model that belongs to the owner dialog.
  return [owner, &program](bool save, const Cp932String& default_name) -> std::optional<Cp932String> {
    // The folder and the file name are joined as they stand, so DataPath has to end with its own
    // separator.
    const QString start = platform::ToQString(Cp932String(program.Folders().DataPath)) + platform::ToQString(default_name);
    const QString filter = "CSV (*.CSV *.csv)";
    const QString chosen = save ? QFileDialog::getSaveFileName(owner, QString(), start, filter)
                                : QFileDialog::getOpenFileName(owner, QString(), start, filter);
    // Qt answers a cancelled file dialog with an empty string.
    if (chosen.isEmpty()) return std::nullopt;
    return platform::FromQString(chosen);
  };
}

// Rows that are not posting rows in blue (the level sits in the grid's last,
// hidden column); locked department columns grey.
class TColumnsDelegate : public QStyledItemDelegate {
 public:
  // An empty grey function means that no column is greyed.
  TColumnsDelegate(QObject* parent, std::function<bool(int column)> grey, bool level_ten_posts)
      : QStyledItemDelegate(parent), grey_(std::move(grey)), level_ten_posts_(level_ten_posts) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Reads the level from the last column of the same row. Both dialogs append FlgA there with
    // width 0, so a column added after it would change what is read here.
    const QString level = index.sibling(index.row(), index.model()->columnCount() - 1).data().toString();
    // Level 0 keeps the normal text colour, and level 10 does so only where level_ten_posts_ is
    // set; other values, an empty one included, turn blue.
    if (level != "0" && !(level_ten_posts_ && level == "10"))
      option->palette.setColor(QPalette::Text, QColor(0, 0, 255));
    if (grey_ && grey_(index.column())) option->backgroundBrush = QColor(192, 192, 192);
  }

 private:
  std::function<bool(int)> grey_;
  bool level_ten_posts_;
};

// Numbers with the display format "#": zero shows blank.
void FormatNumbers(kura::TKuraTable& table, TLibXGrid& grid, char letter) {
  // Does nothing while the table is closed; Repaint calls it again later.
  if (!table.Active()) return;
  bool changed = false;
  for (int k = 0; k <= 20; ++k) {
    const std::string name = std::string(1, letter) + (k < 10 ? "0" : "") + std::to_string(k);
    // The cast gives null for a missing field as well as for one that is not numeric, and both are
    // passed over.
    auto* field = dynamic_cast<platform::TNumericField*>(table.FindField(name));
    if (field && field->DisplayFormat.bytes() != "#") {
      field->DisplayFormat = Cp932String("#");
      changed = true;
    }
  }
  // Reloads only when a format really changed. Repaint comes through here each time, and an
  // unconditional reload would read the rows anew on every repaint.
  if (changed) grid.Model().Rows().Reload();
}

// The departments' columns: at least `width` pixels, wider where the
// department's name needs more room in the header (`metrics`).
std::vector<TGridColumn> DeptColumns(char letter, int width, const std::function<Cp932String(int)>& title,
                                     const QFontMetrics& metrics) {
  std::vector<TGridColumn> columns = {{"code", Cp932String::FromUtf8("コード"), 56},
                                      {Cp932Name("科目名"), Cp932String::FromUtf8("科目名"), 200}};
  // The sum column is wider: it carries the whole corporation's name.
  for (int k = 0; k <= 20; ++k) {
    const Cp932String caption = title(k);
    // With a width of 40, a department column is at least 40 pixels and the sum column 64; a
    // caption 70 pixels wide raises either to 82.
    const int needed = metrics.horizontalAdvance(platform::ToQString(caption)) + 12;
    columns.push_back({std::string(1, letter) + (k < 10 ? "0" : "") + std::to_string(k), caption,
                       std::max(k == 0 ? width + 24 : width, needed)});
  }
  // Has to stay last: TColumnsDelegate takes the row's level from here. The width of 0 keeps it
  // out of sight.
  columns.push_back({"FlgA", Cp932String("FlgA"), 0});
  return columns;
}

}  // namespace

// ---- Tanbunsette ----

Tanbunsette::Tanbunsette(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("anbunsette");
  model_.Owner = this;
  model_.ChooseCsvFile = CsvChooser(this, program);
  resize(1024, 768);
  setWindowState(windowState() | Qt::WindowMaximized);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(platform::CaptionText("按分比（百分率）の設定"), this));
  top->addWidget(new QLabel(platform::CaptionText("部門名"), this));
  dept_ = new QLineEdit(this);
  dept_->setObjectName("Edit1");
  dept_->setReadOnly(true);
  dept_->setFixedWidth(160);
  top->addWidget(dept_);
  QPushButton* recalc = ColumnsButton(this, "Button1", "再計算");
  QPushButton* auto_set = ColumnsButton(this, "Button2", "按分比自動設定");
  QPushButton* csv_out = ColumnsButton(this, "Button3", "CSV出力");
  QPushButton* csv_in = ColumnsButton(this, "Button4", "CSV入力");
  QPushButton* close = ColumnsButton(this, "BitBtn1", "閉じる");
  for (QWidget* widget : std::initializer_list<QWidget*>{recalc, auto_set, csv_out, csv_in}) top->addWidget(widget);
  top->addStretch();
  top->addWidget(close);
  layout->addLayout(top);
  auto* note = new QLabel(platform::CaptionText(
                              "グレーの集計部門には入力できないようになっています。誤って按分処理が入っている場合はここを"
                              "ダブルクリックすると入力禁止が解除されます。"),
                          this);
  note->setObjectName("Label3");
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addWidget(new QLabel(platform::CaptionText("按分比（総勘定科目）"), this));
  grid_ = new TLibXGrid(this);
  grid_->setObjectName("DBGrid1");
  // The sum column is left out by the strict comparison and is not greyed; grid column 5 asks
  // about department 3.
  grid_->setItemDelegate(new TColumnsDelegate(
      grid_, [this](int column) { return column > kFirstDeptColumn && model_.ColumnLocked(column - kFirstDeptColumn); },
      true));
  grid_->installEventFilter(this);
  TGridEditingRules rules;
  rules.Editable = [this](int, int column) {
    const int k = column - kFirstDeptColumn;
    // k is below 1 for the code, the name and the sum in A00, so none of them can be typed into.
    // The row is asked last, after the cheaper column tests.
    if (k < 1 || model_.ColumnLocked(k)) return false;
    return RowWritable();
  };
  rules.Store = [this](int row, int column, const QString& text) { return StoreRatio(row, column, text); };
  rules.Enter = [this](int row, int column) { return EnterRatio(row, column); };
  editing_ = new TGridEditing(grid_, std::move(rules));
  layout->addWidget(grid_, 1);

  platform::OnDoubleClick(note, [this] { Run([&] { model_.Label3DblClick(); }); });
  connect(recalc, &QPushButton::clicked, this, [this] { Run([&] { model_.Button1Click(); }); });
  connect(auto_set, &QPushButton::clicked, this, [this] { Run([&] { model_.Button2Click(); }); });
  connect(csv_out, &QPushButton::clicked, this, [this] { Run([&] { model_.Button3Click(); }); });
  connect(csv_in, &QPushButton::clicked, this, [this] { Run([&] { model_.Button4Click(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Connected last, because Repaint touches dept_ and grid_, which have to exist by then.
  model_.OnChanged = [this] { Repaint(); };
}

// model_ is destroyed before the QDialog base deletes the child widgets. The grid therefore has to
// let go of the model's data source here, and the callback is cleared so that the model cannot
// call Repaint on a dialog being torn down.
Tanbunsette::~Tanbunsette() {
  model_.OnChanged = nullptr;
  grid_->SetDataSource(nullptr);
}

// Keeps exceptions from leaving a Qt slot or event handler. The repaint follows a failure too,
// since the work may have changed part of the state before it threw.
void Tanbunsette::Run(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    platform::HandleApplicationException();
  }
  Repaint();
}

void Tanbunsette::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Run([&] { model_.FormActivate(); });
  // Built only now because ColumnTitle needs the activated model.
  grid_->SetColumns(
      DeptColumns('A', 40, [this](int k) { return model_.ColumnTitle(k); }, grid_->horizontalHeader()->fontMetrics()));
  Repaint();
  // Connected after the columns and rows are in place, so the cursor changes made while filling
  // the grid do not reach ColumnEnter.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
          [this](const QModelIndex& current) {
            if (current.column() >= kFirstDeptColumn) Run([&] { model_.ColumnEnter(current.column() - kFirstDeptColumn); });
          });
}

void Tanbunsette::Repaint() {
  // Run and OnChanged both end here, and setting a data source can set off further changes; the
  // flag cuts off such nested calls.
  if (repainting_) return;
  repainting_ = true;
  setWindowTitle(platform::ToQString(model_.Caption()));
  dept_->setText(platform::ToQString(model_.DeptLabel()));
  // The rows follow the table by themselves; setting the same source again
  // would read them anew and put the cursor back on the first column.
  platform::TDataSource* source = model_.GridView().Active() ? &model_.GridSource() : nullptr;
  if (grid_->DataSource() != source) grid_->SetDataSource(source);
  FormatNumbers(model_.GridView(), *grid_, 'A');
  // Unlocking columns changes their grey without changing any data, so the grid is asked to redraw
  // itself.
  grid_->viewport()->update();
  repainting_ = false;
}

// An exception while asking is reported and counts as not writable, so no edit starts on a row
// whose state is unknown.
bool Tanbunsette::RowWritable() {
  try {
    return model_.RowWritable();
  } catch (...) {
    platform::HandleApplicationException();
    return false;
  }
}

// A valid entry without a value is written as an empty text. RatioStored runs only after the
// grid's model accepted the value, and a refusal before that returns false with the table
// untouched.
bool Tanbunsette::StoreRatio(int row, int column, const QString& text) {
  const TGridAmount ratio = ParseGridAmount(text.toStdString());
  if (!ratio.valid) {
    platform::ShowMessage(Cp932String::FromUtf8("按分比は数字で入力してください。"));
    return false;
  }
  const QString value = ratio.value ? QString::number(*ratio.value) : QString();
  const bool stored = grid_->model()->setData(grid_->model()->index(row, column), value, Qt::EditRole);
  if (stored) Run([&] { model_.RatioStored(); });
  Repaint();
  return stored;
}

// Tells the grid where Enter leads. The row is read from the grid after the model was called,
// because the model may have moved the cursor to another record; the row passed in serves only
// when there is no current cell.
TGridCell Tanbunsette::EnterRatio(int row, int column) {
  if (!RowWritable()) {
    Run([&] { model_.ReadOnlyRowKey(); });
    return {grid_->currentIndex().row(), column};
  }
  const int k = column - kFirstDeptColumn;
  // Starts as the present column, so the cursor stays in it if GridEnter throws.
  int next = k;
  // The code and name columns lie before the departments and give a negative k, which is passed as
  // 0. From grid column 5, k is 3; an answer of 4 leads to column 6.
  Run([&] { next = model_.GridEnter(k < 0 ? 0 : k); });
  // After the last department the model went on to the next row.
  const int at = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : row;
  return {at, next + kFirstDeptColumn};
}

// Only key presses that carry text are looked at, so the arrow keys go on to the grid.
bool Tanbunsette::eventFilter(QObject* watched, QEvent* event) {
  // A typed character on a row that takes no percentages is dropped and the
  // cursor goes one row down; Enter there goes through EnterRatio.
  if (watched == grid_ && event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty() &&
      !IsEnterKey(event)) {
    if (!RowWritable()) {
      Run([&] { model_.ReadOnlyRowKey(); });
      // Returning true swallows the key, so the grid does not start an edit with it.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Each step before closed_ is set can still keep the dialog open: a percentage that Commit
// refuses, or a no from FormCloseQuery. After that a repeated call goes straight to the base
// class.
void Tanbunsette::done(int result) {
  // 閉じる and the close box store the percentage being typed first.
  if (!closed_ && !editing_->Commit()) return;
  if (!closed_) {
    // Begins as true, so a query that throws is reported and does not hold the dialog open.
    bool may_close = true;
    Run([&] { may_close = model_.FormCloseQuery(); });
    if (!may_close) return;
    closed_ = true;
    // The grid lets go of the table before FormClose works on it. The repaint in Run attaches it
    // again only if the table is still active afterwards.
    grid_->SetDataSource(nullptr);
    Run([&] { model_.FormClose(); });
  }
  QDialog::done(result);
}

// ---- Tkamoku_View ----

Tkamoku_View::Tkamoku_View(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("kamoku_View");
  setWindowTitle(platform::CaptionText("科目表示選択"));
  model_.Owner = this;
  model_.ChooseCsvFile = CsvChooser(this, program);
  resize(1024, 768);
  setWindowState(windowState() | Qt::WindowMaximized);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(platform::CaptionText("部門名"), this));
  dept_ = new QLineEdit(this);
  dept_->setObjectName("Edit1");
  dept_->setReadOnly(true);
  dept_->setFixedWidth(160);
  top->addWidget(dept_);
  top->addWidget(new QLabel(platform::CaptionText("１を設定した科目は、伝票入力時に「選択した科目のみ」の表示ができます。"), this));
  top->addStretch();
  QPushButton* close = ColumnsButton(this, "BitBtn1", "閉じる");
  top->addWidget(close);
  layout->addLayout(top);

  auto* second = new QHBoxLayout;
  QPushButton* all = ColumnsButton(this, "Button1", "[全] 一括設定");
  QPushButton* column = ColumnsButton(this, "Button2", "[列] 一括設定");
  second->addWidget(all);
  second->addWidget(column);
  // The ids 0 for 設定 and 1 for 解除 are the values of BulkMode, so Repaint can find the button by
  // that number.
  mode_ = new QButtonGroup(this);
  const char* modes[] = {"設定", "解除"};
  for (int i = 0; i < 2; ++i) {
    auto* radio = new QRadioButton(platform::CaptionText(modes[i]), this);
    radio->setObjectName(QString("RadioGroup1_%1").arg(i));
    mode_->addButton(radio, i);
    second->addWidget(radio);
  }
  QPushButton* csv_out = ColumnsButton(this, "Button3", "CSV出力");
  QPushButton* csv_in = ColumnsButton(this, "Button4", "CSV入力");
  second->addWidget(csv_out);
  second->addWidget(csv_in);
  second->addWidget(new QLabel(platform::CaptionText("伝票入力時"), this));
  selection_ = new QButtonGroup(this);
  const char* selections[] = {"無効", "有効"};
  for (int i = 0; i < 2; ++i) {
    auto* radio = new QRadioButton(platform::CaptionText(selections[i]), this);
    radio->setObjectName(QString("RadioGroup2_%1").arg(i));
    selection_->addButton(radio, i);
    second->addWidget(radio);
  }
  second->addStretch();
  layout->addLayout(second);

  grid_ = new TLibXGrid(this);
  grid_->setObjectName("DBGrid1");
  // No column is greyed here, and rows of level 10 are blue, unlike in the ratio grid.
  grid_->setItemDelegate(new TColumnsDelegate(grid_, nullptr, false));
  TGridEditingRules rules;
  rules.Editable = [this](int, int column) { return MarkWritable(MarkOf(column)); };
  rules.Store = [this](int row, int column, const QString& text) { return StoreMark(row, column, text); };
  editing_ = new TGridEditing(grid_, std::move(rules));
  layout->addWidget(grid_, 1);

  connect(all, &QPushButton::clicked, this, [this] { Run([&] { model_.Button1Click(); }); });
  connect(column, &QPushButton::clicked, this, [this] {
    const int k = MarkColumn();
    Run([&] { model_.Button2Click(k); });
  });
  connect(csv_out, &QPushButton::clicked, this, [this] { Run([&] { model_.Button3Click(); }); });
  connect(csv_in, &QPushButton::clicked, this, [this] { Run([&] { model_.Button4Click(); }); });
  connect(mode_, &QButtonGroup::idClicked, this, [this](int id) { model_.BulkMode = id; });
  connect(selection_, &QButtonGroup::idClicked, this, [this](int id) { model_.SetDisplaySelection(id); });
  // A double click on the code, the name or a flag gives -1 from MarkColumn and is ignored.
  connect(grid_, &QTableView::doubleClicked, this, [this] {
    const int k = MarkColumn();
    if (k >= 0) Run([&] { model_.GridDblClick(k); });
  });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  model_.OnChanged = [this] { Repaint(); };
}

// As in the ratio dialog, the grid outlives model_ during destruction and has to be detached
// first.
Tkamoku_View::~Tkamoku_View() {
  model_.OnChanged = nullptr;
  grid_->SetDataSource(nullptr);
}

// Turns a grid column into a mark number, or -1 outside the marks: column 5 is B00 and 25 is B20,
// while 4 is FlgC and 26 the hidden level column.
int Tkamoku_View::MarkOf(int column) {
  const int k = column - kFirstDeptColumn - 3;  // after FlgA, FlgB, FlgC
  return k >= 0 && k <= 20 ? k : -1;
}

// Without a current cell the column is -1, which MarkOf turns into -1 as well.
int Tkamoku_View::MarkColumn() const { return MarkOf(grid_->currentIndex().column()); }

bool Tkamoku_View::MarkWritable(int k) {
  try {
    // The test of k comes first, so the model is not asked about columns that hold no mark.
    return k >= 0 && model_.CellWritable(k);
  } catch (...) {
    platform::HandleApplicationException();
    return false;
  }
}

bool Tkamoku_View::StoreMark(int row, int column, const QString& text) {
  // The marks are SMALLINT: a number of that range or nothing.
  const TGridAmount mark = ParseGridAmount(text.toStdString());
  // Checked before anything is written: 32767 is stored, 32768 is refused with the message. An
  // entry without a value skips the range test and is written as an empty text.
  if (!mark.valid || (mark.value && (*mark.value < -32768 || *mark.value > 32767))) {
    platform::ShowMessage(Cp932String::FromUtf8("表示科目の設定は数字で入力してください。"));
    return false;
  }
  const QString value = mark.value ? QString::number(*mark.value) : QString();
  const bool stored = grid_->model()->setData(grid_->model()->index(row, column), value, Qt::EditRole);
  Repaint();
  return stored;
}

void Tkamoku_View::Run(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    platform::HandleApplicationException();
  }
  Repaint();
}

void Tkamoku_View::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Run([&] { model_.FormActivate(); });
  // The three flag columns between the name and the marks are the 3 that MarkOf subtracts; adding
  // or removing one means changing both places.
  std::vector<TGridColumn> columns = {{"code", Cp932String::FromUtf8("コード"), 56},
                                      {Cp932Name("科目名"), Cp932String::FromUtf8("科目名"), 200},
                                      {"FlgA", Cp932String("FlgA"), 32},
                                      {"FlgB", Cp932String("FlgB"), 32},
                                      {"FlgC", Cp932String("FlgC"), 32}};
  for (int k = 0; k <= 20; ++k)
    columns.push_back({std::string("B") + (k < 10 ? "0" : "") + std::to_string(k), model_.ColumnTitle(k), 27});
  // FlgA appears a second time, with width 0, because the delegate looks for the level in the last
  // column.
  columns.push_back({"FlgA", Cp932String("FlgA"), 0});
  grid_->SetColumns(columns);
  Repaint();
  // Connected after the grid is filled, so that only later cursor moves reach ColumnEnter, and of
  // those only the ones onto a mark column.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentColumnChanged, this, [this] {
    const int k = MarkColumn();
    if (k >= 0) Run([&] { model_.ColumnEnter(k); });
  });
}

void Tkamoku_View::Repaint() {
  if (repainting_) return;
  repainting_ = true;
  dept_->setText(platform::ToQString(model_.DeptLabel()));
  // setChecked does not raise idClicked, so showing the model's choices here does not write them
  // back to it.
  if (QAbstractButton* mode = mode_->button(model_.BulkMode)) mode->setChecked(true);
  if (QAbstractButton* selection = selection_->button(model_.DisplaySelection())) selection->setChecked(true);
  grid_->SetDataSource(model_.GridView().Active() ? &model_.GridSource() : nullptr);
  repainting_ = false;
}

// There is no closing query here, so only a mark that Commit refuses keeps the dialog open.
void Tkamoku_View::done(int result) {
  // 閉じる and the close box store the mark being typed first.
  if (!closed_ && !editing_->Commit()) return;
  if (!closed_) {
    // Set before FormClose, so if that step fails it is reported and not tried again, and the
    // dialog still closes.
    closed_ = true;
    grid_->SetDataSource(nullptr);
    Run([&] { model_.FormClose(); });
  }
  QDialog::done(result);
}

// The factories keep a reference to program, and each call builds a new dialog with its own model.
void RegisterAccountColumnsScreens(platform::QtModalScreens& screens, TProgram& program) {
  screens.Register(kAllocationScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tanbunsette>(program, owner);
  });
  screens.Register(kDisplayMatrixScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tkamoku_View>(program, owner);
  });
}

}  // namespace app
