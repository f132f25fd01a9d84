/*
 * Puts the carry-forward screen and its sub-account window into Qt dialogs. Button, list and grid
 * events are passed to the models through wrappers that report exceptions to the user, and the
 * main dialog then copies the model's state back into its widgets in Repaint. Typing goes through
 * TGridEditing, whose rules first move the dataset to the edited row and then call the model. Both
 * dialogs commit an open editor before closing and detach the grid before their model is
 * destroyed. One shared request carries the chosen account from the first dialog to the second.
 */
#include "app/masters/carry_forward/carry_forward_view.h"

#include <memory>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/controls/grid_editing_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/controls/thousands.h"
#include "app/masters/carry_forward/opening_sheet_view.h"
#include "app/tables/table_access.h"
#include "platform/data/abort.h"
#include "platform/data/numeric_field.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// The column that takes typing, and the grid's hidden columns after the
// three shown ones: FlgA, FlgB, FlgD.
constexpr int kOpeningColumn = 2;
// These numbers follow the order of the SetColumns call in Tkurikoshi. Reordering the columns
// there without changing them would colour rows by the wrong field.
constexpr int kLevelColumn = 3, kKindColumn = 4, kSubAccountColumn = 5;

// Green for activity rows, blue for every row that is not a posting row,
// red for accounts with sub-accounts; a later rule wins.
class TCarryForwardRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Reads another column of the same row, so each cell in a row gets the same colour. For
    // example, FlgB 2 with FlgA 0 gives green, FlgA 10 gives blue, and FlgD 1 turns either one
    // red. An empty FlgA is not "0" and so counts as blue.
    const auto cell = [&index](int column) { return index.sibling(index.row(), column).data().toString(); };
    if (cell(kKindColumn) == "2") option->palette.setColor(QPalette::Text, QColor(0, 128, 0));
    if (cell(kLevelColumn) != "0") option->palette.setColor(QPalette::Text, QColor(0, 0, 255));
    if (cell(kSubAccountColumn) == "1") option->palette.setColor(QPalette::Text, QColor(255, 0, 0));
  }
};

QPushButton* CarryButton(QWidget* parent, const char* name, const char* utf8) {
  auto* button = new QPushButton(platform::CaptionText(utf8), parent);
  button->setObjectName(name);
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one of
  // them; here Enter belongs to the grid.
  button->setAutoDefault(false);
  return button;
}

// The opening balance shows with separators and an amount of 0 blank.
void FormatOpening(kura::TKuraTable& view, TLibXGrid& grid) {
  if (!view.Active()) return;
  auto* field = dynamic_cast<platform::TNumericField*>(view.FindField(Cp932Name("期首繰越")));
  // Repaint calls this each time, so the rows are reloaded only when the format really has to be
  // set. A missing or non-numeric field is skipped.
  if (field && field->DisplayFormat.bytes() != "#,###") {
    field->DisplayFormat = Cp932String("#,###");
    grid.Model().Rows().Reload();
  }
}

// Runs `work` with the grid's dataset on the grid row `row`; a failure is
// told to the user and gives false.
bool WorkOnRow(TLibXGrid& grid, int row, const std::function<void()>& work) {
  // Moving to the row is inside the try as well: if that fails, the work does not run on some
  // other row.
  try {
    grid.Model().Rows().GotoRow(row);
    work();
    return true;
  } catch (...) {
    platform::HandleApplicationException();
    return false;
  }
}

// The cell Enter leaves for: the row the dataset moved to, the same column.
TGridCell CurrentRowCell(TLibXGrid& grid, int column) { return {grid.Model().Rows().CurrentRow(), column}; }

}  // namespace

Tkurikoshi::Tkurikoshi(TProgram& program, TCarryForwardRequest& request, QWidget* owner)
    : QDialog(owner), model_(program, request) {
  setObjectName("kurikoshi");
  // Windows the model opens get this dialog as their owner.
  model_.Owner = this;
  resize(1024, 768);
  setWindowState(windowState() | Qt::WindowMaximized);
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  departments_ = new QComboBox(this);
  departments_->setObjectName("ComboBox1");
  departments_->setMinimumWidth(220);
  // One line for each of departments 0 to 20, so the list opens without scrolling.
  departments_->setMaxVisibleItems(21);
  top->addWidget(departments_);
  QPushButton* recalc = CarryButton(this, "Button1", "再計算");
  QPushButton* print = CarryButton(this, "Button2", "印　　刷");
  QPushButton* excel = CarryButton(this, "Button5", "エクセル出力");
  sub_accounts_ = CarryButton(this, "Button3", "補助科目繰越金設定");
  QPushButton* close = CarryButton(this, "BitBtn1", "閉じる");
  for (QWidget* widget : std::initializer_list<QWidget*>{recalc, print, excel, sub_accounts_}) top->addWidget(widget);
  top->addStretch();
  top->addWidget(close);
  layout->addLayout(top);

  grid_ = new TLibXGrid(this);
  grid_->setObjectName("FixDBGrid1");
  grid_->SetColumns({{"code", Cp932String::FromUtf8("コード"), 64},
                     {Cp932Name("科目名"), Cp932String::FromUtf8("科目名"), 320},
                     {Cp932Name("期首繰越"), Cp932String::FromUtf8("期首繰越"), 160},
                     {"FlgA", Cp932String("FlgA"), 0},
                     {"FlgB", Cp932String("FlgB"), 0},
                     {"FlgD", Cp932String("FlgD"), 0}});
  grid_->setItemDelegate(new TCarryForwardRowDelegate(grid_));
  TGridEditingRules rules;
  rules.Editable = [this](int row, int column) {
    bool writable = false;
    // The column is tested first, so asking about another column does not move the dataset. If the
    // row cannot be reached, the cell counts as read-only.
    return column == kOpeningColumn && RunOnRow(row, [&] { writable = model_.GridWritable(); }) && writable;
  };
  rules.Store = [this](int row, int, const QString& text) {
    bool stored = false;
    const bool ran = RunOnRow(row, [&] { stored = model_.GridTyped(text.toStdString()); });
    Repaint();
    // An exception and a refused text both give false, which done() takes as a reason to stay
    // open.
    return ran && stored;
  };
  rules.Enter = [this](int row, int column) {
    RunOnRow(row, [&] { model_.GridEnter(); });
    Repaint();
    // GridEnter has already moved the dataset down, so the current row is the next one, or the
    // same one at the end of the grid.
    return CurrentRowCell(*grid_, column);
  };
  editing_ = new TGridEditing(grid_, std::move(rules));
  layout->addWidget(grid_, 1);

  auto* footer = new QHBoxLayout;
  footer->addStretch();
  const char* captions[] = {"借方合計", "貸方合計"};
  // Holds the addresses of the two members, so the loop can create each box and assign it to its
  // member.
  QLineEdit** boxes[] = {&debit_, &credit_};
  for (int box = 0; box < 2; ++box) {
    footer->addWidget(new QLabel(platform::CaptionText(captions[box]), this));
    *boxes[box] = new QLineEdit(this);
    (*boxes[box])->setObjectName(box == 0 ? "EditEx1" : "EditEx2");
    (*boxes[box])->setReadOnly(true);
    (*boxes[box])->setAlignment(Qt::AlignRight);
    (*boxes[box])->setFixedWidth(160);
    footer->addWidget(*boxes[box]);
  }
  layout->addLayout(footer);

  // The activated signal comes from a user's choice only. Repaint can therefore set the index
  // without starting another department change.
  connect(departments_, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { Run([&] { model_.ComboBox1Change(index); }); });
  connect(recalc, &QPushButton::clicked, this, [this] { Run([&] { model_.Button1Click(); }); });
  connect(print, &QPushButton::clicked, this, [this] { Run([&] { model_.Button2Click(); }); });
  connect(excel, &QPushButton::clicked, this, [this] { Run([&] { model_.Button5Click(); }); });
  connect(sub_accounts_, &QPushButton::clicked, this, [this] {
    Run([&] { model_.Button3Click(); });
    grid_->setFocus();
  });
  connect(grid_, &QTableView::doubleClicked, this, [this] { Run([&] { model_.FixDBGrid1DblClick(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  model_.ExportGrid = [this] { grid_->CopyExcel(); };
  model_.OnChanged = [this] { Repaint(); };
  // Moving between rows does not go through OnChanged, so the button follows the current row from
  // here.
  model_.GridSource().OnDataChange = [this](platform::TDataSource&, platform::TField*) {
    sub_accounts_->setVisible(model_.SubAccountButtonVisible());
  };
}

// model_ is destroyed before the child widgets, which the QWidget destructor deletes later. The
// model posts and closes its table on the way out, so the callbacks into this dialog and the
// grid's link to the data source must be gone by then.
Tkurikoshi::~Tkurikoshi() {
  model_.OnChanged = nullptr;
  model_.GridSource().OnDataChange = nullptr;
  grid_->SetDataSource(nullptr);
}

void Tkurikoshi::Run(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    platform::HandleApplicationException();
  }
  // Runs after a failure too, so the widgets show what the model really holds, such as the
  // department that is still shown.
  Repaint();
}

bool Tkurikoshi::RunOnRow(int row, const std::function<void()>& work) { return WorkOnRow(*grid_, row, work); }

void Tkurikoshi::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can be shown more than once; FormActivate ignores the repeats. Run also repaints,
  // which attaches the data source, so the first row exists when it is selected next.
  Run([&] { model_.FormActivate(); });
  grid_->setCurrentIndex(grid_->model()->index(0, kOpeningColumn));
  grid_->setFocus();
}

void Tkurikoshi::Repaint() {
  // A call that arrives while the widgets are being filled returns at once instead of starting
  // over.
  if (repainting_) return;
  repainting_ = true;
  setWindowTitle(platform::ToQString(model_.Caption()));
  if (departments_->count() != static_cast<int>(model_.Departments().size())) {
    departments_->clear();
    for (const Cp932String& name : model_.Departments()) departments_->addItem(platform::ToQString(name));
  }
  // Puts the list back after a refused choice; -1 leaves it with no selection.
  departments_->setCurrentIndex(model_.ShownDepartment());
  // A closed table is detached, which leaves the grid without a data source when no department is
  // shown.
  grid_->SetDataSource(model_.GridView().Active() ? &model_.GridSource() : nullptr);
  FormatOpening(model_.GridView(), *grid_);
  debit_->setText(platform::ToQString(InsertThousands(model_.DebitSum())));
  credit_->setText(platform::ToQString(InsertThousands(model_.CreditSum())));
  // Caught here because Run calls Repaint outside its own try. An exception passing through would
  // also leave repainting_ set and block later repaints.
  try {
    sub_accounts_->setVisible(model_.SubAccountButtonVisible());
  } catch (...) {
    platform::HandleApplicationException();
  }
  repainting_ = false;
}

void Tkurikoshi::done(int result) {
  // A typed balance is stored before the screen closes; a refused one
  // keeps the screen open with its text.
  if (!closed_ && !editing_->Commit()) return;
  if (!closed_) {
    // Set before FormClose runs, so a second call goes straight to QDialog::done. A failure in
    // FormClose is reported and the dialog still closes.
    closed_ = true;
    Run([&] { model_.FormClose(); });
  }
  QDialog::done(result);
}

Tkurikoshi2::Tkurikoshi2(const TCarryForwardRequest& request, QWidget* owner) : QDialog(owner), model_(request) {
  setObjectName("kurikoshi2");
  setWindowTitle(platform::CaptionText("補助科目の繰越金設定"));
  resize(520, 420);
  auto* layout = new QVBoxLayout(this);
  grid_ = new TLibXGrid(this);
  grid_->setObjectName("DBGrid1");
  grid_->SetColumns({{"hojo_CD", Cp932String::FromUtf8("コード番号"), 80},
                     {Cp932Name("補助科目名"), Cp932String::FromUtf8("補助科目名"), 220},
                     {Cp932Name("期首繰越"), Cp932String::FromUtf8("期首繰越"), 140}});
  TGridEditingRules rules;
  // The opening balance is the third column in this grid as well, so the same constant fits.
  rules.Editable = [](int, int column) { return column == kOpeningColumn; };
  rules.Store = [this](int row, int, const QString& text) {
    bool stored = false;
    // RunOnRow is evaluated first and sets `stored`; swapping the operands would test it before
    // the text had been read.
    return RunOnRow(row, [&] { stored = model_.GridTyped(text.toStdString()); }) && stored;
  };
  rules.Enter = [this](int row, int column) {
    RunOnRow(row, [&] { model_.GridEnter(); });
    return CurrentRowCell(*grid_, column);
  };
  editing_ = new TGridEditing(grid_, std::move(rules));
  layout->addWidget(grid_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* close = CarryButton(this, "BitBtn1", "閉じる");
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

Tkurikoshi2::~Tkurikoshi2() { grid_->SetDataSource(nullptr); }

bool Tkurikoshi2::RunOnRow(int row, const std::function<void()>& work) { return WorkOnRow(*grid_, row, work); }

void Tkurikoshi2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  try {
    model_.FormActivate();
  } catch (...) {
    platform::HandleApplicationException();
  }
  // Attached only after FormActivate has run, and before the first row is selected.
  grid_->SetDataSource(&model_.GridSource());
  FormatOpening(model_.GridView(), *grid_);
  grid_->setCurrentIndex(grid_->model()->index(0, kOpeningColumn));
  grid_->setFocus();
}

void Tkurikoshi2::done(int result) {
  if (!closed_ && !editing_->Commit()) return;
  if (!closed_) {
    closed_ = true;
    // The grid lets go of the data source before FormClose runs, so it does not follow the dataset
    // while that is being closed.
    grid_->SetDataSource(nullptr);
    try {
      model_.FormClose();
    } catch (...) {
      platform::HandleApplicationException();
    }
  }
  QDialog::done(result);
}

void RegisterCarryForwardScreens(platform::QtModalScreens& screens, TProgram& program) {
  // The screen writes the current account before it opens the window.
  auto request = std::make_shared<TCarryForwardRequest>();
  screens.Register(kCarryForwardScreen, [&program, request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tkurikoshi>(program, *request, owner);
  });
  screens.Register(kSubAccountOpeningScreen, [request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tkurikoshi2>(*request, owner);
  });
  screens.Register(kOpeningSheetScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TkurikoshiPForm>(program, owner);
  });
}

}  // namespace app
