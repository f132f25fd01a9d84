#pragma once
// The rules every writer of the master charts keeps, in one place so that
// the chart screens and the imports refuse the same rows: five-character
// account codes, unique codes and fund line numbers, sub-account codes
// "001" to "999", `A00` 0 or 100, and names that fit their fields. A name
// that is too long is refused, never cut: cutting CP932 text by bytes could
// split a character.

#include <string>
#include <vector>

#include "app/masters/charts/chart_records.h"

namespace app {

enum class TChartFault {
  None,
  AccountCodeLength,    // not exactly five single-byte characters
  DuplicateAccountCode,
  MissingSNo,
  DuplicateSNo,
  SubAccountCode,       // not three digits "001" to "999"
  DuplicateSubAccount,
  A00NotAllowed,        // neither empty, 0 nor 100
  AccountNameTooLong,   // more than 40 bytes
  SubAccountNameTooLong,  // more than 20 bytes
};

// One refused row: which table and row (position from 0), and why.
struct TChartProblem {
  std::string table;
  int row = 0;
  TChartFault fault = TChartFault::None;
  friend bool operator==(const TChartProblem&, const TChartProblem&) = default;
};

class ChartRules {
 public:
  static TChartFault CheckAccountCode(const platform::Cp932String& code);
  static TChartFault CheckSubAccountCode(const platform::Cp932String& code);
  static TChartFault CheckA00(TFlag a00);
  static TChartFault CheckAccountName(const platform::Cp932String& name);
  static TChartFault CheckSubAccountName(const platform::Cp932String& name);

  // Every row of the three masters checked alone and against the others;
  // empty when the charts may be stored.
  static std::vector<TChartProblem> CheckCharts(const std::vector<TKamokuRow>& accounts,
                                                const std::vector<TKamoku2Row>& fund_lines,
                                                const std::vector<THojokamokuRow>& sub_accounts);

  // The message a screen shows for `fault` (CP932; empty for None).
  static platform::Cp932String Message(TChartFault fault);
};

}  // namespace app
