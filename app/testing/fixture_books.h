#pragma once
// One builder for the books the ledger and statement tests share: a named
// fixture book written through the engine into a fresh program and data
// folder, then the report period run as the trial balance's period dialog
// (Tkikan1B) runs it, so that the work charts hold the totals a report
// screen reads.

#include <string>

#include "app/testing/book_program.h"
#include "app/testing/books.h"

namespace app::testing {

// The books with figures worked out by hand (books.h describes each).
enum class TBookName { A, D, T1, T2, T3, S1 };

TBook MakeBook(TBookName name);

// `book` with each statement's total lines moved to the end of the statement
// in key order, the debit total just before the credit total, as in the
// charts the users keep: the screens that show a statement's totals read its
// last two rows. The balance sheet's become "39998"/"39999", the activity
// statement's "59998"/"59999", the fund statement's lines 14/15.
TBook WithClosingTotalLines(TBook book);

// A report period for one department: dates as "yyyy-mm-dd", the dialog's
// choices for adjusting vouchers (0 all, 1 without, 2 only) and unsettled
// vouchers (0 all, 1 without).
struct TBookPeriod {
  int department = 1;
  std::string from = "2024-04-01";
  std::string to = "2024-06-30";
  int adjust = 0;
  int unsettled = 0;
};

class TFixtureBooks {
 public:
  // `root` ends with '/' and exists; the book is written at once.
  TFixtureBooks(const std::string& root, TBookName name);
  TFixtureBooks(const std::string& root, const TBook& book);

  TBookProgram& Books() { return books_; }
  TProgram& Program() { return books_.Program(); }
  TDM& DM() { return books_.DM(); }

  // Chooses the department and presses "実    行" of the period dialog with
  // the period's dates and choices. False when the dialog refused or the
  // totals failed (the message went to the installed message boxes).
  bool RunPeriod(const TBookPeriod& period);

 private:
  TBookProgram books_;
  TBook book_;
};

}  // namespace app::testing
