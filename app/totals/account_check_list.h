#pragma once
// The check list of the chart of accounts: every account of the activity
// chart beside the fund-statement lines of the same code, the debit-side
// line (`FlgC` 0) at the left and the credit-side line (`FlgC` 1) at the
// right, in the work table `WTBL` that the chart screen prints.

#include "engine/components/kura_table.h"

namespace app {

class TDM;

// The holder of the check list's tables; it keeps nothing between calls.
class TCalcM : public platform::TComponent {
 public:
  // The tables are made on the data module's session: the data folder's
  // charts ("AAA") and the work folder's `WTBL` ("WWW"), closed.
  explicit TCalcM(TDM& dm, platform::TComponent* owner = nullptr);
  ~TCalcM() override;

  // Makes `WTBL` anew (one row per account in code order; for a posting
  // account its fund lines by code, and for one linked by `FlgH` above 20
  // the last fund line of that `FlgH` at the right) and closes all three
  // tables. The caller opens `WTBL` to print it. Engine errors end the run
  // with the tables closed.
  void BuildAccountCheckList();

  kura::TKuraTable* KamokuTB;   // kamoku, the accounts
  kura::TKuraTable* Kamoku2TB;  // kamoku2, the fund lines
  kura::TKuraTable* WTBLTB;     // WTBL, made anew

 private:
  kura::TKuraTable* MakeTable(const char* name, const char* database, const char* table);
};

}  // namespace app
