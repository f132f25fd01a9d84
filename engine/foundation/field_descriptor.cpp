#include "engine/foundation/field_descriptor.h"

#include "engine/foundation/little_endian.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

// Room for a short string's text from its length byte to the descriptor's end.
// Every stored length (at most 255) fits for every field of the layout.
constexpr std::size_t kAnyLength = 255;
static_assert(359 + 1 + kAnyLength <= kFieldDescriptorSize);

// A text longer than its field loses whole characters only: half a
// double-byte character would turn into a different character when read.
void PutDescriptorText(std::uint8_t* p, std::size_t capacity, std::string_view text) {
  PutShortString(p, capacity, text.substr(0, platform::Cp932BoundaryLength(text, capacity)));
}

}  // namespace

TFieldDescriptor DecodeFieldDescriptor(const std::uint8_t* p) {
  TFieldDescriptor d;
  d.FieldNumber = GetU16(p + 0);
  d.Name = GetShortString(p + 2, kAnyLength);
  d.Description = GetShortString(p + 33, kAnyLength);
  d.FieldType = GetU8(p + 84);
  d.SubType = GetU8(p + 85);
  d.Size = GetU8(p + 86);
  d.Decimals = GetU8(p + 87);
  d.PhysicalSize = GetU8(p + 88);
  d.PhysicalDecimals = GetU8(p + 89);
  d.Offset = GetU16(p + 90);
  d.Required = GetU8(p + 92);
  d.CharCase = GetU8(p + 93);
  d.MinValue = GetShortString(p + 94, kAnyLength);
  d.MaxValue = GetShortString(p + 145, kAnyLength);
  d.DefaultValue = GetShortString(p + 196, kAnyLength);
  d.Calculated = GetU8(p + 247);
  d.Descending = GetU8(p + 253);
  d.Origin = GetShortString(p + 254, kAnyLength);
  d.SourceField = GetU16(p + 355);
  d.Position = GetU16(p + 357);
  d.SourceDatabase = GetShortString(p + 359, kAnyLength);
  return d;
}

void EncodeFieldDescriptor(const TFieldDescriptor& d, std::uint8_t* p) {
  for (std::size_t i = 0; i < kFieldDescriptorSize; ++i) p[i] = 0;
  PutU16(p + 0, d.FieldNumber);
  PutDescriptorText(p + 2, kFieldNameLength, d.Name);
  PutDescriptorText(p + 33, kFieldTextLength, d.Description);
  PutU8(p + 84, d.FieldType);
  PutU8(p + 85, d.SubType);
  PutU8(p + 86, d.Size);
  PutU8(p + 87, d.Decimals);
  PutU8(p + 88, d.PhysicalSize);
  PutU8(p + 89, d.PhysicalDecimals);
  PutU16(p + 90, d.Offset);
  PutU8(p + 92, d.Required);
  PutU8(p + 93, d.CharCase);
  PutDescriptorText(p + 94, kFieldTextLength, d.MinValue);
  PutDescriptorText(p + 145, kFieldTextLength, d.MaxValue);
  PutDescriptorText(p + 196, kFieldTextLength, d.DefaultValue);
  PutU8(p + 247, d.Calculated);
  PutU8(p + 253, d.Descending);
  PutDescriptorText(p + 254, kFieldOriginLength, d.Origin);
  PutU16(p + 355, d.SourceField);
  PutU16(p + 357, d.Position);
  PutDescriptorText(p + 359, kFieldOriginLength, d.SourceDatabase);
}

}  // namespace kura
