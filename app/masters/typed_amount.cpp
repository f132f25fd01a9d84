/*
 * Stores a present amount, zero included, as a double and clears the field for an absent one.
 */
#include "app/masters/typed_amount.h"

#include "platform/data/field.h"

namespace app {

void WriteTypedAmount(platform::TField& field, const TGridAmount& amount) {
  if (amount.value)
    field.SetAsFloat(static_cast<double>(*amount.value));
  else
    field.Clear();
}

}  // namespace app
