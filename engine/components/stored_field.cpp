/*
 * Decodes the BCD record that follows the null flag byte, then converts it to currency.
 */
#include "engine/components/stored_field.h"

#include "engine/foundation/bcd.h"

namespace kura {

bool StoredBCD(const TStoredField& field, const std::uint8_t* record, platform::TCurrency& value) {
  value = 0;
  if (record[field.Offset] == 0) return false;
  value = BCDToCurrency(ReadBcd(record + field.Offset + 1));
  return true;
}

}  // namespace kura
