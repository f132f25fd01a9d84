#pragma once
// The department breakdown's totals: per consolidation column the amounts
// of every account (`Bumonbetu`) and every fund-statement line
// (`Bumonbetu2`) of the work folder, with the level totals, the subtotal
// columns and the total column. They work on what the consolidation of the
// charts and of the journal left there, so they run right after it, in the
// order CalcA, CalcB, CalcG, CalcE.
//
// Column k is the consolidation column, not the department number; the
// line's `FlgT` in the consolidated journal names it. Each step reads its
// table once, sums in memory and writes every row back once; the
// consolidated journal is read once for both CalcA and CalcB: CalcA sums
// its counted lines per pair of accounts and column, and the CalcB that
// follows for the same period and modes routes each pair once. When the
// consolidation right before CalcA is handed a TBreakdownLines, CalcA takes
// the lines it counted as they were written and reads no journal.

#include <memory>
#include <vector>

#include "app/program/program.h"
#include "app/totals/column_pair_sums.h"
#include "app/totals/calc2.h"
#include "app/totals/consolidation_journal.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"

namespace app {

// What a run asks of the breakdown besides the period.
struct TBreakdownChoices {
  // Closing-adjustment vouchers (`FlgU` 1): 0 counted, 1 left out, 2 only
  // those; unsettled vouchers (`FlgV` 1): 0 counted, 1 left out.
  TVoucherModes modes;
  // "FlgH=999の科目の出力" is "しない": the rows with `FlgH` 999 or 990 are
  // deleted before the level totals.
  bool omit_unlisted = false;
};

// The consolidated journal's lines counted as the journal consolidation
// writes them (THeigou3::MergeVouchers), with the selection CalcA applies
// when it reads the journal: the period from `start` to `end` inclusive and
// the voucher modes. Usable once the consolidation has written every line.
class TBreakdownLines : public TWrittenLines {
 public:
  TBreakdownLines(platform::TDateTime start, platform::TDateTime end, const TVoucherModes& modes);
  ~TBreakdownLines() override;

  void Begin(platform::TDataSet& journal, int source_lines) override;
  void Line(const TWrittenLine& line) override;
  void End() override;

 private:
  friend class TBreakdownTotals;
  struct TReading;

  std::unique_ptr<TReading> reading_;  // between Begin and End
  TCountedRange range_;
  TColumnPairSums lines_;
  bool whole_ = false;  // End heard after the last Begin
};

class TBreakdownTotals : public platform::TComponent {
 public:
  // The tables are made on the data module's session and work folder
  // ("WWW"), closed.
  explicit TBreakdownTotals(platform::TComponent* owner = nullptr);
  ~TBreakdownTotals() override;

  // Accounts: each column's movement of the period (from `start` to `end`
  // inclusive) added to what the consolidation put into `部門`k, the
  // balance-sheet difference and the carried line, the level totals of the
  // sixty column values and the total column over the ordinary columns.
  void CalcA(platform::TDateTime start, platform::TDateTime end, const TDeptColumns& columns,
             const TBreakdownChoices& choices);
  // The same from the lines `written` counted while the consolidation wrote
  // them, when it wrote them all and counted them for this period and
  // these modes (they are taken, and serve once); else from the journal.
  void CalcA(platform::TDateTime start, platform::TDateTime end, const TDeptColumns& columns,
             const TBreakdownChoices& choices, TBreakdownLines& written);
  // Fund lines: the period's fund movements per column (from the lines the
  // CalcA before counted, when it counted this period and these modes;
  // else, or when a side finds no fund line, from the journal), the carried funds
  // "#0020" and "#1020" from the fund accounts of `Bumonbetu` (so after
  // CalcA), the level totals, the difference lines (`FlgH` 215) and the
  // total column. A side whose fund line is missing is booked nowhere and
  // listed in Unrouted().
  void CalcB(platform::TDateTime start, platform::TDateTime end, const TDeptColumns& columns,
             const TBreakdownChoices& choices);
  // Subtotal columns (`F1` 2 to 5) of both tables: each the sum of the
  // ordinary columns to its right up to the next column of its level or a
  // higher one.
  void CalcG(const TDeptColumns& columns);
  // Both tables for display: on posting and total lines every used amount
  // column holds a number; the columns above the column count are empty.
  void CalcE(const TDeptColumns& columns);

  // The sides of the last CalcB that found no fund line.
  const std::vector<TUnroutedAmount>& Unrouted() const { return unrouted_; }

  kura::TKuraTable* BumonbetuTB;   // Bumonbetu, the accounts
  kura::TKuraTable* Bumonbetu2TB;  // Bumonbetu2, the fund lines
  kura::TKuraTable* Denpyou1TB;    // denpyou1, the consolidated journal
  kura::TKuraQuery* DeleteQuery;   // the deletion of the unlisted rows

 private:
  kura::TKuraTable* MakeWorkTable(const char* name, const char* table);
  void RunCalcA(platform::TDateTime start, platform::TDateTime end, const TDeptColumns& columns,
                const TBreakdownChoices& choices, TBreakdownLines* written);

  std::vector<TUnroutedAmount> unrouted_;
  TColumnPairSums counted_;  // CalcA's lines, for the CalcB after it
};

}  // namespace app
