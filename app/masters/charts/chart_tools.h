#pragma once
// The chart screen's hidden maintenance tools, for the people who prepare
// charts (template charts above all): the copy of the activity accounts'
// names into the fund lines, the renumbering of the fund lines' `SNo` and
// the renumbering of a range of account codes. Each needs a full-access
// login. The renumberings check first and refuse before anything changes:
// temporary numbers no line holds, new codes of five characters that no
// other account has, at most 1,000 accounts, and no voucher line or
// department amount on the codes (they are tools for fresh charts).

#include <string>
#include <vector>

#include "app/masters/charts/chart_records.h"

namespace app {

class TProgram;

// The name a fund line takes from its activity account: blanks removed,
// everything up to "／" removed, the expenditure side without "収益" and
// "益", indented by the level, with "支出" or "収入" at the end. Works on
// characters, never bytes.
platform::Cp932String FundLineName(const platform::Cp932String& account_name, TFlag flg_a, TFlag flg_e,
                                   bool expenditure);

class ChartTools {
 public:
  // `database` is the chart screen's: "AAA" or a template folder.
  ChartTools(TProgram& program, std::string database) : program_(program), database_(std::move(database)) {}

  // "勘定科目の複写".
  bool NameCopy();
  // "連番のﾘﾅﾝﾊﾞﾘﾝｸﾞ": 100, 200, 300 … in the present order.
  bool RenumberSNo();
  // `Tkamoku_Renumber.Button1Click`: the accounts whose codes are the
  // decimal texts of `start` … `end` get `new_start`, `new_start` + 10 …,
  // and the fund lines of their codes with them. Texts that are not numbers
  // count as 0.
  bool RenumberCodes(const platform::Cp932String& start, const platform::Cp932String& end,
                     const platform::Cp932String& new_start);

  // "ＣＳＶ出力": "kamoku.CSV" and "kamoku2.CSV" in the chart's folder, the
  // activity chart with `code`, `科目名`, `FlgA`…`FlgI`, the fund chart with
  // `SNo` first. An existing file is replaced only after Yes.
  bool ExportCsv();
  // "ＣＳＶ入力": each file's columns are bound by the header's field names;
  // a row updates the chart row of its key (`code`, `SNo`) or is appended,
  // and every other column (the allocation percentages and display marks)
  // stays. Every row is checked before anything changes; a bad file
  // changes nothing.
  bool ImportCsv();

  // The folder the CSV files are in, with a final '/'.
  std::string CsvFolder() const;

 private:
  bool FullAccess() const;

  TProgram& program_;
  std::string database_;
};

}  // namespace app
