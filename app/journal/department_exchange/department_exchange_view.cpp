/*
 * Builds two dialogs in code and wires them to their models, which hold the rules and the data.
 * The exchange dialog loads its model first, fills the widgets from it, and copies the folder text
 * back before an export, an import or the close; typed marks reach the model through the grid's
 * editing rules. The merge dialog hands the two typed numbers to its model and, after a successful
 * merge, reads both departments' accounts for its lower grids. Button handlers call the models
 * inside Guarded and take the result through a captured local that starts as false.
 */
#include "app/journal/department_exchange/department_exchange_view.h"

#include <algorithm>
#include <optional>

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
#include "app/program/program.h"
#include "app/core/handler_guard.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

using platform::CaptionText;

QPushButton* ExchangeButton(QWidget* parent, const char* name, const char* utf8) {
  auto* button = new QPushButton(CaptionText(utf8), parent);
  // The object name is how the tests find a widget, for example
  // findChild<QPushButton*>("Button1"), so renaming one breaks them.
  button->setObjectName(name);
  // A push button in a QDialog is auto-default unless told otherwise, and Enter in a line edit
  // would then press one. Turning it off keeps Enter from starting an export or a merge.
  button->setAutoDefault(false);
  button->setMinimumHeight(30);
  return button;
}

QLabel* ExchangeLabel(QWidget* parent, const char* name, const char* utf8) {
  auto* label = new QLabel(CaptionText(utf8), parent);
  label->setObjectName(name);
  return label;
}

// Double-clicking the label opens the manual.
class TExchangeManualLabel : public QLabel {
 public:
  TExchangeManualLabel(QWidget* parent, DepartmentExchangeModel& model)
      : QLabel(CaptionText("詳細な説明はここをダブルクリック"), parent), model_(model) {
    setObjectName("Label3");
    setStyleSheet("color: white; background: #0050a0; padding: 3px;");
  }

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override { Guarded([this] { model_.ManualLabelDblClick(); }); }

 private:
  // Borrowed from the dialog. The dialog's members are destroyed before its QWidget base deletes
  // the child widgets, so the label outlives the model for a moment and must not use it in a
  // destructor.
  DepartmentExchangeModel& model_;
};

}  // namespace

TBumonInOut::TBumonInOut(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("BumonInOut");
  setWindowTitle(CaptionText("部門データの入力・出力"));
  // Has to run before the widgets are made: the names, marks and folder below are copied out of
  // the model as it stands after this call.
  Guarded([this] { model_.FormActivate(); });
  setWindowTitle(CaptionText("データパス名【") + QString::fromStdString(program.Folders().DataPath) + CaptionText("】"));

  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(ExchangeLabel(this, "Label1", "選択は 1 を入れる"));
  grid_ = new QTableWidget(20, 2, this);
  grid_->setObjectName("DBGrid1");
  grid_->setHorizontalHeaderLabels({CaptionText("部門名"), CaptionText("選択")});
  grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  // Departments count from 1 in Names and Marks while grid rows count from 0, so department 2 sits
  // in row 1. Entry 0 of the arrays is not shown.
  for (int d = 1; d <= 20; ++d) {
    auto* name = new QTableWidgetItem(platform::ToQString(model_.Names[d]));
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    grid_->setItem(d - 1, 0, name);
    grid_->setItem(d - 1, 1, new QTableWidgetItem(QString::number(model_.Marks[d])));
  }
  grid_->setMinimumWidth(300);
  left->addWidget(grid_, 1);
  body->addLayout(left);

  auto* right = new QVBoxLayout;
  right->addWidget(ExchangeLabel(this, "Label2", "入力・出力先のデータパス名"));
  folder_ = new QLineEdit(platform::ToQString(model_.Folder), this);
  folder_->setObjectName("Edit1");
  right->addWidget(folder_);
  right->addWidget(ExchangeLabel(this, "Label4",
                                 "フルパスで、最後に \\ を付けて指定してください。\n"
                                 "例）D:\\会計データ\\2005nen\\"));
  QPushButton* export_button = ExchangeButton(this, "Button1", "エクスポート（出力）");
  QPushButton* import_button = ExchangeButton(this, "Button2", "インポート（入力）");
  right->addWidget(export_button);
  right->addWidget(import_button);
  right->addWidget(new TExchangeManualLabel(this, model_));
  right->addStretch(1);
  QPushButton* close = ExchangeButton(this, "BitBtn1", "閉じる");
  right->addWidget(close);
  body->addLayout(right, 1);
  layout->addLayout(body);
  resize(720, 560);

  // Asked once while the dialog is built; a dialog already open does not follow a later change of
  // login.
  for (QPushButton* b : {export_button, import_button}) b->setEnabled(model_.Enabled());
  // Only the marks take typing; Enter goes one row down.
  TGridEditingRules rules;
  rules.Editable = [](int, int column) { return column == 1; };
  // When this returns false the cell stays in editing with the refused text in it, which the
  // typing tests check.
  rules.Store = [this](int row, int, const QString& text) { return StoreMark(row, text); };
  // The minimum holds the cursor on the last row: with 20 rows, Enter in row 19 gives min(20, 19)
  // = 19.
  rules.Enter = [this](int row, int column) { return TGridCell{std::min(row + 1, grid_->rowCount() - 1), column}; };
  editing_ = new TGridEditing(grid_, std::move(rules));
  connect(export_button, &QPushButton::clicked, this, [this] {
    // The model knows nothing of the line edit, so its Folder must be brought up to date before
    // the click is passed on.
    TakeFields();
    bool done = false;
    Guarded([this, &done] { done = model_.Button1Click(); });
    // The dialog stays open unless the model reported success. accept() ends in the overridden
    // done(), so the marks and the folder are saved on this path too.
    if (done) accept();
  });
  connect(import_button, &QPushButton::clicked, this, [this] {
    TakeFields();
    bool done = false;
    Guarded([this, &done] { done = model_.Button2Click(); });
    if (done) accept();
  });
  // reject() also goes through done(), so closing with this button saves the marks and the folder;
  // it does not discard them.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Hands the text to the model for department row + 1, then rewrites the cell from Marks, so a
// full-width １ is shown as a plain 1. If GridCellText gives no value or SetMark refuses, the cell
// item is left as it was.
bool TBumonInOut::StoreMark(int row, const QString& text) {
  const std::optional<Cp932String> mark = GridCellText(text);
  if (!mark) return false;
  bool stored = false;
  Guarded([&] { stored = model_.SetMark(row + 1, *mark); });
  if (stored) grid_->item(row, 1)->setText(QString::number(model_.Marks[row + 1]));
  return stored;
}

void TBumonInOut::TakeFields() {
  Guarded([this] { model_.Folder = platform::FromQString(folder_->text()); });
}

void TBumonInOut::done(int result) {
  // 閉じる and the buttons store the mark being typed first; a mark refused
  // keeps the screen open with it.
  if (!closed_ && !editing_->Commit()) return;
  if (!closed_) {
    // Set before saving, so that a further call of done() neither commits nor saves again and
    // FormClose runs at most once for a dialog.
    closed_ = true;
    // Must come before FormClose, which stores the folder together with the marks.
    TakeFields();
    Guarded([this] { model_.FormClose(); });
  }
  QDialog::done(result);
}

Tbumontougou::Tbumontougou(TProgram& program, QWidget* owner) : QDialog(owner), program_(program), model_(program) {
  setObjectName("bumontougou");
  setWindowTitle(CaptionText("部門の統合"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* depts = new QTableWidget(0, 2, this);
  depts->setObjectName("DBGrid1");
  depts->setHorizontalHeaderLabels({CaptionText("コード"), CaptionText("部門名")});
  depts->horizontalHeader()->setStretchLastSection(true);
  depts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Read once, when the dialog is built. A merge changes only amounts in the account tables, so
  // this list needs no reload afterwards.
  Guarded([depts] {
    kura::TKuraQuery q;
    q.SetSessionName("BBB");
    q.SetDatabaseName("AAA");
    q.SetSQL("SELECT code, Bumonmei FROM BUMON ORDER BY code");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      const int row = depts->rowCount();
      depts->insertRow(row);
      depts->setItem(row, 0, new QTableWidgetItem(platform::ToQString(q.Fields()[0]->AsString())));
      depts->setItem(row, 1, new QTableWidgetItem(platform::ToQString(q.Fields()[1]->AsString())));
    }
    q.Close();
  });
  depts->setMinimumWidth(260);
  top->addWidget(depts);
  auto* form = new QGridLayout;
  form->addWidget(ExchangeLabel(this, "Label1", "部門code"), 0, 0, 1, 2);
  from_ = new QLineEdit(this);
  from_->setObjectName("Edit1");
  to_ = new QLineEdit(this);
  to_->setObjectName("Edit2");
  form->addWidget(from_, 1, 0);
  form->addWidget(ExchangeLabel(this, "Label2", "から"), 1, 1);
  form->addWidget(to_, 2, 0);
  form->addWidget(ExchangeLabel(this, "Label3", "へ統合"), 2, 1);
  QPushButton* run = ExchangeButton(this, "Button1", "実　行");
  run->setEnabled(model_.Enabled());
  form->addWidget(run, 3, 0, 1, 2);
  form->setRowStretch(4, 1);
  top->addLayout(form);
  layout->addLayout(top);
  auto* rows = new QHBoxLayout;
  auto make_rows = [this](const char* name) {
    auto* grid = new QTableWidget(0, 4, this);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(
        {CaptionText("コード"), CaptionText("科目名"), CaptionText("期首繰越"), CaptionText("予算")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
  };
  // Both grids stay empty until a merge succeeds. The left one then shows the receiving department
  // and the right one the department that was emptied.
  target_ = make_rows("DBGrid2");
  source_ = make_rows("DBGrid3");
  rows->addWidget(target_);
  rows->addWidget(source_);
  layout->addLayout(rows, 1);
  QPushButton* close = ExchangeButton(this, "BitBtn1", "閉じる");
  layout->addWidget(close, 0, Qt::AlignRight);
  resize(820, 600);

  connect(run, &QPushButton::clicked, this, [this] {
    bool merged = false;
    Guarded([this, &merged] {
      // The texts go over as typed; trimming, checking and the confirmation question are the
      // model's work.
      merged = model_.Button1Click(platform::FromQString(from_->text()), platform::FromQString(to_->text()));
    });
    if (!merged) return;
    // Reached only after the commit, so the grids read stored figures: sums in the receiving
    // department, emptied amounts in the other.
    ShowRows(target_, to_->text().trimmed().toInt());
    ShowRows(source_, from_->text().trimmed().toInt());
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void Tbumontougou::ShowRows(QTableWidget* grid, int dept) {
  // Cleared outside the guarded query, so that a query which fails or finds nothing does not leave
  // the rows of an earlier merge on screen.
  grid->setRowCount(0);
  Guarded([grid, dept] {
    kura::TKuraQuery q;
    q.SetSessionName("BBB");
    q.SetDatabaseName("AAA");
    // The column names are Japanese, so the UTF-8 literal is turned into CP932 bytes for the
    // query; the all-ASCII query for the department list needs no such step.
    q.SetSQL(Cp932String::FromUtf8("SELECT code, 科目名, 期首繰越, 予算 FROM Mkamoku WHERE B_ID = :D ORDER BY code").bytes());
    q.ParamByName("D").SetAsInteger(dept);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      const int row = grid->rowCount();
      grid->insertRow(row);
      // Fields are taken by position, so the SELECT list must keep the order of the four headings
      // set in make_rows.
      for (int c = 0; c < 4; ++c)
        grid->setItem(row, c, new QTableWidgetItem(platform::ToQString(q.Fields()[c]->AsString())));
    }
    q.Close();
  });
}

// Both factories hold program by reference, so it must outlive the registered screens. Each call
// builds a new dialog, which loads its data afresh.
void RegisterDepartmentExchangeScreens(platform::QtModalScreens& screens, TProgram& program) {
  screens.Register("TBumonInOut", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TBumonInOut>(program, owner);
  });
  screens.Register("Tbumontougou", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tbumontougou>(program, owner);
  });
}

}  // namespace app
