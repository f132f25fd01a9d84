#include "app/controls/grid_column_widths.h"

#include <algorithm>
#include <numeric>

namespace app {

std::vector<int> LaidOutColumnWidths(const std::vector<TGridColumn>& columns, const std::vector<bool>& amount,
                                     int amount_width, int room) {
  std::vector<int> widths;
  for (const TGridColumn& column : columns) widths.push_back(std::max(0, column.Width));
  const int given_total = std::accumulate(widths.begin(), widths.end(), 0);
  for (std::size_t c = 0; c < widths.size(); ++c)
    if (c < amount.size() && amount[c] && widths[c] > 0) widths[c] = std::max(widths[c], amount_width);
  int excess = std::accumulate(widths.begin(), widths.end(), 0) - std::max(given_total, room);
  // A pixel at a time from the widest text column: the long ones give first,
  // and evenly once they are as narrow as the next.
  while (excess > 0) {
    int widest = -1;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const bool text = !(c < amount.size() && amount[c]) && widths[c] > 0;
      const int floor = std::min(columns[c].Width, kNarrowestTextColumn);
      if (text && widths[c] > floor && (widest < 0 || widths[c] >= widths[static_cast<std::size_t>(widest)]))
        widest = static_cast<int>(c);
    }
    if (widest < 0) break;
    --widths[static_cast<std::size_t>(widest)];
    --excess;
  }
  return widths;
}

}  // namespace app
