#pragma once
// The survey tables `CBumonbetu` (activity statement lines 1 to 27, balance
// sheet 28 to 60) and `CBumonbetu2` (fund receipts 1 to 29, payments 30 to
// 60) of the work folder: the breakdown rows summed by their survey line
// `FlgI`, then the fixed rules of a few lines. The rules work on the lines
// in memory; the tables keep their line names and get every amount anew.

#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/cp932.h"

namespace app {

class TDM;

inline constexpr int kSurveyLineCount = 60;
// The total (position 0) and department columns 1 to 20.
inline constexpr int kSurveyAmounts = 21;

using TSurveyAmount = std::optional<long long>;  // whole yen; empty as in the table

struct TSurveyLine {
  // Whether breakdown rows were summed into the line: only such a line
  // takes their flags; the others keep the flags the table holds.
  bool Summed = false;
  std::optional<int> FlgA, FlgB, FlgC;
  std::array<TSurveyAmount, kSurveyAmounts> Amounts{};
};

// Lines by `FlgI`, 1 to 60, each present.
using TSurveyLines = std::map<int, TSurveyLine>;

TSurveyLines EmptySurveyLines();

// One breakdown row: its survey line and amounts.
struct TSurveySource {
  std::optional<int> FlgI;
  std::optional<int> FlgA, FlgB, FlgC;
  std::array<TSurveyAmount, kSurveyAmounts> Amounts{};
};

// Sums the rows into the lines by `FlgI` (rows without a line are dropped);
// a sum over empty amounts only stays empty.
TSurveyLines SumSurveyLines(const std::vector<TSurveySource>& rows);

// Target line := the sum of `lines` (empty when all are empty).
void SetLineToSum(TSurveyLines& survey, int target, std::initializer_list<int> lines);

// The activity statement and balance sheet's rules: 11 = 9 + 10; the sign
// pairs (19, 20), (21, 22), (26, 27); lines 23 to 25 without departments.
void ApplyActivitySurveyRules(TSurveyLines& survey);

// The fund statement's rules: line 13 also into line 12 (by its number),
// then 24, 52 and 55 as sums of their lines.
void ApplyFundSurveyRules(TSurveyLines& survey);

// Reads `Bumonbetu` and `Bumonbetu2`, applies the rules and writes every
// line's flags and amounts into `CBumonbetu` and `CBumonbetu2` (the 60
// numbered lines appended first when a table is empty). Engine errors
// propagate.
void BuildSurveyTotals(TDM& dm);

// Reads a survey table's lines back (empty `FlgI` rows left out).
TSurveyLines ReadSurveyLines(const std::string& table);

// The corporation's name on the survey pages: without its first "学校法人"
// and then its first full-width blank. CP932 in and out.
platform::Cp932String SurveyCorporationName(const platform::Cp932String& name);

// Pages of a columnar statement: the first with the total and columns 1 to
// 3, then four columns a page.
int SurveyPageCount(int dept_column_count_with_total);

// A balance-sheet amount: thousands separators, right-aligned in ten places;
// a negative amount as "△" before its padded absolute value. UTF-8.
std::string SurveyAmountText(long long yen);

}  // namespace app
