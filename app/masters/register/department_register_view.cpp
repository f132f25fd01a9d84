/*
 * Builds the register dialog and connects its widgets to the model. Button clicks, activation,
 * double clicks and accepted cell edits go through Run, which calls the model, reports an
 * exception, redraws from the model and closes the dialog if the model asked for it. The widgets
 * keep no state of their own that matters: Repaint overwrites what they show. A new action that
 * changes the model should therefore also go through Run, or the screen falls behind.
 */
#include "app/masters/register/department_register_view.h"

#include <QButtonGroup>
#include <QEvent>
#include <limits>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/controls/grid_editing_view.h"
#include "platform/data/abort.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

QPushButton* RegisterButton(QWidget* parent, const char* name, const char* utf8, const char* hint = nullptr) {
  auto* button = new QPushButton(platform::CaptionText(utf8), parent);
  button->setObjectName(name);
  // QDialog lets an auto-default button react to Enter; switching that off keeps Enter free for
  // moving through the grid and the edits.
  button->setAutoDefault(false);
  if (hint) button->setToolTip(platform::CaptionText(hint));
  return button;
}

QLabel* RegisterLabel(QWidget* parent, const char* utf8) {
  return new QLabel(platform::CaptionText(utf8), parent);
}

}  // namespace

TBumonM::TBumonM(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName("BumonM");
  setWindowTitle(platform::CaptionText("会計（部門）の登録"));
  auto* layout = new QHBoxLayout(this);

  // The 20 rows match the model's 20 departments, row i being department i + 1. Column 0 is the
  // code, 1 the name, 2 the class, and the rules below rely on these numbers.
  grid_ = new QTableWidget(20, 3, this);
  grid_->setObjectName("DBGrid1");
  grid_->setHorizontalHeaderLabels({platform::CaptionText("コード"), platform::CaptionText("会計の名称"), platform::CaptionText("集計区分")});
  grid_->verticalHeader()->hide();
  grid_->setColumnWidth(0, 50);
  grid_->setColumnWidth(1, 260);
  grid_->setColumnWidth(2, 80);
  grid_->setMinimumWidth(410);
  TGridEditingRules rules;
  // The code is the record's key and cannot be edited.
  rules.Editable = [](int, int column) { return column == 1 || column == 2; };
  rules.Store = [this](int row, int column, const QString& text) { return StoreCell(row, column, text); };
  rules.Enter = [this](int row, int column) { return EnterFrom(row, column); };
  editing_ = new TGridEditing(grid_, std::move(rules));
  layout->addWidget(grid_);

  auto* side = new QVBoxLayout;
  auto* choice = new QGroupBox(platform::CaptionText("雛形科目の選択"), this);
  choice->setObjectName("RadioGroup1");
  auto* choice_layout = new QVBoxLayout(choice);
  templates_ = new QButtonGroup(this);
  const char* kTemplates[] = {"教育・管理一体型の科目マスタ【雛型】", "教育・管理分離型の科目マスタ【雛型】"};
  // The button ids are the model's template indexes, so the order of the captions has to follow
  // the model's, with one caption for each template.
  for (int i = 0; i < kRegisterTemplateCount; ++i) {
    auto* radio = new QRadioButton(platform::CaptionText(kTemplates[i]), choice);
    templates_->addButton(radio, i);
    choice_layout->addWidget(radio);
  }
  // idClicked is sent for a user's click and not for setChecked, so the selection made in Repaint
  // does not come back here.
  connect(templates_, &QButtonGroup::idClicked, this, [this](int id) { model_.SetTemplateChoice(id); });
  side->addWidget(choice);
  side->addWidget(RegisterLabel(this, "集計区分は通常１としますが、\n２及び３にすると、［計］の部門になります。"));
  auto* buttons = new QHBoxLayout;
  run_ = RegisterButton(this, "Button2", "実　行", "勘定科目の設定画面になります。");
  cancel_ = RegisterButton(this, "BitBtn1", "キャンセル", "データフォルダを作成しないで終了します。");
  chart_edit_ = RegisterButton(this, "Button1", "科目編集",
                               "雛形科目のカスタマイズ（変更）が出来ます。\nただし、雛形科目を変更する必要は特にはありません。");
  buttons->addWidget(run_);
  buttons->addWidget(cancel_);
  buttons->addWidget(chart_edit_);
  side->addLayout(buttons);
  connect(run_, &QPushButton::clicked, this, [this] { Run([&] { model_.Button2Click(); }); });
  connect(cancel_, &QPushButton::clicked, this, [this] { Run([&] { model_.BitBtn1Click(); }); });
  connect(chart_edit_, &QPushButton::clicked, this, [this] { Run([&] { model_.Button1Click(this); }); });

  auto* moves = new QGroupBox(this);
  moves->setObjectName("Panel2");
  auto* moves_layout = new QVBoxLayout(moves);
  auto* warning = RegisterLabel(moves,
                                "【部門移動、挿入、削除】\n安易にに行わないでください。\n"
                                "止もを得ず行う場合は、バックアップコピーを取って行ってください。");
  warning->setStyleSheet("color: red");
  moves_layout->addWidget(warning);
  auto* move_row = new QHBoxLayout;
  move_row->addWidget(RegisterLabel(moves, "部門移動"));
  from_ = new QLineEdit(moves);
  from_->setObjectName("Edit1");
  from_->setMaxLength(2);
  from_->setFixedWidth(40);
  to_ = new QLineEdit(moves);
  to_->setObjectName("Edit2");
  to_->setMaxLength(2);
  to_->setFixedWidth(40);
  // Enter in the first number goes on to the second instead of starting the move.
  connect(from_, &QLineEdit::returnPressed, to_, [this] { to_->setFocus(); });
  move_row->addWidget(from_);
  move_row->addWidget(RegisterLabel(moves, "→\n←"));
  move_row->addWidget(to_);
  auto* move = RegisterButton(moves, "Button3", "部門移動の実行");
  move_row->addWidget(move);
  moves_layout->addLayout(move_row);
  auto* edit_row = new QHBoxLayout;
  auto* remove = RegisterButton(moves, "Button5", "部門削除");
  auto* insert = RegisterButton(moves, "Button6", "部門挿入");
  edit_row->addWidget(remove);
  edit_row->addWidget(insert);
  moves_layout->addLayout(edit_row);
  connect(move, &QPushButton::clicked, this, [this] {
    // The texts are passed on as typed; the model turns them into numbers and refuses the bad
    // ones.
    Run([&] { model_.Button3Click(platform::FromQString(from_->text()), platform::FromQString(to_->text())); });
  });
  // The current row is read at the moment of the click, so the operation applies to the row the
  // cursor is on then.
  connect(insert, &QPushButton::clicked, this, [this] { Run([&] { model_.Button6Click(CurrentCode()); }); });
  connect(remove, &QPushButton::clicked, this, [this] { Run([&] { model_.Button5Click(CurrentCode()); }); });
  side->addWidget(moves);

  manual_ = RegisterLabel(this, "部門集計区分についての\n詳細な説明はここをダブルクリック");
  manual_->setObjectName("Label5");
  manual_->setStyleSheet("background: #ffff80");
  // QLabel has no double-click signal, so this label and the blank one below are watched through
  // eventFilter.
  manual_->installEventFilter(this);
  side->addWidget(manual_);
  hidden_spot_ = new QLabel(this);
  hidden_spot_->setObjectName("Label6");
  hidden_spot_->setFixedSize(24, 24);
  hidden_spot_->installEventFilter(this);
  side->addWidget(hidden_spot_);
  side->addStretch();
  layout->addLayout(side);
  resize(840, 640);
}

void TBumonM::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs at each showing, so the rows are reloaded and the template choice is judged again
  // whenever the dialog appears.
  Run([&] { model_.FormActivate(); });
}

bool TBumonM::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == manual_) Run([&] { model_.ManualLabelDblClick(); });
    if (watched == hidden_spot_) Run([&] { model_.RevealTemplateChoice(); });
  }
  // The event is passed on after the action rather than swallowed, so the labels still get their
  // normal handling.
  return QDialog::eventFilter(watched, event);
}

// Qt reports -1 when no cell is current; that counts as department 1. Row 6 is department 7.
int TBumonM::CurrentCode() const { return grid_->currentRow() < 0 ? 1 : grid_->currentRow() + 1; }

// Enter: the next column; from the name the next row's name.
TGridCell TBumonM::EnterFrom(int row, int column) const {
  // From the name in row 3 Enter goes to the name in row 4, passing over the class. In the last
  // row it goes from the name to the class and then stays there. From a class in an earlier row it
  // goes to the next row's name.
  const int last = grid_->rowCount() - 1;
  if (column == 1 && row < last) return {row + 1, 1};
  if (column < 2) return {row, column + 1};
  if (row < last) return {row + 1, 1};
  return {row, column};
}

bool TBumonM::StoreCell(int row, int column, const QString& text) {
  if (row < 0 || row >= 20) return false;
  // Stays false if the model throws, because Run catches the exception before the assignment takes
  // place; the edit then counts as not stored.
  bool stored = false;
  if (column == 1) {
    Run([&] { stored = model_.SetName(row + 1, platform::FromQString(text)); });
    return stored;
  }
  // The class is a whole number as the books hold it; empty clears it.
  const TGridAmount kind = ParseGridAmount(text.toStdString());
  // The range is tested before the cast to int below, which would otherwise change a value that
  // does not fit. An empty cell is valid and carries no value, so it is stored as 0.
  if (!kind.valid || (kind.value && (*kind.value < std::numeric_limits<int>::min() ||
                                      *kind.value > std::numeric_limits<int>::max()))) {
    platform::ShowMessage(platform::Cp932String::FromUtf8("集計区分は数字で入力してください。"));
    return false;
  }
  Run([&] { stored = model_.SetKind(row + 1, kind.value ? static_cast<int>(*kind.value) : 0); });
  return stored;
}

// Common path for actions on the model. `work` is finished when this returns, so callers may
// capture their locals by reference.
void TBumonM::Run(const std::function<void()>& work) {
  // Remembered beforehand, so a change in the count shows that this very action moved departments
  // or tried to.
  const int resets = model_.GridResets();
  try {
    work();
  } catch (...) {
    // Exceptions are handled here because they must not travel through Qt's event loop; the redraw
    // below still takes place.
    platform::HandleApplicationException();
  }
  Repaint();
  // Back to the first department's name, since after a move the old row may hold a different
  // department.
  if (model_.GridResets() != resets) grid_->setCurrentCell(0, 1);
  // Comes last, so the dialog closes on an up-to-date display.
  if (model_.CloseRequested()) Finish();
}

void TBumonM::Finish() {
  // The dialog result carries the decision: accepted means the chart screen should follow,
  // rejected means a cancel.
  if (model_.ChartScreenRequested())
    accept();
  else
    reject();
}

void TBumonM::Repaint() {
  for (int i = 0; i < 20; ++i) {
    const TDeptRegisterRow& row = model_.Rows()[i];
    auto* code = new QTableWidgetItem(QString::number(row.code));
    code->setFlags(code->flags() & ~Qt::ItemIsEditable);
    // setItem takes ownership of the new item and deletes the one it replaces, so a pointer to a
    // cell's item must not be kept across a repaint.
    grid_->setItem(i, 0, code);
    grid_->setItem(i, 1, new QTableWidgetItem(platform::ToQString(row.Bumonmei)));
    // Class 0 is shown as a blank cell, the counterpart of StoreCell, which turns a blank back
    // into 0.
    grid_->setItem(i, 2, new QTableWidgetItem(row.F1 ? QString::number(row.F1) : QString()));
  }
  for (QAbstractButton* button : templates_->buttons()) button->setEnabled(model_.TemplateChoiceEnabled());
  // button() returns null for an id that has no button, in which case the selection stays as it
  // is.
  if (QAbstractButton* chosen = templates_->button(model_.TemplateChoice())) chosen->setChecked(true);
  chart_edit_->setVisible(model_.ChartEditVisible());
  cancel_->setEnabled(model_.CancelEnabled());
}

}  // namespace app
