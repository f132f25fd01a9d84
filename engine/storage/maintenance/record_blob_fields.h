#pragma once
// A BLOB field's bytes inside a stored record, as a verification reads and
// mends them without going through a cursor: the NULL flag, then the
// reference to the field's first block.

#include <cstdint>

#include "engine/foundation/field_descriptor.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"

namespace kura {

// A BLOB field's flag, reference and BLOB ID lie inside the record; a
// damaged descriptor whose layout the header step could not fix may place
// them outside, and such a field is left alone.
inline bool BlobFieldFits(const TFieldDescriptor& field, std::uint16_t record_length) {
  return field.FieldType == kFieldTypeBlob &&
         static_cast<std::uint32_t>(field.Offset) + 9 <= record_length;
}
inline bool BlobIsNull(const std::uint8_t* record, const TFieldDescriptor& field) {
  return record[field.Offset] == 0;
}
inline std::int32_t BlobReference(const std::uint8_t* record, const TFieldDescriptor& field) {
  return static_cast<std::int32_t>(GetU32(record + field.Offset + 1));
}
// As a BLOB field is written: a reference is a value, 0 is NULL.
inline void StoreBlobReference(std::uint8_t* record, const TFieldDescriptor& field,
                               std::uint32_t reference) {
  record[field.Offset] = reference != 0 ? 1 : 0;
  PutU32(record + field.Offset + 1, reference);
}

}  // namespace kura
