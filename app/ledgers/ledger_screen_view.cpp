/*
 * Builds the widgets the ledger screens have in common and hands them back through return values
 * or reference parameters, so that the screen can fill them later. The widgets belong to the given
 * parent, while their object names are fixed, so one screen should use each helper once.
 * PreviewWithoutRedraw stands apart: it brackets a callback with the screen's redraw state.
 */
#include "app/controls/amount_column_view.h"
#include "app/ledgers/ledger_screen_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/controls/edit_ex_view.h"
#include "platform/ui/qt_text.h"

namespace app {

QPushButton* LedgerButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(platform::CaptionText(caption), parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

void AddLedgerPeriodBoxes(QWidget* parent, QHBoxLayout* row, QLineEdit*& from, QLineEdit*& to) {
  from = new QLineEdit(parent);
  from->setObjectName("DBEdit1");
  to = new QLineEdit(parent);
  to->setObjectName("DBEdit2");
  for (QLineEdit* edit : {from, to}) {
    edit->setReadOnly(true);
    edit->setMinimumWidth(100);
    edit->setMaximumWidth(100);
    edit->setStyleSheet("QLineEdit { color: white; background: blue; font-weight: bold; padding: 0px; }");
  }
  row->addWidget(from);
  row->addWidget(new QLabel(platform::CaptionText("～"), parent));
  row->addWidget(to);
}

QLineEdit* AddLedgerCountBox(QWidget* parent, QHBoxLayout* row) {
  row->addWidget(new QLabel(platform::CaptionText("件数"), parent));
  auto* count = new QLineEdit(parent);
  count->setObjectName("Edit3");
  count->setReadOnly(true);
  count->setMaximumWidth(64);
  count->setAlignment(Qt::AlignRight);
  row->addWidget(count);
  return count;
}

QHBoxLayout* LedgerSumsRow(QWidget* parent, TEditEx* (&sums)[3]) {
  // The row has no parent yet; the caller has to put it into a layout.
  auto* row = new QHBoxLayout;
  // The stretch comes first and takes the spare width, which pushes the caption and sums to the
  // right.
  row->addStretch();
  row->addWidget(new QLabel(platform::CaptionText("累計合計"), parent));
  for (int i = 0; i < 3; ++i) {
    sums[i] = new TEditEx(parent);
    sums[i]->setObjectName(QString("EditEx%1").arg(i + 1));
    sums[i]->setReadOnly(true);
    sums[i]->SetAlignment(TAlignment::taRightJustify);
    sums[i]->setMaximumWidth(140);
    FitAmountBox(*sums[i]);
    row->addWidget(sums[i]);
  }
  row->addSpacing(24);
  return row;
}

void PreviewWithoutRedraw(QWidget* screen, const std::function<void()>& preview) {
  // Redraw is switched back on by both ways out, since a preview that throws would otherwise leave
  // the screen frozen. The exception still reaches the caller.
  screen->setUpdatesEnabled(false);
  try {
    preview();
  } catch (...) {
    screen->setUpdatesEnabled(true);
    throw;
  }
  screen->setUpdatesEnabled(true);
}

}  // namespace app
