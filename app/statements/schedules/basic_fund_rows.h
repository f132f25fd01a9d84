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

}  // namespace app
