#pragma once
// Converting one field value from one engine field type to another in its
// value buffer, and checking default, minimum and maximum value texts.

#include <cstdint>
#include <string_view>

namespace kura {

// Converts the value in `buffer` (kValueBufferSize bytes, the value in its
// stored form) from the source type to the destination type in place. The
// source scale is not used; a BCD destination takes the destination scale.
// Never raises: an unsupported pair of types, or a value that cannot be
// converted, gives false and leaves the destination's zero value (numbers 0,
// texts empty, dates and timestamps 30 December 1899). An integer value that
// does not fit an integer destination fails rather than wrapping.
bool ConvertFieldValue(std::uint8_t source_type, std::uint8_t source_size,
                       std::uint8_t source_scale, std::uint8_t dest_type,
                       std::uint8_t dest_size, std::uint8_t dest_scale, std::uint8_t* buffer);

// 0 stays 0; every other value becomes 1.
std::uint16_t NormalizeBoolean(std::uint16_t value);

// Whether the text may be the default, minimum or maximum value of a field of
// the type. An empty text is always valid, and so is any text for types
// without value rules (string, bytes, BLOB, raw types). Never raises.
bool IsValidFieldValueText(std::string_view text, std::uint16_t field_type);

}  // namespace kura
