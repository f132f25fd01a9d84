#pragma once
// The texts the slip settings screen puts into the layouts of formats 4 and
// 6 to 10 (slip_layout_print.h): the creation date, the total line, the
// addressee names by department and the slip kinds each format prints. No
// Qt.

#include <optional>
#include <string>
#include <vector>

#include "app/statements/slips/slip_form_request.h"

namespace app {

// The slip kinds of `Cyosyo.kubun`.
enum class TSlipKind { Payment = 0, Income = 1, Transfer = 2 };

// "作成日　" and the date as 'yyyy"年"mm"月"dd"日"'.
Cp932String SlipCreationDateText(platform::TDateTime date);
// "金 額 ", the total as "%10.0m" (the yen sign "\" before the figure with
// thousands separators, right-aligned in ten characters) and "-".
Cp932String SlipTotalLineText(double total);

// The organisation and person names of department `bumon` (1: Edit18 and
// Edit19, 2 and 3: Edit20 and Edit21, 4: Edit22 and Edit23); none for any
// other department.
struct TSlipAddressee {
  Cp932String Organisation, Person;
};
std::optional<TSlipAddressee> SlipAddresseeOf(const TSlipRequest& request, std::optional<int> bumon);

// One print of a layout format: the layout and the kind it is filtered to
// (none: every row).
struct TSlipLayoutPrint {
  std::string Layout;  // under reports/
  std::optional<TSlipKind> Kind;
};

// The prints of format `index` (RadioGroup1: 3 書式４, 5 書式６, 6 書式７,
// 7 書式８, 8 書式９, 9 書式１０), in order, before the kinds without rows
// are left out; empty for the other formats.
std::vector<TSlipLayoutPrint> SlipLayoutPrints(int index, int radio_group2);

// The filter text of a kind ("kubun=1").
Cp932String SlipKindFilter(TSlipKind kind);

}  // namespace app
