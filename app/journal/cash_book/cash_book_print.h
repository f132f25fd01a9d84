#pragma once
// The cash book's print "現預金入力" on reports/journal/cash_book.json: the
// visible rows of the work table `InputMoto` with the account, period and
// department in the page header and the four amounts of 再  計  算 in the
// summary.

#include <QString>

#include "platform/report/report.h"

class QWidget;

namespace app {

class CashBookModel;

// What the header's lists show.
struct TCashBookPrintLabels {
  QString Department, Account, SubAccount;
};

// Runs 再  計  算, stores the rows in the work table and prepares the pages.
platform::TPreparedReport PrepareCashBookPrint(CashBookModel& model, const TCashBookPrintLabels& labels);

// The same, shown in the report preview.
void PreviewCashBook(CashBookModel& model, const QString& department, const QString& account,
                     const QString& sub_account, QWidget* owner);

}  // namespace app
