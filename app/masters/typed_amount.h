#pragma once
// An amount typed into a cell of the masters' grids (budgets, opening
// balances), read by ReadTypedAmount (grid_editing.h), into its field.

#include "app/controls/grid_editing.h"

namespace platform {
class TField;
}

namespace app {

// Writes the amount into the field of a record in edit mode: empty when it
// has no value.
void WriteTypedAmount(platform::TField& field, const TGridAmount& amount);

}  // namespace app
