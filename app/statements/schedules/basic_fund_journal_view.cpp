/*
 * Lays out the dialog and wires its widgets to the model, which holds the state and applies the
 * rules. Choices, ticks and the typed page number are copied into the model as they change, and a
 * print comes back through the model's Print callback. The grid reads the model's data source, so
 * it is detached during a rebuild and before the model is destroyed. Closing first commits the
 * edit in progress and can be refused by it.
 */
#include "app/statements/schedules/basic_fund_journal_view.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/data_grid_editing_view.h"
#include "app/controls/grid_editing_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/core/handler_guard.h"
#include "app/statements/schedules/basic_fund_journal_print.h"
#include "app/statements/schedules/borrowing_choice_view.h"
#include "platform/ui/qt_text.h"

namespace app {

Tkihonmeisai::Tkihonmeisai(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("kihonmeisai");
  setWindowTitle("kihonmeisai");
  resize(1024, 700);
  auto* layout = new QVBoxLayout(this);
  auto* title_panel = new QHBoxLayout;
  auto* title = new QLabel(platform::CaptionText("基　本　金　明　細　表"), this);
  title->setObjectName("Panel1");
  QFont title_font = title->font();
  title_font.setPointSize(14);
  title_font.setBold(true);
  title->setFont(title_font);
  title_panel->addWidget(title);
  title_panel->addStretch();
  QPushButton* close = ScheduleButton(this, "BitBtn1", "閉じる");
  title_panel->addWidget(close);
  layout->addLayout(title_panel);

  auto* second = new QHBoxLayout;
  QPushButton* print = ScheduleButton(this, "Button1", "印　刷");
  QPushButton* excel = ScheduleButton(this, "Button4", "エクセル");
  second->addWidget(print);
  second->addWidget(excel);
  second->addWidget(new QLabel(platform::CaptionText("ページ番号"), this));
  auto* page = new QLineEdit(this);
  page->setObjectName("Edit1");
  page->setMaximumWidth(60);
  second->addWidget(page);
  second->addWidget(ScheduleChoiceGroup(this, "RadioGroup1", "法人名の表示",
                                        [this](int index) { model_.RadioGroup1 = index; }));
  second->addWidget(ScheduleChoiceGroup(this, "RadioGroup2", "ページ番号の表示",
                                        [this](int index) { model_.RadioGroup2 = index; }));
  auto* funds = new QGroupBox(platform::CaptionText("チェックで印刷"), this);
  auto* funds_layout = new QHBoxLayout(funds);
  const char* fund_names[] = {"1号基本金", "2号基本金", "3号基本金", "4号基本金"};
  for (int k = 0; k < 4; ++k) {
    auto* box = new QCheckBox(platform::CaptionText(fund_names[k]), funds);
    box->setObjectName(QString("CheckBox%1").arg(k + 1));
    // Ticked before the connection below exists, so this call does not reach model_.CheckBox. The
    // model's own starting values have to agree with the boxes.
    box->setChecked(true);
    funds_layout->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this, k](bool on) { model_.CheckBox[k] = on; });
  }
  second->addStretch();
  layout->addLayout(second);
  auto* third = new QHBoxLayout;
  third->addWidget(funds);
  auto* navigator = new QGroupBox(this);
  navigator->setObjectName("DBNavigator1");
  auto* navigator_layout = new QHBoxLayout(navigator);
  QPushButton* insert = ScheduleButton(navigator, "DBNavigator1Insert", "挿　入");
  QPushButton* remove = ScheduleButton(navigator, "DBNavigator1Delete", "削　除");
  QPushButton* edit = ScheduleButton(navigator, "DBNavigator1Edit", "編　集");
  QPushButton* post = ScheduleButton(navigator, "DBNavigator1Post", "登　録");
  QPushButton* cancel = ScheduleButton(navigator, "DBNavigator1Cancel", "取　消");
  for (QPushButton* button : {insert, remove, edit, post, cancel}) navigator_layout->addWidget(button);
  third->addWidget(navigator);
  // The hidden 実　行 buttons: Button3 builds, Button2 does nothing.
  QPushButton* run = ScheduleButton(this, "Button3", "実　行");
  run->setVisible(false);
  QPushButton* idle = ScheduleButton(this, "Button2", "実　行");
  idle->setVisible(false);
  third->addStretch();
  layout->addLayout(third);

  grid_ = new TLibXGrid(this);
  grid_->setObjectName("LibXGrid1");
  grid_->SetColumns(model_.GridColumns());
  editing_ = EditDataGrid(*grid_);
  layout->addWidget(grid_, 1);

  // The model calls this from Button1Click with the options it has worked out, so the model needs
  // no knowledge of the preview window.
  model_.Print = [this](const TFundJournalPrintOptions& options) {
    PreviewBasicFundJournal(model_.Program(), options, this);
  };
  // Turns a navigator command of the model into a click handler. The returned lambda holds copies
  // of the dialog pointer and the command, so it stays valid after this local is gone. The reload
  // follows each command because the commands change the table behind the grid, not the grid
  // itself.
  auto navigate = [this](void (BasicFundJournalModel::*command)()) {
    return [this, command] {
      Guarded([this, command] { (model_.*command)(); });
      grid_->Model().Rows().Reload();
    };
  };
  connect(insert, &QPushButton::clicked, this, navigate(&BasicFundJournalModel::NavigatorInsert));
  connect(remove, &QPushButton::clicked, this, navigate(&BasicFundJournalModel::NavigatorDelete));
  connect(edit, &QPushButton::clicked, this, navigate(&BasicFundJournalModel::NavigatorEdit));
  connect(post, &QPushButton::clicked, this, navigate(&BasicFundJournalModel::NavigatorPost));
  connect(cancel, &QPushButton::clicked, this, navigate(&BasicFundJournalModel::NavigatorCancel));
  connect(page, &QLineEdit::textChanged, this, [this](const QString& text) { model_.Edit1 = text.toStdString(); });
  // The grid lets go of the source while the table is rebuilt, so it does not follow a table in
  // the middle of a build. It is attached again without looking at the result: a refused build
  // leaves the last rows, which are then shown once more.
  connect(run, &QPushButton::clicked, this, [this] {
    grid_->SetDataSource(nullptr);
    Guarded([this] { model_.Button3Click(); });
    grid_->SetDataSource(&model_.Source());
  });
  connect(print, &QPushButton::clicked, this, [this] { Guarded([this] { model_.Button1Click(); }); });
  connect(excel, &QPushButton::clicked, this, [this] { Guarded([this] { grid_->CopyExcel(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  // Made on creation, as the screen is.
  Guarded([this] { model_.FormCreate(); });
  // Attached only after FormCreate, so the first build runs with no grid following it.
  grid_->SetDataSource(&model_.Source());
}

// Members are destroyed before QDialog deletes its child widgets. Without this the grid would
// outlive model_ and still point at its data source.
Tkihonmeisai::~Tkihonmeisai() { grid_->SetDataSource(nullptr); }

// Accept, reject and the 閉じる button all arrive here. Returning before QDialog::done leaves the
// dialog open, which is how a failed commit refuses the close. Once closed_ is set the commit is
// skipped.
void Tkihonmeisai::done(int result) {
  // 閉じる stores the text being typed first.
  if (!closed_ && !editing_->Commit()) return;
  CloseGridScreenOnce(closed_, {&grid_, 1}, [this] { model_.FormClose(); });
  QDialog::done(result);
}

}  // namespace app
