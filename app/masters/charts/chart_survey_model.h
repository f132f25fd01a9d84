#pragma once
// The survey tab of the chart screen, shown under the product code
// "vesQ7K3" alone: the accounts and the fund lines beside the lines of the
// department survey form (`CBumonbetu`, `CBumonbetu2` of the work folder),
// "科目名読込" refilling those lines from the program folder's files, and
// the double-click that gives the current account the line's `FlgI` and
// moves on, so that a run of accounts is mapped by repeated double-clicks.

#include <array>
#include <string>
#include <vector>

#include "app/masters/charts/chart_records.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

// The sub-tabs: "勘定科目" (the activity chart and `CBumonbetu`) and
// "資金科目" (the fund chart and `CBumonbetu2`).
enum class TSurveySide { Accounts = 0, FundLines = 1 };

// An account or fund line as the left grid shows it.
struct TSurveyAccount {
  TFlag SNo;  // the fund line's key; empty for an account
  platform::Cp932String code;
  platform::Cp932String name;
  TFlag FlgA;
  TFlag FlgI;
};

// A line of the survey form as the right grid shows it.
struct TChartSurveyLine {
  int FlgI = 0;
  platform::Cp932String name;
};

class ChartSurveyModel {
 public:
  // `database` is the chart screen's: "AAA" or a template folder.
  ChartSurveyModel(TProgram& program, std::string database) : program_(program), database_(std::move(database)) {}

  // Whether the product shows the tab.
  static bool Shown(const TProgram& program);

  // Reads both sides' accounts and survey lines.
  void Open();

  const std::vector<TSurveyAccount>& Accounts(TSurveySide side) const { return accounts_[Index(side)]; }
  const std::vector<TChartSurveyLine>& Lines(TSurveySide side) const { return lines_[Index(side)]; }
  int AccountRow(TSurveySide side) const { return account_rows_[Index(side)]; }
  void SetAccountRow(TSurveySide side, int row);

  // "科目名読込": both "CBumonbetu.CSV" and "CBumonbetu2.CSV" of the program
  // folder must be there, else the message and nothing changes. Each table
  // is emptied and refilled from its file by position (header skipped); a
  // file that does not read leaves both tables as they were.
  bool ReadNames();

  // A double-click on survey line `line_row`: the current account takes its
  // `FlgI` and is stored, and the cursor moves to the next account.
  void LineDblClick(TSurveySide side, int line_row);

 private:
  static int Index(TSurveySide side) { return static_cast<int>(side); }
  void LoadAccounts(TSurveySide side);
  void LoadLines(TSurveySide side);

  TProgram& program_;
  std::string database_;
  std::array<std::vector<TSurveyAccount>, 2> accounts_;
  std::array<std::vector<TChartSurveyLine>, 2> lines_;
  std::array<int, 2> account_rows_{};
};

}  // namespace app
