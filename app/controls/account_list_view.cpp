/*
 * Shows a learned account list and the account picker as Qt dialogs over the models' tables.
 * TWKTBL catches keys with an event filter, hands them and the button clicks to TAccountListModel,
 * and closes itself once the model asks for it. Tkamoku_SEL is opened from within the list's
 * picker call and finds its table through AccountPickerInUse(). In both dialogs the grid has to be
 * unbound before the data source is destroyed.
 */
#include "app/controls/account_list_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/lib_x_grid_view.h"
#include "app/program/program.h"
#include "platform/data/data_source.h"
#include "platform/data/abort.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

Cp932String Cp932(const char* utf8) { return Cp932String::FromUtf8(utf8); }

QLabel* HelpLabel(const Cp932String& text, QWidget* parent) {
  auto* label = new QLabel(platform::ToQString(text), parent);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// The model keeps a reference to picker_, which the class declares ahead of model_ so that it is
// built earlier and destroyed later.
TWKTBL::TWKTBL(TProgram& program, TAccountListSide side, QWidget* owner)
    : QDialog(owner), model_(std::make_unique<TAccountListModel>(program, picker_, side)) {
  const bool debit = side == TAccountListSide::Debit;
  setObjectName(debit ? "WKTBL0" : "WKTBL1");
  setWindowTitle(platform::ToQString(model_->Caption()));
  resize(480, 560);
  model_->Open();
  source_ = std::make_unique<platform::TDataSource>(&model_->Table1());

  auto* layout = new QVBoxLayout(this);
  auto* heading = new QVBoxLayout;
  heading->addWidget(HelpLabel(TAccountListModel::HelpText1(), this));
  heading->addWidget(HelpLabel(TAccountListModel::HelpText2(), this));
  legend_ = new QLabel(this);
  legend_->setObjectName("Label3");
  legend_->setVisible(false);
  heading->addWidget(legend_);
  auto* buttons = new QHBoxLayout;
  delete_button_ = new QPushButton(platform::CaptionText("不要科目の削除"), this);
  delete_button_->setObjectName("Button1");
  list_button_ = new QPushButton(platform::CaptionText("科目一覧"), this);
  list_button_->setObjectName("BitBtn3");
  cancel_button_ = new QPushButton(platform::CaptionText("キャンセル"), this);
  cancel_button_->setObjectName("BitBtn2");
  for (QPushButton* button : {delete_button_, list_button_, cancel_button_}) {
    // A QPushButton in a dialog is an auto-default button and would react to Enter; here Enter on
    // the grid has to mean picking the row.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  heading->addLayout(buttons);
  layout->addLayout(heading);

  grid_ = new TLibXGrid(this);
  grid_->setObjectName("DBGrid1");
  grid_->SetReadOnly(true);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->SetColumns({{model_->CodeField(), debit ? Cp932("科目ｺｰﾄﾞ") : Cp932("科目コード"), 90},
                     {"kamokumei", Cp932("貸方科目名"), debit ? 339 : 323}});
  grid_->SetDataSource(source_.get());
  grid_->installEventFilter(this);
  // Key events go to the widget with the focus, so the grid needs a filter of its own. The one on
  // the dialog sees keys that a focused button passes up, such as Escape.
  installEventFilter(this);
  layout->addWidget(grid_, 1);

  // Wraps a click handler: an exception must not leave a slot and run into Qt's event loop, so it
  // is reported here. The close check follows in either case. `work` is captured by value because
  // the connection outlives the constructor.
  auto guarded = [this](auto work) {
    return [this, work] {
      try {
        work();
      } catch (...) {
        platform::HandleApplicationException();
      }
      CloseWhenAsked();
    };
  };
  connect(list_button_, &QPushButton::clicked, this, guarded([this] { model_->BitBtn3Click(this); }));
  connect(cancel_button_, &QPushButton::clicked, this, guarded([this] { model_->BitBtn2Click(); }));
  connect(delete_button_, &QPushButton::clicked, this, guarded([this] {
            model_->Button1Click();
            // The click may have taken the focus, and without it digits and Enter would no longer
            // reach the list.
            grid_->setFocus();
          }));
}

// The grid is a child widget and dies in the base class destructor, after the members. It is
// unbound first so that it does not point to a destroyed source.
TWKTBL::~TWKTBL() {
  grid_->SetDataSource(nullptr);
  source_.reset();
}

// FormActivate() builds the legend and clears the digits, so it runs before the label is filled.
// This happens at each show event.
void TWKTBL::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  model_->FormActivate();
  legend_->setText(platform::ToQString(model_->Legend()));
  grid_->setFocus();
}

bool TWKTBL::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  char typed = 0;
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) typed = '\r';
  else if (key->key() == Qt::Key_Escape) typed = '\x1b';
  else if (watched == grid_ && key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9)
    typed = static_cast<char>('0' + (key->key() - Qt::Key_0));
  // Enter outside the grid goes on to Qt. Escape is taken wherever it is seen, since QDialog's own
  // handling would close the window without clearing the pick.
  if (!typed || (typed == '\r' && watched != grid_)) return QDialog::eventFilter(watched, event);
  try {
    model_->DBGrid1KeyPress(typed, this);
  } catch (...) {
    platform::HandleApplicationException();
  }
  CloseWhenAsked();
  // The key is used up, even after a reported failure, so neither the grid nor the dialog acts on
  // it again.
  return true;
}

void TWKTBL::CloseWhenAsked() {
  // Cancelling ends in accept() too; callers tell it from a choice by the empty pick.
  if (model_->CloseRequested()) accept();
}

Tkamoku_SEL::Tkamoku_SEL(QWidget* owner) : QDialog(owner) {
  setObjectName("kamoku_SEL");
  setWindowTitle(platform::CaptionText("科目選択"));
  resize(420, 560);
  auto* layout = new QVBoxLayout(this);
  grid_ = new TLibXGrid(this);
  grid_->setObjectName("DBGrid1");
  grid_->SetReadOnly(true);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  layout->addWidget(grid_, 1);
  auto* ok = new QPushButton(platform::CaptionText("選択"), this);
  // As the default button it lets Enter choose the current account.
  ok->setDefault(true);
  layout->addWidget(ok);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(grid_, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
  // There is a picker only while TAccountPicker::Show runs. Built at another time, the dialog has
  // an empty grid and no source.
  if (TAccountPicker* picker = AccountPickerInUse()) {
    source_ = std::make_unique<platform::TDataSource>(&picker->Table1());
    grid_->SetColumns({{"code", Cp932("科目コード"), 90}, {Cp932("科目名").bytes(), Cp932("科目名"), 280}});
    grid_->SetDataSource(source_.get());
  }
}

// Same order as in TWKTBL: the grid outlives the members, so it lets go of the source first.
Tkamoku_SEL::~Tkamoku_SEL() {
  grid_->SetDataSource(nullptr);
  source_.reset();
}

}  // namespace app
