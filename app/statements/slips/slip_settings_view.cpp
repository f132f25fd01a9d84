/*
 * Builds the slip settings dialog and passes its contents to and from SlipSettingsModel, which
 * holds the settings and decides what each command does. The constructor only lays out controls
 * and wires signals; the first showEvent runs the model's FormShow and FormActivate and then fills
 * the controls. From then on TakeSettings copies the controls into the model before a command, Run
 * executes the command and refreshes which panels show, and ShowSettings copies the model back
 * after an activation. The flags shown_, activating_, printing_ and closed_ decide whether a
 * window activation may rebuild the slip table. Closing takes the settings one last time and hands
 * them to FormClose.
 */
#include "app/statements/slips/slip_settings_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/core/handler_guard.h"
#include "app/statements/slips/slip_layout_print.h"
#include "app/statements/slips/slip_table_fields.h"
#include "engine/components/kura_query.h"
#include "platform/ui/qt_text.h"

namespace app {

using platform::CaptionText;
using platform::Cp932String;

namespace {

// A width of 0 leaves the box to its layout. The hint serves as placeholder and as tooltip, so it
// can still be read once the box has text in it.
QLineEdit* SlipEdit(QWidget* parent, const QString& name, const char* hint = nullptr, int width = 0) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  if (hint != nullptr) {
    edit->setPlaceholderText(CaptionText(hint));
    edit->setToolTip(CaptionText(hint));
  }
  if (width > 0) edit->setFixedWidth(width);
  return edit;
}

QLabel* SlipLabel(QWidget* parent, const char* text) {
  auto* label = new QLabel(CaptionText(text), parent);
  label->setWordWrap(true);
  return label;
}

// Fills the grid column by column and gives each button its index in `items` as id, the number the
// settings store. Eleven formats in 2 columns give rows = (11 + 1) / 2 = 6, so item 7 lands in row
// 1, column 1. `columns` must be at least 1. `group` is an output, owned by the returned box.
QGroupBox* SlipRadioGroup(QWidget* parent, const char* name, const char* caption,
                          const std::vector<const char*>& items, int columns, QButtonGroup*& group) {
  auto* box = new QGroupBox(CaptionText(caption), parent);
  box->setObjectName(name);
  auto* layout = new QGridLayout(box);
  group = new QButtonGroup(box);
  const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    auto* button = new QRadioButton(CaptionText(items[static_cast<std::size_t>(i)]), box);
    group->addButton(button, i);
    layout->addWidget(button, i % rows, i / rows);
  }
  return box;
}

// The parts start at zero because QDate(0, 0, 0) is an invalid date, and QDateEdit::setDate
// ignores invalid dates, leaving the date shown as it was.
QDate SlipQDate(platform::TDateTime value) {
  int year = 0, month = 0, day = 0;
  platform::TryDecodeDate(value, year, month, day);
  return QDate(year, month, day);
}

// The reverse of SlipQDate, used when the settings are taken from the screen.
platform::TDateTime SlipDateOf(const QDate& date) {
  platform::TDateTime value = 0;
  platform::TryEncodeDate(date.year(), date.month(), date.day(), value);
  return value;
}

// An id without a button changes nothing. setChecked does not emit clicked, so loading the
// settings does not set off the format handler connected to idClicked.
void SlipCheck(QButtonGroup* group, int id) {
  if (QAbstractButton* button = group->button(id)) button->setChecked(true);
}

}  // namespace

// The controls stay unfilled until the first showEvent. `program` is captured by reference for the
// table preview and must outlive the dialog, while `request` is shared with it.
Tcyosyosettei::Tcyosyosettei(TProgram& program, std::shared_ptr<TSlipRequest> request, QWidget* owner)
    : QDialog(owner), model_(program, request) {
  setObjectName("cyosyosettei");
  setWindowTitle(CaptionText("調書作成"));
  resize(1222, 802);
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  layout->addLayout(left, 3);
  layout->addLayout(right, 2);

  // The voucher range.
  left->addWidget(SlipLabel(this, "* 伝票番号を入れて下さい。"));
  auto* range = new QHBoxLayout;
  edit2_ = SlipEdit(this, "Edit2", nullptr, 100);
  edit3_ = SlipEdit(this, "Edit3", nullptr, 100);
  range->addWidget(edit2_);
  range->addWidget(new QLabel(CaptionText("～"), this));
  range->addWidget(edit3_);
  range->addStretch();
  left->addLayout(range);

  // Issue date, fiscal year and method.
  date_panel_ = new QWidget(this);
  date_panel_->setObjectName("Panel1");
  auto* date_grid = new QGridLayout(date_panel_);
  date_grid->setContentsMargins(0, 0, 0, 0);
  date_grid->setColumnMinimumWidth(0, 250);
  date_ = new QDateEdit(date_panel_);
  date_->setObjectName("DateTimePicker1");
  date_->setDisplayFormat(CaptionText("yyyy年M月d日"));
  date_->setCalendarPopup(true);
  edit1_ = SlipEdit(date_panel_, "Edit1", "例）　2009年度", 160);
  edit4_ = SlipEdit(date_panel_, "Edit4", "例：現金・預金引落・小切手");
  date_grid->addWidget(SlipLabel(date_panel_, "* 起票日を設定して下さい。"), 0, 0);
  date_grid->addWidget(date_, 0, 1);
  date_grid->addWidget(SlipLabel(date_panel_, "* 年度"), 1, 0);
  date_grid->addWidget(edit1_, 1, 1);
  date_grid->addWidget(SlipLabel(date_panel_, "* 収入・支出方法を記入して下さい。"), 2, 0);
  date_grid->addWidget(edit4_, 2, 1);
  left->addWidget(date_panel_);

  // Kept only: no format prints the fund name.
  edit5_ = SlipEdit(this, "Edit5");
  // Hidden, yet ShowSettings and TakeSettings still carry its text, so the stored value survives a
  // visit to this screen.
  edit5_->hide();
  auto* fund_label = SlipLabel(this, "* 会計名称");
  fund_label->hide();

  auto* grid = new QGridLayout;
  // The same 250 pixel first column as in the date panel, whose margins are zero, so that the
  // boxes of both grids line up.
  grid->setColumnMinimumWidth(0, 250);
  edit6_ = SlipEdit(this, "Edit6", "例）　○○○○　殿");
  grid->addWidget(SlipLabel(this, "* 名称"), 0, 0);
  grid->addWidget(edit6_, 0, 1, 1, 4);
  grid->addWidget(SlipLabel(this, "* 役職名"), 1, 0);
  // Edit7 to Edit14 in two rows of four beside the label: i = 5 is Edit12, in row 2, column 2. The
  // grid's next free row is therefore 3.
  for (int i = 0; i < 8; ++i) {
    seals_[static_cast<std::size_t>(i)] = SlipEdit(this, QString("Edit%1").arg(7 + i));
    grid->addWidget(seals_[static_cast<std::size_t>(i)], 1 + i / 4, 1 + i % 4);
  }
  edit17_ = SlipEdit(this, "Edit17");
  grid->addWidget(SlipLabel(this, "* 書式１の領収書文言"), 3, 0);
  grid->addWidget(edit17_, 3, 1, 1, 4);
  check2_ = new QCheckBox(CaptionText("表示しない"), this);
  check2_->setObjectName("CheckBox2");
  grid->addWidget(SlipLabel(this, "* 書式１の領収書　氏名　印の欄"), 4, 0, 1, 2);
  grid->addWidget(check2_, 4, 2);
  check1_ = new QCheckBox(CaptionText("空白印欄には斜線を入れる"), this);
  check1_->setObjectName("CheckBox1");
  check3_ = new QCheckBox(CaptionText("領収書・請求書の表示しない"), this);
  check3_->setObjectName("CheckBox3");
  grid->addWidget(check1_, 5, 1, 1, 2);
  grid->addWidget(check3_, 5, 3, 1, 2);
  left->addLayout(grid);

  // The account-code range.
  range_panel_ = new QGroupBox(this);
  range_panel_->setObjectName("Panel2");
  auto* range_layout = new QVBoxLayout(range_panel_);
  range_layout->addWidget(SlipLabel(range_panel_,
                                    "下記に科目コード設定すると設定したコード科目が借方にあるときは収入調書が、"
                                    "貸方にあるときには支出調書が出力されます。"));
  range_layout->addWidget(SlipLabel(range_panel_, "空白の場合は、従来通りＦｌｇで判断します。"));
  auto* codes = new QHBoxLayout;
  edit15_ = SlipEdit(range_panel_, "Edit15", nullptr, 100);
  edit16_ = SlipEdit(range_panel_, "Edit16", nullptr, 100);
  codes->addWidget(edit15_);
  codes->addWidget(new QLabel(CaptionText("～"), range_panel_));
  codes->addWidget(edit16_);
  codes->addStretch();
  range_layout->addLayout(codes);
  left->addWidget(range_panel_);

  memo_panel_ = new QWidget(this);
  auto* memo_layout = new QVBoxLayout(memo_panel_);
  memo_layout->setContentsMargins(0, 0, 0, 0);
  memo_layout->addWidget(SlipLabel(memo_panel_, "* 備考"));
  memo1_ = new QPlainTextEdit(memo_panel_);
  memo1_->setObjectName("Memo1");
  memo_layout->addWidget(memo1_);
  left->addWidget(memo_panel_, 1);
  // Takes up the free space when the remarks panel, the only stretching item above it, is hidden;
  // otherwise the remaining panels would spread apart.
  left->addStretch();

  // Formats and their options.
  std::vector<const char*> formats = {"書式１", "書式２", "書式３", "書式４",  "書式５", "書式６",
                                      "書式７", "書式８", "書式９", "書式１０", "書式１１"};
  // Ids count from 0, so 書式１ is stored as 0 and 書式６ as 5.
  right->addWidget(SlipRadioGroup(this, "RadioGroup1", "書式選択", formats, 2, format_));
  radio3_box_ = SlipRadioGroup(this, "RadioGroup3", "摘要名表示",
                               {"摘要１＝相手先　摘要２＝内容", "摘要１＝内容     摘要２＝相手先"}, 1, radio3_);
  right->addWidget(radio3_box_);
  radio2_box_ = SlipRadioGroup(this, "RadioGroup2", "摘要名表示", {"一行印刷", "複数行印刷"}, 1, radio2_);
  right->addWidget(radio2_box_);

  names_panel_ = new QGroupBox(CaptionText("上）団体名　　下）氏名"), this);
  names_panel_->setObjectName("Panel3");
  auto* names_grid = new QGridLayout(names_panel_);
  const char* captions[] = {"県職", "連合", "病院"};
  for (int row = 0; row < 3; ++row) {
    auto* caption = new QRadioButton(CaptionText(captions[row]), names_panel_);
    caption->setAutoExclusive(false);  // captions only: never read nor kept
    names_grid->addWidget(caption, row * 2, 0, 2, 1);
    for (int part = 0; part < 2; ++part) {
      // A reference to the array slot, so the assignment below fills names_. Row 1, part 0 gives
      // names_[2], Edit20 and grid row 2; each caption spans the two boxes of its row.
      QLineEdit*& edit = names_[static_cast<std::size_t>(row * 2 + part)];
      edit = SlipEdit(names_panel_, QString("Edit%1").arg(18 + row * 2 + part));
      names_grid->addWidget(edit, row * 2 + part, 1);
    }
  }
  right->addWidget(names_panel_);
  right->addStretch();

  auto* buttons = new QHBoxLayout;
  auto* print = new QPushButton(CaptionText("調書印刷"), this);
  print->setObjectName("Button3");
  auto* close = new QPushButton(CaptionText("閉じる"), this);
  close->setObjectName("BitBtn1");
  buttons->addStretch();
  buttons->addWidget(print);
  buttons->addWidget(close);
  right->addLayout(buttons);

  // The clicked button is already checked when idClicked arrives, so TakeSettings stores the new
  // format along with any text typed so far, before the model reacts to the click.
  connect(format_, &QButtonGroup::idClicked, this, [this](int id) {
    Run([this, id] {
      TakeSettings();
      model_.RadioGroup1Click(id);
    });
  });
  connect(print, &QPushButton::clicked, this, [this] {
    // A preview closing between two prints of one format must not drop the
    // slip table the next one reads: the activation after the last counts.
    printing_ = true;
    Run([this] {
      TakeSettings();
      model_.Button3Click(this);
    });
    // From here the next WindowActivate runs FormActivate again.
    printing_ = false;
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // The prints reach this screen by its name "cyosyosettei" and read its
  // controls by theirs; format 6's header also reads the last slip account.
  model_.OnBuilt = [this] { setProperty("LastSlipAccount", platform::ToQString(model_.LastSlipAccount())); };
  // The formats that print the slip table show its prints here, over the
  // table just built with its computed fields.
  model_.PrintSlipTable = [this, &program, request] {
    // The query lives only for this call, and no filter is passed, so the preview gets the whole
    // slip table.
    kura::TKuraQuery cyosyo;
    OpenSlipTableData(cyosyo);
    PreviewSlipLayouts(program, *request, cyosyo, this);
  };
  // The form sees every key before its controls.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

// Returning true keeps a plain Enter from the control and from QDialog, which would otherwise
// press its default button. In the remarks it also moves on instead of breaking the line; Enter
// with a modifier such as Shift goes through. The filter is installed at the end of the
// constructor on the children existing then, so new controls must be created before that loop.
bool Tcyosyosettei::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool Tcyosyosettei::event(QEvent* event) {
  // activating_ stops a nested run when a window opened during FormActivate closes and activates
  // this one again. shown_ holds activations back until the first showEvent has begun.
  if (event->type() == QEvent::WindowActivate && shown_ && !activating_ && !printing_ && !closed_) {
    activating_ = true;
    Run([this] {
      // Taken first because ShowSettings below rewrites every box from the model; without this,
      // text typed since the last command would be lost.
      TakeSettings();
      model_.FormActivate();
    });
    ShowSettings();
    activating_ = false;
  }
  return QDialog::event(event);
}

void Tcyosyosettei::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // Activated once here as well: without a window manager the window may
  // never be told it became active, and the slip table must exist.
  Run([this] {
    // No TakeSettings here, unlike on later activations: the boxes have not been filled yet, so
    // the model is the source and ShowSettings brings its values to the screen.
    model_.FormShow();
    model_.FormActivate();
  });
  ShowSettings();
}

// Commands that can change the model's visibility go through here, so that the panels follow once
// Guarded returns.
template <class Command>
void Tcyosyosettei::Run(Command command) {
  Guarded(command);
  ShowVisibility();
}

// Mirrors TakeSettings field by field. A setting added to only one of the two would be lost or
// overwritten at the next activation.
void Tcyosyosettei::ShowSettings() {
  const TSlipSettings& s = model_.Settings();
  edit1_->setText(platform::ToQString(s.Edit1));
  edit2_->setText(platform::ToQString(s.Edit2));
  edit3_->setText(platform::ToQString(s.Edit3));
  edit4_->setText(platform::ToQString(s.Edit4));
  edit5_->setText(platform::ToQString(s.Edit5));
  edit6_->setText(platform::ToQString(s.Edit6));
  for (std::size_t i = 0; i < seals_.size(); ++i) seals_[i]->setText(platform::ToQString(s.SealTitles[i]));
  edit15_->setText(platform::ToQString(s.Edit15));
  edit16_->setText(platform::ToQString(s.Edit16));
  edit17_->setText(platform::ToQString(s.Edit17));
  for (std::size_t i = 0; i < names_.size(); ++i) names_[i]->setText(platform::ToQString(s.Names[i]));
  // The model holds \r\n and the edit works with \n; TakeSettings turns it back, so "A\r\nB" shows
  // as two lines and returns unchanged.
  memo1_->setPlainText(platform::ToQString(s.Memo1).replace("\r\n", "\n"));
  date_->setDate(SlipQDate(s.IssueDate));
  check1_->setChecked(s.CheckBox1);
  check2_->setChecked(s.CheckBox2);
  check3_->setChecked(s.CheckBox3);
  SlipCheck(format_, s.Format);
  SlipCheck(radio2_, s.RadioGroup2);
  SlipCheck(radio3_, s.RadioGroup3);
  ShowVisibility();
}

// Writes straight into the model's settings, with the text just as typed and no checks. Call it
// before a model method that needs what is on the screen.
void Tcyosyosettei::TakeSettings() {
  TSlipSettings& s = model_.Settings();
  s.Edit1 = platform::FromQString(edit1_->text());
  s.Edit2 = platform::FromQString(edit2_->text());
  s.Edit3 = platform::FromQString(edit3_->text());
  s.Edit4 = platform::FromQString(edit4_->text());
  s.Edit5 = platform::FromQString(edit5_->text());
  s.Edit6 = platform::FromQString(edit6_->text());
  for (std::size_t i = 0; i < seals_.size(); ++i) s.SealTitles[i] = platform::FromQString(seals_[i]->text());
  s.Edit15 = platform::FromQString(edit15_->text());
  s.Edit16 = platform::FromQString(edit16_->text());
  s.Edit17 = platform::FromQString(edit17_->text());
  for (std::size_t i = 0; i < names_.size(); ++i) s.Names[i] = platform::FromQString(names_[i]->text());
  // The remarks keep the line breaks of the platform's multi-line edits.
  s.Memo1 = platform::FromQString(memo1_->toPlainText().replace("\n", "\r\n"));
  s.IssueDate = SlipDateOf(date_->date());
  s.CheckBox1 = check1_->isChecked();
  s.CheckBox2 = check2_->isChecked();
  s.CheckBox3 = check3_->isChecked();
  // checkedId is -1 while no button is checked; the model then keeps the value it has.
  if (format_->checkedId() >= 0) s.Format = format_->checkedId();
  if (radio2_->checkedId() >= 0) s.RadioGroup2 = radio2_->checkedId();
  if (radio3_->checkedId() >= 0) s.RadioGroup3 = radio3_->checkedId();
}

// Hidden controls keep their contents and are still read by TakeSettings, so switching formats
// does not clear what was entered for another one.
void Tcyosyosettei::ShowVisibility() {
  const TSlipVisibility& v = model_.Visibility();
  date_panel_->setVisible(v.DatePanel);
  radio3_box_->setVisible(v.RadioGroup3);
  range_panel_->setVisible(v.RangePanel);
  radio2_box_->setVisible(v.RadioGroup2);
  memo_panel_->setVisible(v.Memo1);
  names_panel_->setVisible(v.NamesPanel);
}

// Accepting, rejecting and the window's close button all end here in QDialog, which makes it the
// one place to keep the settings.
void Tcyosyosettei::done(int result) {
  if (!closed_) {
    // Set before the work, so that a second call skips FormClose and a late activation does
    // nothing. Neither closed_ nor shown_ is ever reset, so each opening needs a new dialog
    // object.
    closed_ = true;
    Guarded([&] {
      TakeSettings();
      model_.FormClose();
    });
  }
  QDialog::done(result);
}

}  // namespace app
