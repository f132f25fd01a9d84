/*
 * Turns slip values into the texts and the print lists of the layout formats. Each function works
 * from its arguments alone and shares no state, so the calls may come in whatever order suits.
 * Text with Japanese characters is written in UTF-8 here and converted to CP932 on the way out. A
 * format number first becomes a list of prints, and the kind of a print then becomes the filter
 * text for its rows.
 */
#include "app/statements/slips/slip_layout_texts.h"

#include <cmath>
#include <cstdio>

#include "platform/data/date_time.h"
#include "platform/data/number_format.h"

namespace app {

Cp932String SlipCreationDateText(platform::TDateTime date) {
  int year = 0, month = 0, day = 0;
  platform::TryDecodeDate(date, year, month, day);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "作成日　%04d年%02d月%02d日", year, month, day);
  return Cp932String::FromUtf8(buffer);
}

Cp932String SlipTotalLineText(double total) {
  // Rounding comes before the sign is chosen, so -0.4 becomes zero and prints as "\0" without a
  // minus.
  const double rounded = std::round(total);
  std::string figure = platform::FormatFloat("#,0", std::fabs(rounded));
  // The platform's currency format: the sign before the yen sign.
  figure = (rounded < 0 ? "-\\" : "\\") + figure;
  // Pads on the left only: "\1,234" has six characters and gets four spaces, while a figure over
  // ten characters stays whole.
  if (figure.size() < 10) figure.insert(0, 10 - figure.size(), ' ');
  return Cp932String(Cp932String::FromUtf8("金 額 ").bytes() + figure + "-");
}

std::optional<TSlipAddressee> SlipAddresseeOf(const TSlipRequest& request, std::optional<int> bumon) {
  if (!bumon) return std::nullopt;
  switch (*bumon) {
    case 1:
      return TSlipAddressee{request.Edit18, request.Edit19};
    case 2:
    case 3:
      return TSlipAddressee{request.Edit20, request.Edit21};
    case 4:
      return TSlipAddressee{request.Edit22, request.Edit23};
    default:
      return std::nullopt;
  }
}

// `radio_group2` matters only for index 6, where it picks the layout that both kinds share.
std::vector<TSlipLayoutPrint> SlipLayoutPrints(int index, int radio_group2) {
  const bool single = radio_group2 == 0;
  switch (index) {
    case 3:
      return {{"statements/slip_4_income.json", TSlipKind::Income},
              {"statements/slip_4_payment.json", TSlipKind::Payment}};
    case 5:
      return {{"statements/slip_6.json", TSlipKind::Income},
              {"statements/slip_6.json", TSlipKind::Payment},
              {"statements/slip_6_transfer.json", TSlipKind::Transfer}};
    case 6: {
      const char* layout = single ? "statements/slip_7_single.json" : "statements/slip_7_multi.json";
      return {{layout, TSlipKind::Income}, {layout, TSlipKind::Payment}};
    }
    case 7:
      return {{"statements/slip_8.json", std::nullopt}};
    case 8:
      return {{"statements/slip_9.json", std::nullopt}};
    case 9:
      return {{"statements/slip_10.json", std::nullopt}};
    default:
      return {};
  }
}

Cp932String SlipKindFilter(TSlipKind kind) { return Cp932String("kubun=" + std::to_string(static_cast<int>(kind))); }

}  // namespace app
