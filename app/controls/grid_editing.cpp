/*
 * Works out where the cursor goes from a grid cell and what a typed amount means. ReadTypedAmount
 * adds the message to ParseGridAmount, which stays silent.
 */
#include "app/controls/grid_editing.h"

#include "app/core/amount_text.h"
#include "platform/ui/message_box.h"

namespace app {

TGridCell NextGridCell(TGridCell at, int rows, int columns, const std::function<bool(int column)>& shown,
                       bool backward) {
  const int step = backward ? -1 : 1;
  TGridCell next = at;
  while (true) {
    next.column += step;
    if (next.column < 0 || next.column >= columns) {
      next.row += step;
      // This also ends the search when no further column is shown. With 2 rows and 4 columns, {0,
      // 3} wraps forward to {1, 0}, while {1, 3} would reach row 2 and stays.
      if (next.row < 0 || next.row >= rows) return at;
      next.column = backward ? columns - 1 : 0;
    }
    if (!shown || shown(next.column)) return next;
    if (next == at) return at;
  }
}

TGridAmount ParseGridAmount(const std::string& utf8) {
  // The books' own reading, so that a grid takes what every other screen takes.
  Cp932String text;
  try {
    text = Cp932String::FromUtf8(utf8);
  } catch (const platform::ECp932ConversionError&) {
    return {};
  }
  const TAmountReading reading = ReadAmount(text);
  if (!reading.Ok()) return {};
  return {true, reading.Value};
}

std::optional<TGridAmount> ReadTypedAmount(const std::string& utf8) {
  const TGridAmount amount = ParseGridAmount(utf8);
  // A cleared cell passes here with an empty value, which callers must tell apart from nullopt.
  if (amount.valid) return amount;
  platform::ShowMessage(Cp932String::FromUtf8("金額は数字で入力してください。"));
  return std::nullopt;
}

}  // namespace app
