#pragma once
// The department breakdown's print options (TBumonPForm) without their
// widgets: the options kept in the settings store, the title and period of
// the chosen statement, its rows copied into `wkBmn`, and the number of
// report runs the department columns take. The runs themselves are made in
// breakdown_report_print.h.

#include <array>
#include <vector>

#include "app/ledgers/departments/dept_totals_model.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

inline constexpr char kBreakdownPrintCaption[] = "BumonPForm";
// The settings store's row of these options.
inline constexpr int kBreakdownPrintRegistId = 205;

struct TBreakdownPrintOptions {
  int Statement = 0;     // RadioGroup3, the tab of the screen
  int ZeroAccounts = 1;  // P1 "０円の科目": 0 印刷する, 1 印刷しない
  int ZeroLarge = 1;     // P7 "大科目の0円": 0 印刷する, 1 印刷しない
  int SubLevels = 2;     // P2 "小・中科目の印刷"
  int PageBreak = 1;     // P4 "改ページ": 0 す　る, 1 しない
  int PageNumbers = 0;   // P5 "ページ数の印刷": 0 す　る, 1 しない
  int Shading = 0;       // P8 "網掛け"
  int Orientation = 0;   // P10: 0 縦置, 1 横置
  int PaperSize = 0;     // P11: 0 A4用紙, 1 A3用紙
  platform::Cp932String StartPage{"1"};      // S3 開始ページ番号
  platform::Cp932String RowHeight{"16"};     // S1 行間隔
  platform::Cp932String FontSize{"9"};       // S2 科目名のフォントサイズ
  platform::Cp932String AmountFontSize{"9"}; // S5 金額のフォントサイズ
  platform::Cp932String Columns;             // S4 列数, from the screen
};

// What every run of one print reads.
struct TBreakdownPrintPlan {
  platform::Cp932String Title, Period1, Period2;
  int Runs = 1;
  int PerPage = 6;
  platform::Cp932String StartPage;
  TBreakdownPrintOptions Options;
  int ZeroAccountLevel = 4;
  int RowHeight = 16, FontSize = 9, AmountFontSize = 9;
  std::array<int, 51> Hidden{};
  // The screen's titles of the department columns (entry p: column p + 1).
  std::vector<platform::Cp932String> Titles;
};

// The statement's printed title (UTF-8).
const char* BreakdownTitle(int statement);
// The next fiscal year of a period starting on `start`: the same day a year
// later up to the day before the same day two years later; a start on
// 29 February takes 28 February.
void NextYearPeriod(platform::TDateTime start, platform::TDateTime& from, platform::TDateTime& to);

class BreakdownPrintModel {
 public:
  BreakdownPrintModel(TProgram& program, const TBreakdownPrintRequest& request);

  TProgram& Program() { return program_; }
  TBreakdownPrintOptions& Options() { return options_; }
  // 3 while "大科目の0円" is "印刷する", 4 otherwise.
  int ZeroAccountLevel() const { return zero_account_level_; }
  bool ZeroLargeVisible() const { return options_.ZeroAccounts == 1; }
  bool StartPageVisible() const { return options_.PageNumbers == 0; }
  // The hidden columns passed over so far, carried from run to run.
  int& DeptColumnSkip() { return dept_column_skip_; }

  // Loads the stored options (the column count stays the screen's).
  void FormShow();
  void RadioGroup7Click(int index);
  // Writes the options back, the column count too.
  void FormClose();

  // Print steps 1 to 4: the settings, the title and periods, the rows into
  // `wkBmn` and the runs. False, with a message and nothing done, for a
  // column count below 1; a row height or font size that is not an integer
  // raises the conversion error before anything is read.
  bool Button2Click(TBreakdownPrintPlan& plan);

 private:
  void CopyRows(int statement);

  TProgram& program_;
  TBreakdownPrintRequest request_;
  TBreakdownPrintOptions options_;
  int zero_account_level_ = 4;
  int dept_column_skip_ = 0;
};

}  // namespace app
