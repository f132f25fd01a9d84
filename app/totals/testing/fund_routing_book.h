#pragma once
// The book that the fund routing's tests share: the fund totals and the
// fund ledger run the same journal lines through it, so both are held to
// the same routing.

#include "app/testing/books.h"

namespace app::testing {

// A journal line of one voucher; `right` below 0 repeats `left`.
TBookLine FundJournalLine(int sno, const char* date, const char* debit, const char* credit, Yen left, Yen right = -1);

// `FlgH` 10 and 20, accounts routed to the pseudo lines, an account routed
// by `FlgH` 25 and one whose targets the fund chart lacks.
TBook RoutingBook();

}  // namespace app::testing
