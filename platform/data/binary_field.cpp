/*
 * Moves fixed-size byte values between callers and the field's data; the string forms go through
 * the byte forms with no conversion of the bytes.
 */
#include "platform/data/binary_field.h"

#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"

namespace platform {

TBytes TBinaryField::GetAsBytes() const {
  TBytes bytes(DataSize());
  // When GetData returns false the result is an empty array, not DataSize() zero bytes.
  if (!GetData(bytes.data())) return {};
  return bytes;
}

void TBinaryField::DoSetAsBytes(const TBytes& value) {
  if (static_cast<int>(value.size()) > DataSize())
    DatabaseError(FormatMessage(SFieldRangeError,
                                {std::to_string(value.size()), DisplayName(), "0",
                                 std::to_string(DataSize())}));
  TBytes bytes = value;
  // SetData takes no length, so the buffer must be filled to DataSize(): with a size of 4, the
  // bytes 01 02 become 01 02 00 00.
  bytes.resize(DataSize(), 0);
  SetData(bytes.data());
}

Cp932String TBinaryField::GetAsString() const {
  TBytes bytes = GetAsBytes();
  return Cp932String(std::string(bytes.begin(), bytes.end()));
}

void TBinaryField::DoSetAsString(const Cp932String& value) {
  DoSetAsBytes(TBytes(value.bytes().begin(), value.bytes().end()));
}

}  // namespace platform
