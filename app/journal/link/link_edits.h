#pragma once
// The link screens' edits of the link rows held in memory: a manual link of
// the current row to a line of this program's chart, and the automatic link
// of fund lines that follows the account links.

#include <initializer_list>
#include <vector>

#include "app/journal/link/link_tables.h"

namespace app {

enum class TLinkClick { Ignored, NotNeeded, Linked };

// Links rows[current] to `school` (a posting line of this program's chart,
// else Ignored) when the row's level is one of `levels` (else NotNeeded);
// writes the school side the kind keeps, saves the row and moves `current`
// on to the next row whose level is one of `levels`, or to the last row.
TLinkClick LinkRowToSchool(TLinkKind kind, std::vector<TLinkRow>& rows, int& current, const TChartLine& school,
                           std::initializer_list<int> levels);

// True when the flag is set and one of `levels`.
bool LevelIn(const std::optional<int>& flag, std::initializer_list<int> levels);

// The automatic pass over the fund rows (level 0 or 10): product code →
// account link's school code → the first school fund line with that code
// and the same FlgC. `reset` empties every school side first. Saves every
// visited row.
void AutoLinkFunds(TLinkKind fund_kind, std::vector<TLinkRow>& fund_rows, const std::vector<TLinkRow>& account_rows,
                   const std::vector<TChartLine>& school_funds, bool reset);

// Empties the school side of a row (the converter route's Enter and closing).
void ClearSchoolSide(TLinkRow& row);

// A school account code typed into a link grid, blanks around it dropped: at
// most 5 characters, else refused with a message (false).
bool TypedSchoolCode(const Cp932String& typed, Cp932String& code);
// A whole number typed into a number column of the link screens (empty
// clears it); anything else is refused with `column` + "は数字で入力して
// ください。" (false).
bool TypedWholeNumber(const Cp932String& typed, const char* column, std::optional<int>& number);

}  // namespace app
