#pragma once
// An amount typed into a cell of the masters' grids (budgets, opening
// balances): read as the grids read amounts ("1,234", "-300", "△300",
// full-width digits; empty clears the amount). A text that is no amount is
// told to the user and stores nothing.

#include <optional>
#include <string>

#include "app/controls/grid_editing.h"

namespace platform {
class TField;
}

namespace app {

// The amount of `utf8`, or nullopt after the message "金額は数字で入力してください。".
std::optional<TGridAmount> ReadTypedAmount(const std::string& utf8);

// Writes the amount into the field of a record in edit mode: empty when it
// has no value.
void WriteTypedAmount(platform::TField& field, const TGridAmount& amount);

}  // namespace app
