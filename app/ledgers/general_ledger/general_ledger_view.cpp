/*
 * Builds the general ledger's dialog and the CSV export's file-name dialog, and carries clicks to
 * the model and the model's state back to the widgets. The ledger's command buttons go through
 * Run, which guards the command, activates the model again and ends in Repaint. The first
 * showEvent starts the model and queues a step that connects the grid to the model's source.
 * Closing comes through done, which takes the grid off that source before the model closes.
 */
#include "app/ledgers/general_ledger/general_ledger_view.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "app/controls/edit_ex_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/general_ledger/general_ledger_print.h"
#include "app/ledgers/ledger_screen_view.h"
#include "app/core/handler_guard.h"
#include "app/core/text_helpers.h"
#include "platform/ui/qt_line_text.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::Cp932String;

QString MotocyouText(const Cp932String& text) { return QString::fromStdString(text.ToUtf8()); }

// The tax-class column shows its class centred.
class CentredLedgerColumn : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base fills the option from the index and may set an alignment of its own, so the
    // centring has to come after it.
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
  }
};

// The position of `zei` among the grid's columns.
constexpr int kTaxClassColumn = 2;

}  // namespace

Tmotocyou::Tmotocyou(TProgram& program, TCsvFileRequest* csv_request, QWidget* owner)
    : QDialog(owner), model_(program, csv_request) {
  setObjectName("motocyou");
  resize(1024, 690);
  auto* layout = new QVBoxLayout(this);

  // The button row fits a 1024-pixel screen with close spacing.
  auto* top = new QHBoxLayout;
  top->setSpacing(4);
  QPushButton* period = LedgerButton(this, "Button2", "期間変更");
  top->addWidget(period);
  // Repaint writes through from_ and to_, so both boxes must exist before the constructor's last
  // line.
  AddLedgerPeriodBoxes(this, top, from_, to_);
  QPushButton* account = LedgerButton(this, "Button1", "科目選択");
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  QPushButton* sub_account = LedgerButton(this, "Button3", "補助科目");
  edit2_ = new QLineEdit(this);
  edit2_->setObjectName("Edit2");
  for (QLineEdit* edit : {edit1_, edit2_}) {
    // The names come from the model through Repaint; typing here would have no way back to it.
    edit->setReadOnly(true);
    edit->setMaximumWidth(120);
  }
  top->addWidget(account);
  top->addWidget(edit1_);
  top->addWidget(sub_account);
  top->addWidget(edit2_);
  QPushButton* print = LedgerButton(this, "Button7", "印　　刷");
  QPushButton* index = LedgerButton(this, "Button6", "インデックス");
  index->setToolTip(platform::CaptionText("インデックスのタックシール印刷"));
  QPushButton* excel = LedgerButton(this, "Button5", "エクセル出力");
  QPushButton* all_excel = LedgerButton(this, "Button10", "全科目エクセル");
  for (QPushButton* button : {print, index, excel, all_excel}) top->addWidget(button);
  top->addStretch();
  label6_ = new QLabel(this);
  label6_->setObjectName("Label6");
  label6_->setMinimumWidth(24);
  // QLabel has no double-click signal, so the dialog watches the label's events in eventFilter.
  label6_->installEventFilter(this);
  button9_ = LedgerButton(this, "Button9", "CSV出力");
  QPushButton* close = LedgerButton(this, "BitBtn1", "閉じる");
  top->addWidget(button9_);
  top->addWidget(close);
  top->addWidget(label6_);
  layout->addLayout(top);

  auto* second = new QHBoxLayout;
  edit3_ = AddLedgerCountBox(this, second);
  second->addSpacing(16);
  second->addWidget(new QLabel(
      platform::CaptionText("空白 対象外　０非課税　１課税　２課税個別対応科目　３使途特定　４不特定"), this));
  second->addStretch();
  panel4_ = new QWidget(this);
  panel4_->setObjectName("Panel4");
  panel4_->setAutoFillBackground(true);
  // The selector matches the panel by its object name, so the colour does not spread to the note
  // and the button inside it.
  panel4_->setStyleSheet("#Panel4 { background: #ffffe0; }");
  auto* panel4_layout = new QHBoxLayout(panel4_);
  panel4_layout->setContentsMargins(4, 2, 4, 2);
  // The note takes two lines where a 1024-pixel screen has no room for one.
  auto* note = new QLabel(platform::CaptionText("日付を変更した場合は「期間変更」ボタンを押して、再計算をしてください。"), panel4_);
  note->setWordWrap(true);
  note->setMinimumWidth(240);
  panel4_layout->addWidget(note, 1);
  button4_ = LedgerButton(panel4_, "Button4", "伝票の訂正");
  panel4_layout->addWidget(button4_);
  second->addWidget(panel4_);
  layout->addLayout(second);

  grid_ = new TLibXGrid(this);
  grid_->setObjectName("DBGrid1");
  grid_->SetReadOnly(true);
  grid_->SetColumns(model_.GridColumns());
  // The view does not take ownership of a column's delegate; making the grid its parent gets it
  // deleted with the grid.
  grid_->setItemDelegateForColumn(kTaxClassColumn, new CentredLedgerColumn(grid_));
  layout->addWidget(grid_, 1);

  layout->addLayout(LedgerSumsRow(this, sums_));

  // The program is captured by reference and used at a later print, so it must outlive the dialog.
  model_.ShowLedgerReport = [this, &program](const TLedgerPrintJob& job) {
    PreviewWithoutRedraw(this, [&] { PreviewGeneralLedger(program, job, this); });
  };
  model_.SetScreenVisible = [this](bool visible) {
    // Hiding a modal dialog would end it: the ledger only steps back while
    // the voucher screen is open over it.
    setEnabled(visible);
  };
  connect(account, &QPushButton::clicked, this, [this] { Run([this] { model_.Button1Click(this); }); });
  connect(sub_account, &QPushButton::clicked, this, [this] { Run([this] { model_.Button3Click(this); }); });
  connect(period, &QPushButton::clicked, this, [this] { Run([this] { model_.Button2Click(this); }); });
  connect(button4_, &QPushButton::clicked, this, [this] { Run([this] { model_.Button4Click(this); }); });
  connect(excel, &QPushButton::clicked, this, [this] { Run([this] { model_.Button5Click(); }); });
  connect(all_excel, &QPushButton::clicked, this, [this] { Run([this] { model_.Button10Click(); }); });
  connect(index, &QPushButton::clicked, this, [this] { Run([this] { model_.Button6Click(this); }); });
  connect(print, &QPushButton::clicked, this, [this] { Run([this] { model_.Button7Click(this); }); });
  connect(button9_, &QPushButton::clicked, this, [this] { Run([this] { model_.Button9Click(this); }); });
  // QDialog::reject calls done, so this button takes the same way out as other closings, without
  // Run.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Fills the widgets from the model before the first showing; it needs all of them built, so it
  // stays last.
  Repaint();
}

// The grid is a child widget and is destroyed by the base class, after model_ is gone. It must let
// go of the model's source here, also when the dialog is destroyed without passing through done.
Tmotocyou::~Tmotocyou() { grid_->SetDataSource(nullptr); }

void Tmotocyou::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Show events come again whenever the dialog is shown anew; the model is started on the first
  // one alone.
  if (shown_once_) return;
  shown_once_ = true;
  Run([this] { model_.FormShow(); });
  // The first activation opens the account picker once the screen is up.
  QTimer::singleShot(0, this, [this] {
    Run([this] {
      // Connected before the activation, and left alone if the grid already has this source.
      if (grid_->DataSource() != &model_.Source()) grid_->SetDataSource(&model_.Source());
      model_.FormActivate(width(), this);
    });
  });
}

bool Tmotocyou::eventFilter(QObject* watched, QEvent* event) {
  if (watched == label6_ && event->type() == QEvent::MouseButtonDblClick) {
    // The model decides whether the CSV button shows; the Repaint that follows makes the change
    // visible.
    model_.Label6DblClick();
    Repaint();
    // True stops the event here, so the label itself does not get the double-click.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// The way from a button to the model. A command that throws skips the activation after it, and
// before the first showing there is no activation at all. Repaint stands outside the guarded part
// because a command may change anything on the screen.
template <class Command>
void Tmotocyou::Run(Command command) {
  Guarded([&] {
    command();
    // Coming back from a picker or a dialog activates the screen again.
    if (shown_once_) model_.FormActivate(width(), this);
  });
  Repaint();
}

// Copies the model's state to the widgets, one way. It runs after commands, so a value set
// directly on one of these widgets lasts until the next call.
void Tmotocyou::Repaint() {
  setWindowTitle(QString::fromStdString(model_.Caption()));
  from_->setText(QString::fromStdString(model_.PeriodFrom()));
  to_->setText(QString::fromStdString(model_.PeriodTo()));
  // The chart's indent means nothing in a field of one name.
  platform::ShowTextFromStart(*edit1_, MotocyouText(TrimSpaces(model_.Edit1(), "L")));
  platform::ShowTextFromStart(*edit2_, MotocyouText(TrimSpaces(model_.Edit2(), "L")));
  edit3_->setText(MotocyouText(model_.Edit3()));
  sums_[0]->SetText(model_.EditEx1());
  sums_[1]->SetText(model_.EditEx2());
  sums_[2]->SetText(model_.EditEx3());
  // Hides the note together with the correction button, as both are children of the panel.
  panel4_->setVisible(model_.Panel4Visible());
  button4_->setEnabled(model_.Button4Enabled());
  button9_->setVisible(model_.Button9Visible());
  const std::vector<TGridColumn> columns = model_.GridColumns();
  // New columns are set when their number or the width of column 5 has changed; a change in
  // another column's width alone is not noticed. The sizes are compared first, so index 5 is read
  // from two lists of equal length, which must hold at least six columns.
  if (grid_->Model().Rows().Columns().size() != columns.size() ||
      grid_->Model().Rows().Columns()[5].Width != columns[5].Width)
    grid_->SetColumns(columns);
  // The rows behind the grid can change without a change in its columns, so they are reloaded on
  // every call.
  grid_->Model().Rows().Reload();
}

void Tmotocyou::done(int result) {
  if (!closed_) {
    // Set before the work starts, so a second call, or one made while the model is closing, does
    // not close it again.
    closed_ = true;
    Guarded([&] {
      // Comes before FormClose, so the grid is not reading rows while the model closes.
      grid_->SetDataSource(nullptr);
      model_.FormClose();
    });
  }
  // Outside the guarded part and last: the base hides the dialog and ends its modal loop.
  QDialog::done(result);
}

// The request is kept by reference and written on OK, so it must live as long as the dialog.
TCsv::TCsv(TCsvFileRequest& request, QWidget* owner) : QDialog(owner), request_(request) {
  setObjectName("Csv");
  setWindowTitle(platform::CaptionText("CSV出力"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(platform::CaptionText("出力ファイル名の入力"), this));
  auto* row = new QHBoxLayout;
  file_name_ = new QLineEdit(MotocyouText(request.FileName), this);
  file_name_->setObjectName("FileNameEdit1");
  file_name_->setMinimumWidth(360);
  QPushButton* browse = LedgerButton(this, "Button1", "参照");
  row->addWidget(file_name_);
  row->addWidget(browse);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(browse, &QPushButton::clicked, this, [this] {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added to a name typed without a suffix: "ledger" comes back as "ledger.CSV".
    dialog.setDefaultSuffix("CSV");
    dialog.setNameFilter(platform::CaptionText("CSVファイル (*.CSV)"));
    dialog.selectFile(file_name_->text());
    // A chosen file goes into the edit box, where it can still be changed; the request keeps its
    // old name until OK.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      file_name_->setText(dialog.selectedFiles().front());
  });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    Guarded([&] {
      // Stored before accept, so the caller finds the new name once the dialog has ended, and a
      // conversion that throws does not reach accept. Cancel leaves the request as it was.
      request_.FileName = Cp932String::FromUtf8(file_name_->text().toStdString());
      accept();
    });
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

}  // namespace app
