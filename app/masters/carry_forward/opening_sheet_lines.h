#pragma once
// The lines of the opening balance sheet: the debit-side accounts on the
// left and the credit-side accounts on the right, paired by their place on
// each side, and a closing line (number 1000) that carries the two side
// totals; written into the work table `WTBL9` that the layout prints.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/masters/carry_forward/opening_rows.h"

namespace kura {
class TKuraTable;
}

namespace app {

// One balance-sheet row as the sheet reads it; texts CP932.
struct TSheetSource {
  std::string code, name;
  TOpeningFlag FlgA, FlgB, FlgC, FlgD, FlgE, FlgG;
  TOpeningAmount Opening, Before, Difference;  // 期首繰越, 前残高, 差異
};

struct TSheetOptions {
  int ZeroAccounts = 0;  // "０円の科目": 0 印刷する, 1 印刷しない
  int SmallItems = 0;    // "小科目の印刷": 0 印刷する, 1 印刷しない
};

inline constexpr int kSheetClosingLine = 1000;

// Line number -> its debit half (left) and credit half (right); a half
// without an account is empty.
struct TSheetLine {
  std::optional<TSheetSource> left, right;
};
using TSheetLines = std::map<int, TSheetLine>;

// The lines of the rows of one department in side order.
TSheetLines PairOpeningSheet(const std::vector<TSheetSource>& rows, const TSheetOptions& options,
                             const TOpeningVariant& variant);

// The department's balance-sheet rows of `Mkamoku` in side order, read
// through the closed component `table`.
std::vector<TSheetSource> ReadSheetSources(kura::TKuraTable& table, int dept);

// `WTBL9` of the work folder deleted, made again and filled with `lines`.
void WriteOpeningSheetTable(const TSheetLines& lines);

// The work table's name.
inline constexpr char kOpeningSheetTable[] = "WTBL9";

}  // namespace app
