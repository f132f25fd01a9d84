#pragma once
// The account totals: the total columns of the selected department's work
// charts (`kamoku` accounts, `hojokamoku` sub-accounts) for a report period,
// from the department's work journal, and the totals by description in the
// work table `WTBL7`. TCalc1 holds the work-folder tables it works on and,
// from its last run, the counted lines summed per pair of accounts, which
// the fund totals route instead of reading the work journal again.
//
// Every row of the work chart takes part. The sums are made in memory over
// one pass of the work journal and written back once per row; the rows
// carry what a row-by-row booking would leave, in whole yen (currency
// values), the ratio `比` as a double.

#include "app/program/program.h"
#include "app/totals/account_pair_sums.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"

namespace app {

class TCalc1 : public platform::TComponent {
 public:
  // The tables are made on the data module's session and work folder
  // ("WWW"), closed.
  explicit TCalc1(TDM& dm, platform::TComponent* owner = nullptr);
  ~TCalc1() override;

  // Totals from `counting_start` (the fiscal start) to `period_end`, the
  // period itself from `period_start`. For a department above 0 it first
  // loads the department's work chart and builds its work journal; for
  // department 0 it works on the work charts and journal as they are.
  // `modes`: closing-adjustment vouchers (`FlgU` 1) 0 counted, 1 left out,
  // 2 only those in the period columns with every other line before the
  // period; unsettled vouchers (`FlgV` 1) 0 counted, 1 left out. Engine
  // errors end the run with the tables as far as they got.
  void CalcA(platform::TDateTime counting_start, platform::TDateTime period_start, platform::TDateTime period_end,
             int dept, const TVoucherModes& modes);
  // Tidies the work `kamoku` for display after all totals: the sixteen
  // amount columns empty become 0, and all become empty on rows whose
  // `FlgA` is empty or 9. `比` stays.
  void CalcC();
  // The same tidying on the work table `WTBL` over `期首繰越` to `比`.
  void CalcC2();

  // The lines the last CalcA counted, per pair of accounts, before the
  // period or in it (complete only when that CalcA ran to its end).
  const TAccountPairSums& FundPairs() const { return fund_pairs_; }

  // The new year's carry-over (bodies in carry_over.cpp). CalcB1 turns the
  // work charts, totalled up to the closing date, into the new year's
  // chart: balance-sheet rows open with their closing balance, activity
  // rows and fund lines take the next year's budget. CalcB2 cuts the data
  // folder's journal to the lines after `closing` and numbers them afresh
  // (`head_pm1` 1: per department, any other value: one sequence). The
  // new journal is built and counted beside the old one, which it replaces
  // only when every remaining line is in it (ECarryOver otherwise).
  void CalcB1();
  void CalcB2(platform::TDateTime closing, int head_pm1);

  // The work-folder tables, open only during a run: exclusively when no
  // other component has them open.
  kura::TKuraTable* KamokuTB;      // kamoku
  kura::TKuraTable* HojokamokuTB;  // hojokamoku
  kura::TKuraTable* Denpyou1TB;    // denpyou1, the work journal
  kura::TKuraTable* WTBL7TB;       // WTBL7, made anew by every CalcA
  kura::TKuraTable* WTBLTB;        // WTBL, the statement rows

 private:
  // Deletes `WTBL7` (a failure, such as a missing table, is passed over)
  // and creates it empty, open.
  void RemakeWtbl7();

  kura::TKuraTable* MakeWorkTable(const char* name, const char* table);

  TDM& dm_;
  TAccountPairSums fund_pairs_;
};

}  // namespace app
