/*
 * Builds the popup's labels once, empty, and fills them each time the dialog is shown. The show
 * event has the model work out its texts and figures, then copies them into the labels; nothing is
 * calculated here. The model keeps references to the program and the target, so both must outlive
 * the dialog.
 */
#include "app/journal/entry/budget_popup_view.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace app {

namespace {

// For the account and department only, which the model holds as CP932 bytes; its captions and
// amounts are already UTF-8.
QString PopupShow(const Cp932String& text) {
  return QString::fromStdString(platform::Cp932ToUtf8ForDisplay(text.bytes()));
}

}  // namespace

TInput_Work3::TInput_Work3(TProgram& program, TBudgetPopupTarget& target, QWidget* owner)
    : QDialog(owner), model_(program, target) {
  setObjectName(kBudgetPopupName);
  setWindowTitle(QString::fromUtf8("予算・累計額等の情報"));
  setFixedSize(510, 310);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(12);
  QFont big = font();
  big.setPointSize(big.pointSize() + 2);
  // The dialog is the parent of each label and deletes it. Fixed headings pass a null name, since
  // only labels filled later need to be found by name.
  auto label = [this, &big](const QString& text, const char* name) {
    auto* l = new QLabel(text, this);
    if (name) l->setObjectName(name);
    l->setFont(big);
    return l;
  };
  grid->addWidget(label(QString::fromUtf8("科　　　目"), nullptr), 0, 0);
  account_ = label(QString(), "kamokuLBL");
  // Spans columns 1 and 2, so that a long account name can also use the spare width at the right.
  grid->addWidget(account_, 0, 1, 1, 2);
  grid->addWidget(label(QString::fromUtf8("部　　　門"), nullptr), 1, 0);
  dept_ = label(QString(), "BumonLBL");
  grid->addWidget(dept_, 1, 1, 1, 2);
  static const char* const caption_names[] = {"Label2", "Label3", "Label4"};
  static const char* const value_names[] = {"yosanLBL", "ruikeiLBL", "saiLBL"};
  // Index i ties a caption to its value on grid row 2 + i, below the account and department;
  // Repaint relies on the same order.
  for (int i = 0; i < 3; ++i) {
    captions_[i] = label(QString(), caption_names[i]);
    values_[i] = label(QString(), value_names[i]);
    values_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    values_[i]->setMinimumWidth(180);
    values_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    grid->addWidget(captions_[i], 2 + i, 0);
    grid->addWidget(values_[i], 2 + i, 1);
  }
  // Column 2 takes the spare width, which keeps the value boxes from stretching across the dialog.
  grid->setColumnStretch(2, 1);
  layout->addLayout(grid);
  layout->addStretch(1);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(new QLabel(QString::fromUtf8("エンターキーを押しても閉じます。"), this));
  bottom->addStretch(1);
  close_ = new QPushButton(QString::fromUtf8("閉じる"), this);
  close_->setObjectName("BitBtn1");
  close_->setDefault(true);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  bottom->addWidget(close_);
  layout->addLayout(bottom);
}

TInput_Work3::~TInput_Work3() = default;

// FormActivate must come before Repaint, which would otherwise show the figures of the previous
// account.
void TInput_Work3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  model_.FormActivate();
  Repaint();
  // Half the dialog's size is taken off the screen's centre: at 1920 × 1080 from the origin, (959,
  // 539) - (254, 154) puts the corner at (705, 385).
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
  close_->setFocus();
}

void TInput_Work3::Repaint() {
  account_->setText(PopupShow(model_.kamokuLBL()));
  dept_->setText(PopupShow(model_.BumonLBL()));
  // Same order as values_: budget or opening, booked or movement, then difference or balance.
  const std::string values[] = {model_.yosanLBL(), model_.ruikeiLBL(), model_.saiLBL()};
  for (int i = 0; i < 3; ++i) {
    captions_[i]->setText(QString::fromStdString(model_.Captions()[i]));
    values_[i]->setText(QString::fromStdString(values[i]));
  }
}

}  // namespace app
