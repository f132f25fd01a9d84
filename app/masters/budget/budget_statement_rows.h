#pragma once
// What the budget statements and the revised-budget statements print, as
// rules without tables or reports: the selection's SQL from fixed fragments
// chosen by the print options (the department always a parameter), the
// printed name and amounts of a row, the stored options as they come back,
// the revision amounts and titles, and the whole-number boxes of the print
// dialogs.

#include <optional>
#include <stdexcept>
#include <string>

#include "app/masters/budget/budget_rows.h"
#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;

// The print options that choose the rows (choice indexes, first = 0).
struct TStatementSelection {
  int ZeroRows = 0;     // "０円科目の印刷": 0 する, 1 しない
  int LargeRows = 0;    // "大科目の印刷": 0 する, 1 しない
  int DetailRows = 0;   // "小科目の印刷": 0 すべて印刷 … 3 大科目以上
};

// The budget statements' SQL for `kind` (0 to 5; `corrections` for the
// corrections statement of kind 0 or 1). The department is the parameter
// ":B_ID" (and ":B_ID2" for the fund statement's 112 lines).
std::string BudgetStatementSql(int kind, const TStatementSelection& selection, bool corrections = false);
// The revised-budget statements' SQL on `WKTBL` (statement 0 activity, 1
// fund, 2 personnel), which holds only the department's rows.
std::string RevisedBudgetSql(int statement, const TStatementSelection& selection);

// One row of a budget statement as read: the name, the flags, and the
// printed amount columns A, B and the difference D.
struct TBudgetStatementSource {
  Cp932String name;  // 科目名
  TBudgetFlag FlgA, FlgC, FlgG;
  TBudgetAmount A, B, D;
};

struct TBudgetStatementLine {
  Cp932String kamokumei;
  TBudgetAmount kin1, kin2, kin3;
  bool struck = false;     // the difference cell crossed out
  Cp932String side_title;  // "…収入の部" / "…支出の部"
  bool printed = true;
};

// The calculated fields of kinds 0 to 3 (activity: kinds 0 and 2).
TBudgetStatementLine BudgetStatementLine(const TBudgetStatementSource& row, int kind);
// The printed name and whether a row of the revised statements prints
// (statement 0 activity, 1 fund).
TBudgetStatementLine RevisedStatementLine(const TBudgetStatementSource& row, int statement);

// The stored row spacing and left margin as the dialogs show them again: a
// spacing above 10 becomes "5", a margin below 10 "20"; a text that is not
// a number counts as 10 and 20 for these tests.
Cp932String ShownRowSpacing(const Cp932String& stored);
Cp932String ShownLeftMargin(const Cp932String& stored);

// A print box that must hold a whole number and does not: the message names
// the box, and nothing is built.
class EBudgetPrintBox : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The whole number in `text`; EBudgetPrintBox naming `box` (UTF-8) when the
// text is not one.
int WholeNumberOf(const Cp932String& text, const char* box);

// Revision k (1 to 4) of a row: 既定予算額 (the initial budget and the
// corrections before k), 補正予算額 (correction k) and their sum; empty
// amounts count as 0.
struct TRevisionAmounts {
  TYen kin1 = 0, kin2 = 0, kin3 = 0;
  friend bool operator==(const TRevisionAmounts&, const TRevisionAmounts&) = default;
};
TRevisionAmounts RevisionAmounts(const TBudgetRow& row, int revision);
// "第２回資金収支補正予算書" and the like (statement 0 to 2).
Cp932String RevisedBudgetTitle(int revision, int statement);

// The columns of the revised statements in centimetres: the account column,
// the amount columns' width and left edges, and whether the note column
// (3.5 wide from 13.5) prints.
struct TRevisedColumns {
  double account_width, amount_width;
  double amount_left[3];
  bool notes;
};
TRevisedColumns RevisedColumns(bool with_notes);

}  // namespace app
