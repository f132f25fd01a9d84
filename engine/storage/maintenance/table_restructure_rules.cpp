// The table-level rules of a restructure; see table_restructure_rules.h.

#include "engine/storage/maintenance/table_restructure_rules.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/foundation/field_conversion.h"

namespace kura {

bool SurvivesWhole(const TFieldDescriptor& old_field, const TFieldDescriptor& new_field,
                   const TValueBuffer& original, const TValueBuffer& converted) {
  if (old_field.FieldType == new_field.FieldType &&
      old_field.PhysicalSize == new_field.PhysicalSize &&
      old_field.PhysicalDecimals == new_field.PhysicalDecimals) {
    return true;
  }
  const bool old_text = old_field.FieldType == kFieldTypeString;
  if (old_text && new_field.FieldType != kFieldTypeString) return true;
  TValueBuffer back = converted;
  if (!ConvertFieldValue(new_field.FieldType, new_field.PhysicalSize, new_field.PhysicalDecimals,
                         old_field.FieldType, old_field.PhysicalSize, old_field.PhysicalDecimals,
                         back.data())) {
    return false;
  }
  const std::size_t size = std::min<std::size_t>(old_field.PhysicalSize, kValueBufferSize);
  if (old_text) {
    const auto text_of = [size](const TValueBuffer& b) {
      const auto* bytes = reinterpret_cast<const char*>(b.data());
      return std::string_view(bytes, strnlen(bytes, size));
    };
    return text_of(back) == text_of(original);
  }
  return std::memcmp(back.data(), original.data(), size) == 0;
}

TIndexDescriptor TextIndexFrom(const TIndexDescriptor& stored, const TIndexDescriptor& given) {
  TIndexDescriptor text = stored;
  text.FieldNumbers = given.FieldNumbers;
  text.KeyFieldCount = given.KeyFieldCount;
  text.FieldDescending = given.FieldDescending;
  text.RootPage = 0;
  text.DataPage = 0;
  return text;
}

}  // namespace kura
