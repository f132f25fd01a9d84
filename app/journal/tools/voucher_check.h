#pragma once
// The voucher check: every line of the journal against the department's
// chart, one listed row per failure. On the way it clears the tax class of a
// side whose account has no default class, and lists that clearing too, so
// that nothing changes in the journal without a row saying so.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/journal/entry/entry_screen_state.h"
#include "engine/components/kura_query.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

// What the check reads of an account of the work-folder chart.
struct TCheckAccount {
  std::string FlgA, FlgB;  // as text
  std::optional<int> FlgH, FlgD;
  std::string FlgF;  // empty: no default tax class
};

// What the check reads of a journal line.
struct TCheckLine {
  int SNo = 0, Sub_No = 0, FlgT = 0;
  platform::TDateTime hizuke = 0;
  std::string Lcode, Rcode, LHcode, RHcode;  // CP932, trimmed
  bool LHasAmount = false, RHasAmount = false;
  bool LHasTax = false, RHasTax = false;
};

// One listed failure (a row of WTBL10); texts CP932.
struct TCheckRow {
  int BumonCD = 0, denpyoNo = 0, denpyoSub = 0;
  std::string LkamokuCD, RkamokuCD, LHkamokuCD, RHkamokuCD;
  platform::TDateTime hizuke = 0;
  std::string Memo;
  friend bool operator==(const TCheckRow&, const TCheckRow&) = default;
};

struct TCheckChart {
  std::map<std::string, TCheckAccount> accounts;
  std::map<std::pair<std::string, std::string>, bool> sub_accounts;
  bool HasSub(const std::string& code, const std::string& sub) const {
    return sub_accounts.count({code, sub}) != 0;
  }
};

// The sides whose tax class the check clears.
struct TClearedSides {
  bool debit = false, credit = false;
};

// Checks one line in the fixed order (tax classes, unknown codes, total
// lines, sub-accounts), appending its rows to `rows`.
TClearedSides CheckLine(const TCheckLine& line, const TCheckChart& chart, std::vector<TCheckRow>& rows);

// The tab's model: the run (仕訳の点検) and the hand-over of a listed voucher.
class VoucherCheckModel {
 public:
  VoucherCheckModel(TProgram& program, TEntryScreenState& state);

  // The entry tab's department box, set on a hand-over and after an
  // all-clear (the screen hosting the tab sets it).
  std::function<void(int dept)> DepartmentBox;

  // Makes WTBL10 anew and fills it; engine errors propagate with the rows
  // written so far left in the table.
  void BitBtn10Click();
  const std::vector<TCheckRow>& Rows() const { return rows_; }
  // A click on listed row `index`: its voucher becomes the one the entry
  // tab opens.
  void RowClick(int index);

  static const char* Hint();

 private:
  TCheckChart ReadChart();
  void MakeResultTable();
  void ClearTax(const TCheckLine& line, TClearedSides sides);
  void WriteRow(const TCheckRow& row);

  TProgram& program_;
  TEntryScreenState& state_;
  std::vector<TCheckRow> rows_;
  kura::TKuraQuery work_;   // WWW: the chart, WTBL10
  kura::TKuraQuery data_;   // AAA: the journal
  kura::TKuraQuery write_;  // AAA: tax classes cleared
  kura::TKuraQuery insert_; // WWW: rows
};

}  // namespace app
