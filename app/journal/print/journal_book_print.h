#pragma once
// The journal book on paper: reports/journal/journal_book.json over the
// print table the journal book dialog built, a page per day or continuous.

#include "platform/report/report.h"

class QWidget;

namespace app {

class JournalBookModel;
class TProgram;

platform::TPreparedReport PrepareJournalBook(JournalBookModel& model, TProgram& program);
void PreviewJournalBook(JournalBookModel& model, TProgram& program, QWidget* owner);

}  // namespace app
