/*
 * Implements the two side dialogs of the trial balance, one for sub-account totals and one for the
 * totals by description of a single account. The constructors only build widgets and hand the
 * account to the model; the data is loaded at the first showEvent, when the grid is attached to
 * the model's source and the sums are filled in. Commands from the buttons and the loading itself
 * run through SideGuarded, so an exception ends in the application's handler and not in Qt's event
 * loop. On the way out the grid is detached before the model closes its queries.
 */
#include "app/controls/amount_column_view.h"
#include "app/ledgers/trial_balance/side_totals_view.h"

#include <functional>
#include <initializer_list>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/edit_ex_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/ledger_screen_view.h"
#include "app/ledgers/trial_balance/description_totals_print.h"
#include "app/ledgers/trial_balance/subaccount_totals_print.h"
#include "engine/components/kura_query.h"
#include "platform/data/abort.h"
#include "platform/data/field.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::Cp932String;

// The field name is converted to CP932 bytes, the form in which the data sets look up their
// fields.
TGridColumn SideColumn(const char* field, const char* title, int width, bool amount = false) {
  return TGridColumn{Cp932String::FromUtf8(field).bytes(), Cp932String::FromUtf8(title), width, amount};
}

// The read-only sums under a grid, with their captions.
std::array<TEditEx*, 4> SideSumEdits(QWidget* parent, QVBoxLayout* layout, const std::array<const char*, 4>& captions) {
  // The boxes are named EditEx1 to EditEx4 from left to right, in the order of the captions.
  // Callers must fill them in that same order, and the tests find them by these names.
  std::array<TEditEx*, 4> edits{};
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (std::size_t i = 0; i < edits.size(); ++i) {
    row->addWidget(new QLabel(platform::CaptionText(captions[i]), parent));
    edits[i] = new TEditEx(parent);
    edits[i]->setObjectName(QString("EditEx%1").arg(i + 1));
    edits[i]->setReadOnly(true);
    edits[i]->SetAlignment(TAlignment::taRightJustify);
    edits[i]->SetThousands(true);
    edits[i]->setMaximumWidth(130);
    FitAmountBox(*edits[i]);
    row->addWidget(edits[i]);
  }
  layout->addLayout(row);
  return edits;
}

// "#,#" on the amount fields of an open query.
void SideFormatAmounts(TLibXGrid& grid, kura::TKuraQuery& query, std::initializer_list<const char*> names) {
  // After a failed load the query may still be closed and has no fields to format. A name the
  // query lacks is skipped as well.
  if (!query.Active()) return;
  for (const char* name : names)
    if (platform::TField* field = query.FindField(Cp932String::FromUtf8(name).bytes()))
      grid.UsingSet(field, Cp932String("#,#"));
  grid.Model().Rows().Reload();
}

// Qt does not support exceptions that leave a slot or an event handler, so whatever the command
// throws is passed to the application's handler here. The caller then carries on after the call,
// and must cope with a command that stopped halfway.
void SideGuarded(const std::function<void()>& command) {
  try {
    command();
  } catch (...) {
    platform::HandleApplicationException();
  }
}

}  // namespace

Tshisanhyou2::Tshisanhyou2(TProgram& program, const Cp932String& preset, QWidget* owner)
    : QDialog(owner), program_(program), model_(program) {
  setObjectName("shisanhyou2");
  setWindowTitle(platform::CaptionText("補助科目集計"));
  resize(980, 600);
  // Must be set before the first showing: FormShow uses the preset to pick the account it opens.
  model_.SetPreset(preset);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  chooser_ = new QComboBox(this);
  chooser_->setObjectName("DBLookupComboBox1");
  chooser_->setMaxVisibleItems(15);
  chooser_->setMinimumWidth(320);
  top->addWidget(chooser_);
  QPushButton* print = LedgerButton(this, "Button2", "印      刷");
  QPushButton* excel = LedgerButton(this, "Button3", "エクセル出力");
  QPushButton* close = LedgerButton(this, "BitBtn1", "閉じる");
  top->addWidget(print);
  top->addWidget(excel);
  top->addStretch();
  top->addWidget(close);
  layout->addLayout(top);
  grid_ = new TLibXGrid(this);
  grid_->setObjectName("DBGrid1");
  grid_->SetReadOnly(true);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The keys are field names of Query1. The last four columns are flagged as amounts and match the
  // four sums below the grid.
  grid_->SetColumns({SideColumn("kamoku_CD", "科目No", 64), SideColumn("科目名", "科目名", 180),
                     SideColumn("hojo_CD", "補助科目No", 80), SideColumn("補助科目名", "補助科目名", 160),
                     SideColumn("前残高", "前残高", 100, true), SideColumn("借方", "借方", 100, true),
                     SideColumn("貸方", "貸方", 100, true), SideColumn("残高合計", "残高合計", 100, true)});
  grid_->Model().SheetName = Cp932String::FromUtf8("補助科目集計");
  layout->addWidget(grid_, 1);
  sums_ = SideSumEdits(this, layout, {"前残高", "借方", "貸方", "残高合計"});
  // activated fires only when the user picks an entry, so the setCurrentIndex in Repaint does not
  // start this handler again.
  connect(chooser_, &QComboBox::activated, this, [this](int index) {
    // The chooser's index is used directly as an index into Choices(), which holds because
    // showEvent fills the chooser from that list in order.
    if (index < 0 || index >= static_cast<int>(model_.Choices().size())) return;
    SideGuarded([this, index] { model_.DBLookupComboBox1Click(model_.Choices()[index].Code); });
    Repaint();
  });
  connect(print, &QPushButton::clicked, this,
          [this] { SideGuarded([this] { PreviewSubAccountTotals(model_, program_, this); }); });
  connect(excel, &QPushButton::clicked, this, [this] { SideGuarded([this] { grid_->CopyExcel(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The grid is a child widget and is deleted by the QDialog base after model_ is already gone.
// Detaching it here keeps it from holding a pointer to the model's source, even when done() never
// ran.
Tshisanhyou2::~Tshisanhyou2() { grid_->SetDataSource(nullptr); }

void Tshisanhyou2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event at every showing, while the data is loaded only at the first one.
  if (shown_) return;
  shown_ = true;
  SideGuarded([this] {
    model_.FormShow();
    // Attached only after FormShow has succeeded; if it throws, the grid stays without a source.
    grid_->SetDataSource(&model_.Source1());
  });
  chooser_->clear();
  for (const TSubAccountChoice& choice : model_.Choices())
    chooser_->addItem(platform::ToQString(choice.Code) + "  " + platform::ToQString(choice.Name));
  Repaint();
}

// Brings the widgets in line with the model. The chooser follows Chosen(), which can differ from
// the account asked for: a preset without sub-accounts ends up on the entry for every account. The
// formats and sums are set anew because choosing an account reopens both queries.
void Tshisanhyou2::Repaint() {
  for (int i = 0; i < static_cast<int>(model_.Choices().size()); ++i)
    if (model_.Choices()[i].Code == model_.Chosen()) chooser_->setCurrentIndex(i);
  SideFormatAmounts(*grid_, model_.Query1(), {"前残高", "借方", "貸方", "残高合計"});
  const char* columns[] = {"前残高", "借方", "貸方", "残高合計"};
  for (std::size_t i = 0; i < sums_.size(); ++i) sums_[i]->SetText(model_.SumText(columns[i]));
}

void Tshisanhyou2::done(int result) {
  // closed_ lets the closing run only once, even if done() is called again. The grid lets go of
  // the source before the queries behind it are closed.
  if (!closed_) {
    closed_ = true;
    grid_->SetDataSource(nullptr);
    SideGuarded([this] { model_.FormClose(); });
  }
  QDialog::done(result);
}

Tshisanhyou3::Tshisanhyou3(TProgram& program, const Cp932String& code, const Cp932String& name, QWidget* owner)
    : QDialog(owner), program_(program), model_(program) {
  setObjectName("shisanhyou3");
  setWindowTitle(platform::CaptionText("摘要名による集計"));
  resize(900, 600);
  // Only stored here; the rows for this account are gathered by FormShow at the first showing.
  model_.SetAccount(code, name);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  label_ = new QLabel(this);
  label_->setObjectName("Label1");
  top->addWidget(label_);
  QPushButton* print = LedgerButton(this, "Button2", "印      刷");
  QPushButton* excel = LedgerButton(this, "Button3", "エクセル出力");
  QPushButton* close = LedgerButton(this, "BitBtn1", "閉じる");
  QPushButton* detail = LedgerButton(this, "Button1", "仕訳明細印刷");
  top->addStretch();
  top->addWidget(print);
  top->addWidget(excel);
  top->addWidget(detail);
  top->addWidget(close);
  layout->addLayout(top);
  grid_ = new TLibXGrid(this);
  grid_->setObjectName("DBGrid1");
  grid_->SetReadOnly(true);
  // Unlike the sub-account grid, these keys are the ASCII column names of `WTBL7`; the Japanese
  // words are headings only.
  grid_->SetColumns({SideColumn("tekiyoumei", "摘　　要　　名", 260), SideColumn("Cnt", "件数", 60),
                     SideColumn("kin0", "前残高", 100, true), SideColumn("kinL", "借方", 100, true),
                     SideColumn("kinR", "貸方", 100, true), SideColumn("kin1", "残高合計", 100, true)});
  grid_->Model().SheetName = Cp932String::FromUtf8("摘要名集計");
  layout->addWidget(grid_, 1);
  sums_ = SideSumEdits(this, layout, {"前残高", "借方", "貸方", "残高合計"});
  connect(print, &QPushButton::clicked, this,
          [this] { SideGuarded([this] { PreviewDescriptionTotals(model_, program_, this); }); });
  // Prints the lines of the row the grid stands on, because the preview asks the model for its
  // current key.
  connect(detail, &QPushButton::clicked, this,
          [this] { SideGuarded([this] { PreviewDescriptionDetail(model_, program_, this); }); });
  connect(excel, &QPushButton::clicked, this, [this] { SideGuarded([this] { grid_->CopyExcel(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// As in Tshisanhyou2, the grid outlives model_ during destruction and must not keep the pointer to
// its source.
Tshisanhyou3::~Tshisanhyou3() { grid_->SetDataSource(nullptr); }

void Tshisanhyou3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormShow rebuilds the work table `WTBL`, so a repeated show event must not run it again.
  if (shown_) return;
  shown_ = true;
  SideGuarded([this] {
    model_.FormShow();
    grid_->SetDataSource(&model_.Source1());
  });
  // Read after FormShow, which strips the blanks from the name: "消 耗 品 費" is shown as "消耗品費".
  label_->setText(platform::ToQString(model_.Label1()));
  SideFormatAmounts(*grid_, model_.Query1(), {"kin0", "kinL", "kinR", "kin1"});
  // Same order as the captions above, so kinL, the debit sum, lands in EditEx2.
  const char* columns[] = {"kin0", "kinL", "kinR", "kin1"};
  for (std::size_t i = 0; i < sums_.size(); ++i) sums_[i]->SetText(model_.SumText(columns[i]));
}

void Tshisanhyou3::done(int result) {
  // Closes the model once, with the grid detached first so that it does not look at a query being
  // closed.
  if (!closed_) {
    closed_ = true;
    grid_->SetDataSource(nullptr);
    SideGuarded([this] { model_.FormClose(); });
  }
  QDialog::done(result);
}

}  // namespace app
