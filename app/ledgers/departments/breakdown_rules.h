#pragma once
// The rules of the department breakdown print that need no data: how many
// runs a statement takes, which department columns each run places in its
// slots, the row filter by level, which rows print, their printed names,
// the side captions, the shading and the page numbers.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/cp932.h"

namespace app {

// The statements of the print options, in the order of the screen's tabs.
enum TBreakdownStatement {
  kBreakdownBalanceSheet = 0,
  kBreakdownActivity = 1,
  kBreakdownFund = 2,
  kBreakdownActivityBudget = 3,
  kBreakdownFundBudget = 4,
  kBreakdownNextActivityBudget = 5,
  kBreakdownNextFundBudget = 6,
  kBreakdownPersonnel = 7,
  kBreakdownPersonnelBudget = 8,
  kBreakdownNextPersonnelBudget = 9,
};
inline constexpr int kBreakdownStatementCount = 10;
// The department columns a statement holds.
inline constexpr int kBreakdownColumnCount = 20;

bool IsActivityStatement(int statement);   // 1, 3, 5
bool IsFundStatement(int statement);       // 2, 4, 6
bool IsPersonnelStatement(int statement);  // 7, 8, 9
bool IsNextYearStatement(int statement);   // 5, 6, 9

// Runs for `visible` department columns at `per_page` (at least 1) a page:
// the last run always keeps a slot for the total.
int BreakdownRunCount(int visible, int per_page);

// One slot of a run: its caption and the field of `wkBmn` it prints (empty:
// the slot prints nothing).
struct TBreakdownSlot {
  platform::Cp932String Caption;
  std::string Field;  // CP932 bytes
  friend bool operator==(const TBreakdownSlot&, const TBreakdownSlot&) = default;
};

// The slots of run `run` (from 0) of `runs` at `per_page` a page: positions
// from run × per_page + `skip`, passing over the positions marked hidden
// (`hidden[p]` 1), captions from `titles[p]` (the screen's title of column
// p + 1) without blanks; the last run's last slot is the total. `skip`
// grows by the hidden positions passed over.
std::vector<TBreakdownSlot> ChooseBreakdownSlots(int run, int per_page, int runs, int& skip,
                                                 const std::array<int, 51>& hidden,
                                                 const std::vector<platform::Cp932String>& titles);

// The report query's row filter by statement and "小科目・中科目の印刷"
// (0 すべて, 1 小科目を除く, 2 会計基準様式, 3 大科目のみ); empty: none.
std::string BreakdownLevelFilter(int statement, int sub_levels);

// What the print rules read of a row of `wkBmn`.
struct TBreakdownRowMarks {
  std::optional<int> FlgA, FlgB, FlgC, FlgG, FlgH;
  // `部門合計` and every `部門１`…`部門２０` zero or empty.
  bool AllZero = false;
};

// Whether the detail band prints the row: the zero rule (`zero_accounts` 1
// leaves out zero rows below `zero_level`), the total and system lines off,
// then the statement's own rule.
bool BreakdownRowPrinted(const TBreakdownRowMarks& row, int statement, int zero_accounts, int zero_level);

// The printed account name of a row.
platform::Cp932String BreakdownRowName(const platform::Cp932String& name, const TBreakdownRowMarks& row,
                                       int statement);

// The side caption over a group; empty where the statement prints none.
platform::Cp932String BreakdownSideCaption(const TBreakdownRowMarks& row, int statement);

// Whether "網掛け" (0 none, 1 level 3, 2 levels 2 and 3, 3 levels 1 to 3)
// shades a row of level `flg_a`.
bool BreakdownRowShaded(int shading, std::optional<int> flg_a);

// "- n -" for page `page` (from 1) of a run starting at `start_text` (1
// when not a number).
platform::Cp932String BreakdownPageNumber(int page, const platform::Cp932String& start_text);


}  // namespace app
