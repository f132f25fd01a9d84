#pragma once
// The one editing behaviour (TGridEditing) on a data grid (TLibXGrid): a
// typed text goes to its field through the grid's rows. A number field
// (an amount, a sort number) takes a number as the books read amounts
// ("1,234", "-300", "△300", full-width digits); any other text is refused
// with a message and nothing is stored. An empty text clears the field.

#include <functional>

#include "app/controls/grid_editing.h"

class QString;

namespace app {

class TGridEditing;
class TLibXGrid;

// Stores `text` into the cell as above; false when it was refused (the
// message was shown) or the dataset refused it.
bool StoreDataGridText(TLibXGrid& grid, int row, int column, const QString& text);

// Puts the grid under TGridEditing with StoreDataGridText; `enter`, when
// given, is the cell Enter goes to (else one shown column right). The grid
// owns the behaviour.
TGridEditing* EditDataGrid(TLibXGrid& grid, std::function<TGridCell(int row, int column)> enter = {});

}  // namespace app
