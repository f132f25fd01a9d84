/*
 * Builds the budget entry screen and keeps its widgets in step with the screen model. User actions
 * go to the model through Run, or through RunOnRow for the grid callbacks; both pass exceptions to
 * the application's handler, and Run then calls Repaint. Repaint copies the model's state into the
 * widgets with repainting_ set, so that signals it causes are not taken for user actions. There
 * are four tabs with a grid, an editor and two footer boxes each, but the model's single grid
 * source is attached to the current tab's grid only. Showing the dialog activates the model, and
 * done() closes it once.
 */
#include "app/masters/budget/budget_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/controls/grid_editing_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/controls/thousands.h"
#include "app/tables/table_access.h"
#include "platform/data/abort.h"
#include "platform/data/numeric_field.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// Rows whose level is not 0 (totals and computed lines) in blue; the level
// sits in the grid's last, hidden column.
class TBudgetRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The base class fills the option first, or it would overwrite the colour. The level is read
  // from the last column, so FlgA must stay the last one the constructor adds; an empty level also
  // counts as not 0 and turns blue.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString level = index.sibling(index.row(), index.model()->columnCount() - 1).data().toString();
    if (level != "0") option->palette.setColor(QPalette::Text, QColor(0, 0, 255));
  }
};

QLabel* BudgetLabel(QWidget* parent, const char* name, const char* utf8) {
  auto* label = new QLabel(platform::CaptionText(utf8), parent);
  label->setObjectName(name);
  return label;
}

QPushButton* BudgetButton(QWidget* parent, const char* name, const char* utf8) {
  auto* button = new QPushButton(platform::CaptionText(utf8), parent);
  button->setObjectName(name);
  // Push buttons in a QDialog are auto-default, so Enter could press one while the user is typing
  // amounts.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

Tyosan::Tyosan(TProgram& program, TBudgetPrintRequest& request, QWidget* owner)
    : QDialog(owner), model_(program, request) {
  setObjectName("yosan");
  model_.Owner = this;
  resize(1024, 768);
  setWindowState(windowState() | Qt::WindowMaximized);
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  departments_ = new QComboBox(this);
  departments_->setObjectName("ComboBox1");
  departments_->setMinimumWidth(220);
  top->addWidget(departments_);
  dept_label_ = BudgetLabel(this, "Label2", "");
  dept_label_->setStyleSheet("QLabel { color: red; }");
  top->addWidget(dept_label_);
  sides_ = new QButtonGroup(this);
  const char* side_captions[] = {"全科目", "収　入", "支　出"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(platform::CaptionText(side_captions[i]), this);
    radio->setObjectName(QString("RadioGroup4_%1").arg(i));
    // The button ids are 0 for all, 1 for income and 2 for expenditure, which are not the values
    // of TBudgetSide; Repaint translates between them.
    sides_->addButton(radio, i);
    top->addWidget(radio);
  }
  QPushButton* recalc = BudgetButton(this, "Button3", "再計算");
  top->addWidget(recalc);
  top->addStretch();
  // The copy sits up here, where the fund tabs show it, so that the switches'
  // row fits the 1024 pixels of the screen on every tab.
  copy_ = BudgetButton(this, "Button4", "予算複写");
  with_notes_ = new QCheckBox(platform::CaptionText("注記も含む"), this);
  with_notes_->setObjectName("CheckBox1");
  top->addWidget(copy_);
  top->addWidget(with_notes_);
  layout->addLayout(top);

  auto* second = new QHBoxLayout;
  const char* switch_captions[] = {"補正額１", "補正額２", "補正額３", "補正４"};
  for (int k = 0; k < 4; ++k) {
    switches_[k] = new QCheckBox(platform::CaptionText(switch_captions[k]), this);
    switches_[k]->setObjectName(QString("DBCheckBox%1").arg(k + 1));
    second->addWidget(switches_[k]);
    // toggled also fires when Repaint calls setChecked, hence the check of repainting_. The model
    // numbers the switches from 1.
    connect(switches_[k], &QCheckBox::toggled, this, [this, k](bool on) {
      if (!repainting_) Run([&] { model_.SetSwitch(k + 1, on); });
    });
  }
  second->addWidget(BudgetLabel(this, "Label3", "チェックをはずすと合計されません。"));
  second->addStretch();
  QPushButton* print = BudgetButton(this, "Button1", "予算書印刷");
  revised_ = BudgetButton(this, "Button7", "補正予算書印刷");
  QPushButton* excel = BudgetButton(this, "Button6", "エクセル出力");
  QPushButton* close = BudgetButton(this, "BitBtn1", "閉じる");
  for (QWidget* widget : std::initializer_list<QWidget*>{print, revised_, excel, close})
    second->addWidget(widget);
  layout->addLayout(second);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("PageControl1");
  for (int tab = 0; tab < 4; ++tab) {
    auto* page = new QWidget(tabs_);
    auto* page_layout = new QVBoxLayout(page);
    grids_[tab] = new TLibXGrid(page);
    grids_[tab]->setObjectName(QString("FixDBGrid%1").arg(tab + 1));
    std::vector<TGridColumn> columns;
    for (const TBudgetGridColumn& column : BudgetScreenModel::Columns(tab))
      columns.push_back({Cp932Name(column.FieldName.c_str()), Cp932String::FromUtf8(column.Title), column.Width});
    // Added after the model's own columns and with width 0, where the delegate looks for the
    // level. The callbacks below check against the model's columns only, so this one is never
    // editable.
    columns.push_back({"FlgA", Cp932String("FlgA"), 0});
    grids_[tab]->SetColumns(columns);
    // A view does not take ownership of its delegate, so the grid is passed as the parent that
    // deletes it.
    grids_[tab]->setItemDelegate(new TBudgetRowDelegate(grids_[tab]));
    TGridEditingRules rules;
    // The row is made current before the model is asked, since GridWritable is given only a field
    // name. If the move or the question throws, the answer is no.
    rules.Editable = [this, tab](int row, int column) {
      const std::vector<TBudgetGridColumn> columns = BudgetScreenModel::Columns(tab);
      if (column < 0 || column >= static_cast<int>(columns.size()) || columns[column].ReadOnly) return false;
      bool writable = false;
      return RunOnRow(tab, row, [&] { writable = model_.GridWritable(columns[column].FieldName); }) && writable;
    };
    rules.Store = [this, tab](int row, int column, const QString& text) {
      const std::vector<TBudgetGridColumn> columns = BudgetScreenModel::Columns(tab);
      // A column outside the model's list has nothing to store and counts as done, so it does not
      // hold the editor back.
      if (column < 0 || column >= static_cast<int>(columns.size())) return true;
      bool stored = false;
      const bool ran =
          RunOnRow(tab, row, [&] { stored = model_.GridTyped(columns[column].FieldName, text.toStdString()); });
      Repaint();
      // False both when the model refuses the value and when storing throws; the repaint happens
      // in either case.
      return ran && stored;
    };
    rules.Enter = [this, tab](int row, int column) {
      RunOnRow(tab, row, [&] { model_.GridEnter(); });
      Repaint();
      // The row is read after GridEnter has run, so the cell returned follows the record that is
      // current by then.
      return TGridCell{grids_[tab]->Model().Rows().CurrentRow(), column};
    };
    editing_[tab] = new TGridEditing(grids_[tab], std::move(rules));
    page_layout->addWidget(grids_[tab], 1);
    auto* footer = new QHBoxLayout;
    footer->addStretch();
    const char* footer_captions[] = {"予算の借方合計", "予算の貸方合計"};
    for (int box = 0; box < 2; ++box) {
      footer->addWidget(BudgetLabel(page, "", footer_captions[box]));
      footers_[tab][box] = new QLineEdit(page);
      footers_[tab][box]->setObjectName(QString("EditEx%1_%2").arg(tab + 1).arg(box + 1));
      footers_[tab][box]->setReadOnly(true);
      footers_[tab][box]->setAlignment(Qt::AlignRight);
      footers_[tab][box]->setFixedWidth(140);
      footer->addWidget(footers_[tab][box]);
    }
    page_layout->addLayout(footer);
    tabs_->addTab(page, platform::CaptionText(BudgetScreenModel::TabCaption(tab)));
  }
  layout->addWidget(tabs_, 1);

  // Connected only after the tabs are added, because adding the first page already emits
  // currentChanged. The signal also comes from Repaint's setCurrentIndex, so it is guarded.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
    if (!repainting_) Run([&] { model_.PageControl1Change(tab); });
  });
  // activated and the button group's idClicked come from the user only, not from setCurrentIndex
  // or setChecked, so these two need no guard.
  connect(departments_, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { Run([&] { model_.ComboBox1Change(index); }); });
  connect(sides_, &QButtonGroup::idClicked, this, [this](int id) { Run([&] { model_.RadioGroup4Click(id); }); });
  connect(recalc, &QPushButton::clicked, this, [this] { Run([&] { model_.Button3Click(); }); });
  connect(copy_, &QPushButton::clicked, this, [this] {
    Run([&] {
      // Handed over just before the click, so the copy follows the box as it stands now.
      model_.WithNotes = with_notes_->isChecked();
      model_.Button4Click();
    });
  });
  connect(print, &QPushButton::clicked, this, [this] { Run([&] { model_.Button1Click(); }); });
  connect(revised_, &QPushButton::clicked, this, [this] { Run([&] { model_.Button7Click(); }); });
  connect(excel, &QPushButton::clicked, this, [this] { Run([&] { model_.Button6Click(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // The tab is looked up when the export runs, not when this is set.
  model_.ExportGrid = [this] { grids_[model_.Tab()]->CopyExcel(); };
  model_.OnChanged = [this] { Repaint(); };
}

// model_ is destroyed before the QDialog base deletes the child widgets, so the grids are detached
// from the model's source while it still exists. Clearing OnChanged keeps a late change from
// repainting a half-destroyed form.
Tyosan::~Tyosan() {
  model_.OnChanged = nullptr;
  for (TLibXGrid* grid : grids_) grid->SetDataSource(nullptr);
}

// Repaints after a failure too, so a box the user has just toggled falls back to what the model
// holds.
void Tyosan::Run(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    platform::HandleApplicationException();
  }
  Repaint();
}

// Makes `row` current and then runs `work`; false means a call from another tab or an exception
// already reported. It does not repaint, which is left to the callers that change something.
bool Tyosan::RunOnRow(int tab, int row, const std::function<void()>& work) {
  if (tab != model_.Tab()) return false;
  try {
    grids_[tab]->Model().Rows().GotoRow(row);
    work();
    return true;
  } catch (...) {
    platform::HandleApplicationException();
    return false;
  }
}

void Tyosan::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The first fill of the boxes, tabs and grid comes from the Repaint at the end of this Run.
  Run([&] { model_.FormActivate(); });
}

// Runs at each repaint but reloads the grid only when a format really had to change. A column that
// is absent or not numeric gives a null pointer and is passed over.
void Tyosan::FormatAmounts() {
  kura::TKuraTable& view = model_.GridView();
  if (!view.Active()) return;
  bool changed = false;
  for (int c = 0; c < kBudgetColumnCount; ++c) {
    auto* field = dynamic_cast<platform::TNumericField*>(view.FindField(Cp932Name(kBudgetColumnNames[c])));
    if (field && field->DisplayFormat.bytes() != "#,#") {
      field->DisplayFormat = Cp932String("#,#");
      changed = true;
    }
  }
  if (changed) grids_[model_.Tab()]->Model().Rows().Reload();
}

void Tyosan::Repaint() {
  // Stops a nested call, for instance when an OnChanged arrives while the widgets are being set.
  if (repainting_) return;
  repainting_ = true;
  setWindowTitle(platform::ToQString(model_.Caption()));
  // Refilled only when the number of entries differs, so an ordinary repaint does not rebuild the
  // list.
  if (departments_->count() != static_cast<int>(model_.Departments().size())) {
    departments_->clear();
    for (const Cp932String& name : model_.Departments()) departments_->addItem(platform::ToQString(name));
  }
  departments_->setCurrentIndex(model_.ShownDepartment());
  dept_label_->setText(platform::ToQString(model_.DeptLabel()));
  // All (-1) selects button 0, Income (1) button 1 and Expenditure (0) button 2.
  if (QAbstractButton* side = sides_->button(static_cast<int>(model_.Side()) == -1  ? 0
                                             : model_.Side() == TBudgetSide::Income ? 1
                                                                                    : 2))
    side->setChecked(true);
  for (int k = 0; k < 4; ++k) switches_[k]->setChecked(model_.Switch(k + 1));
  copy_->setVisible(model_.CopyVisible());
  with_notes_->setVisible(model_.CopyVisible());
  revised_->setVisible(model_.RevisedPrintVisible());
  revised_->setEnabled(model_.RevisedPrintEnabled());
  tabs_->setCurrentIndex(model_.Tab());
  for (int tab = 0; tab < 4; ++tab) {
    // Detaching the other grids leaves one grid at a time on the shared source, in line with
    // RunOnRow, which refuses calls from other tabs.
    grids_[tab]->SetDataSource(tab == model_.Tab() ? &model_.GridSource() : nullptr);
    for (int box = 0; box < 2; ++box) footers_[tab][box]->setText(platform::ToQString(InsertThousands(model_.Footer(tab)[box])));
  }
  // Comes after the source is attached, because it may reload the current tab's grid.
  FormatAmounts();
  repainting_ = false;
}

// accept(), reject() and the window's close button all end up here, so none of them gets past the
// commit.
void Tyosan::done(int result) {
  // A typed value is stored before the screen closes; a refused one keeps
  // the screen open with its text.
  if (!closed_ && !editing_[model_.Tab()]->Commit()) return;
  if (!closed_) {
    // Set before FormClose runs, so a second done() neither commits nor closes the model again.
    // Run catches what FormClose throws, and the dialog still closes.
    closed_ = true;
    Run([&] { model_.FormClose(); });
  }
  QDialog::done(result);
}

}  // namespace app
