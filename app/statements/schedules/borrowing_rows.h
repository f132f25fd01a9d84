#pragma once
// The rows of the borrowings schedule (借入金明細書), kept in the data
// folder's table `kariiremeisai`: one row per lender (sub-account) of each
// borrowing account (`FlgH` 210, 220, 221) and an account row ("999") for
// the account that receives transfers to short-term borrowings (`FlgH` 221),
// with the balances of the period's totals and the period's movements from
// the work journal. The user's rate, term and remark (`tekiyou1` to
// `tekiyou3`) last as long as the row.

#include <string>
#include <vector>

#include "app/program/program.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

// Creates `kariiremeisai` when it is missing. A table of an older layout (a
// field of the current one missing, or a text field of another size) moves
// into the current layout by field name, every rate, term and remark with
// it: the new table is made under a name no table has, and the old one is
// dropped only once the new one holds every row. True when it moved one; an
// error (EDatabaseError) leaves the old table as it was.
bool PrepareBorrowingTable();

// What the journal's lines count for: the period of the work header and the
// voucher modes the totals ran with, so that the movements agree with the
// balances.
struct TBorrowingScope {
  platform::TDateTime start = 0, end = 0;
  TVoucherModes modes;
};

// The work header's period and the program's voucher modes.
TBorrowingScope ReadBorrowingScope(TProgram& program);

// Whether a line dated `day` with the closing-adjustment mark `flg_u` and
// the unsettled mark `flg_v` is one of the period's movements.
bool BorrowingLineCounts(platform::TDateTime day, int flg_u, int flg_v, const TBorrowingScope& scope);

struct TBorrowingBuild {
  bool migrated = false;
  // Lender rows that left the sub-account master but carry the user's text,
  // kept because the user said No: "code-sub name" as UTF-8.
  std::vector<std::string> kept;
};

// Rebuilds the rows from the work folder's totals and journal (the period
// dialog and the totals ran). Lender rows whose sub-account left the master
// are deleted; those with the user's text only after a question naming
// them (No keeps them, their amounts emptied so that they do not print).
TBorrowingBuild BuildBorrowingRows(TProgram& program);

}  // namespace app
