#pragma once
// 基本金明細表2 on paper: reports/statements/basic_fund_journal.json over
// the rows of `kihonkin` of the funds ticked and the totals, in `ID` order,
// with the dashes each row's `P1` asks for.

#include "app/statements/schedules/basic_fund_journal_model.h"
#include "platform/report/report.h"

class QWidget;

namespace app {

class TProgram;

platform::TPreparedReport PrepareBasicFundJournal(TProgram& program, const TFundJournalPrintOptions& options);
void PreviewBasicFundJournal(TProgram& program, const TFundJournalPrintOptions& options, QWidget* owner);

}  // namespace app
