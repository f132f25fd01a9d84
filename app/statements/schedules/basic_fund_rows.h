#pragma once
// The rows of the basic-fund schedule (基本金明細表), kept in the data
// folder's table `kihonkinmeisai`: a skeleton of headings for the four kinds
// of basic fund, a block of four rows per fixed asset (`FlgG` 800) that moved
// in the period, the amounts of the second to fourth funds (`FlgG` 802 to
// 804) and a block of totals, all from the period's account totals. The
// user may edit every cell and insert rows; the builder writes only its
// amounts, the names of the asset blocks and the text of the movement total.

#include <string>
#include <vector>

namespace kura {
class TKuraTable;
}

namespace app {

class TProgram;

inline constexpr char kBasicFundTable[] = "kihonkinmeisai";

struct TBasicFundBuild {
  // Asset blocks that left the selection but carry the user's text, kept
  // because the user said No: "code name" as UTF-8.
  std::vector<std::string> kept;
};

// Creates `kihonkinmeisai` when missing and brings it up to date from the
// work folder's account totals (the period dialog and the totals ran). The
// block of an asset (code between 11000 and 12000) that no longer moved is
// deleted; one with the user's 未組入高 or 摘要 only after a question naming
// it (No keeps it, its amounts emptied).
TBasicFundBuild BuildBasicFundRows(TProgram& program);

// The block of totals ("90000") recounted from the rows the table holds, so
// that the printed totals equal the printed rows: a row the user deleted
// (or whose amount the user changed) counts as printed. 前期繰越高 sums the
// "200" rows of the second to fourth funds and the first fund's row
// ("00001", "001"); the movement the "400" rows of the asset blocks and the
// "300" and "400" rows of the funds. `table` is the open `kihonkinmeisai`
// (not in edit); false, and nothing changed, when it is read-only.
bool RecountBasicFundTotals(kura::TKuraTable& table);

}  // namespace app
