/*
 * Changes link rows in memory and saves them with SaveLinkRow, either one row at a time by hand or
 * in a pass over the fund rows. The pass depends on the account links, so those must be in place
 * before it runs. The two Typed functions check text from a cell and leave the output untouched
 * when they refuse it.
 */
#include "app/journal/link/link_edits.h"

#include <limits>
#include <string>

#include "app/controls/grid_editing.h"
#include "app/core/text_helpers.h"
#include "platform/ui/message_box.h"

namespace app {

bool TypedSchoolCode(const Cp932String& typed, Cp932String& code) {
  // Trimming comes before the length check, so surrounding blanks do not count. Text of blanks
  // alone passes and gives an empty code.
  const Cp932String trimmed = TrimSpaces(typed);
  if (trimmed.size() > 5) {
    platform::ShowMessage(Cp932String::FromUtf8("コードは5文字以内で入力してください。"));
    return false;
  }
  code = trimmed;
  return true;
}

bool TypedWholeNumber(const Cp932String& typed, const char* column, std::optional<int>& number) {
  const TGridAmount read = ParseGridAmount(typed.ToUtf8());
  // The range is checked before the cast to int: 3000000000 is above 2147483647 and is refused
  // instead of being narrowed.
  if (!read.valid || (read.value && (*read.value < std::numeric_limits<int>::min() ||
                                     *read.value > std::numeric_limits<int>::max()))) {
    platform::ShowMessage(Cp932String::FromUtf8(std::string(column) + "は数字で入力してください。"));
    return false;
  }
  number = read.value ? std::optional<int>(static_cast<int>(*read.value)) : std::nullopt;
  return true;
}

bool LevelIn(const std::optional<int>& flag, std::initializer_list<int> levels) {
  if (!flag) return false;
  for (int level : levels)
    if (*flag == level) return true;
  return false;
}

TLinkClick LinkRowToSchool(TLinkKind kind, std::vector<TLinkRow>& rows, int& current, const TChartLine& school,
                           std::initializer_list<int> levels) {
  if (!LevelIn(school.flags[0], {0})) return TLinkClick::Ignored;
  // The caller's row may be -1 when no cell is current, so it is checked before it is used as an
  // index.
  if (current < 0 || current >= static_cast<int>(rows.size())) return TLinkClick::Ignored;
  TLinkRow& row = rows[static_cast<std::size_t>(current)];
  if (!LevelIn(row.S[0], levels)) return TLinkClick::NotNeeded;
  row.GCode = school.code;
  row.GName = school.name;
  if (IsFundKind(kind)) row.GSNo = school.SNo;
  if (kind != TLinkKind::Link) row.G = school.flags;
  SaveLinkRow(kind, row);
  // The direct route's accounts and fund lines move on to rows of level 0
  // or 10; the converter's fund lines to 0, 10 or 8 (the levels it links).
  const bool wide = kind == TLinkKind::LinkCFD;
  // Example: from row 4 of 8, with level 1 in row 5 and level 10 in row 6, the cursor goes to row
  // 6. If nothing matches, next reaches 8 and the cursor goes to row 7, whatever its level.
  int next = current + 1;
  while (next < static_cast<int>(rows.size()) &&
         !(wide ? LevelIn(rows[static_cast<std::size_t>(next)].S[0], {0, 10, 8})
                : LevelIn(rows[static_cast<std::size_t>(next)].S[0], {0, 10})))
    ++next;
  current = next < static_cast<int>(rows.size()) ? next : static_cast<int>(rows.size()) - 1;
  return TLinkClick::Linked;
}

void ClearSchoolSide(TLinkRow& row) {
  row.GSNo.reset();
  row.GCode = Cp932String();
  row.GName = Cp932String();
  row.G = TLinkFlags{};
}

void AutoLinkFunds(TLinkKind fund_kind, std::vector<TLinkRow>& fund_rows, const std::vector<TLinkRow>& account_rows,
                   const std::vector<TChartLine>& school_funds, bool reset) {
  // The reset clears rows of every level, including those the pass below skips. Without it, a row
  // that finds no match keeps its earlier link.
  if (reset)
    for (TLinkRow& row : fund_rows) {
      ClearSchoolSide(row);
      SaveLinkRow(fund_kind, row);
    }
  for (TLinkRow& row : fund_rows) {
    if (!LevelIn(row.S[0], {0, 10})) continue;
    const TLinkRow* account = nullptr;
    if (!row.SCode.empty())
      for (const TLinkRow& a : account_rows)
        if (a.SCode == row.SCode) {
          account = &a;
          break;
        }
    if (account != nullptr && !account->GCode.empty()) {
      for (const TChartLine& line : school_funds)
        if (line.code == account->GCode && line.flags[2] == row.S[2]) {
          row.GCode = line.code;
          row.GSNo = line.SNo;
          row.GName = line.name;
          row.G = line.flags;
          break;
        }
    }
    SaveLinkRow(fund_kind, row);
  }
}

}  // namespace app
