/*
 * Reads a field's text by one of two paths, fixed at construction: a string field of at most 255
 * bytes goes through GetData into a char buffer, another field through AsString. View's result
 * points into the caller's buffer or into other_, which the next such read overwrites.
 */
#include "app/totals/field_bytes.h"

#include <cstring>

#include "platform/data/string_field.h"

namespace app {

namespace {
constexpr int kLongestDirect = 255;  // with its end, TBuffer's size
}

TFieldBytes::TFieldBytes(const platform::TField& field)
    : field_(field),
      direct_(dynamic_cast<const platform::TStringField*>(&field) != nullptr && field.DataSize() <= kLongestDirect) {}

TFieldBytes::TFieldBytes(const platform::TField& field, const kura::TStoredField& stored) : TFieldBytes(field) {
  stored_ = stored;
}

std::string TFieldBytes::operator()() const {
  if (!direct_) return field_.AsString().bytes();
  // The stored value need not end in a zero byte within its size.
  char buffer[kLongestDirect + 1];
  std::memset(buffer, 0, static_cast<std::size_t>(field_.DataSize()) + 1);
  if (!field_.GetData(buffer)) return std::string();
  return std::string(buffer);
}

std::string_view TFieldBytes::View(TBuffer& buffer) const {
  if (!direct_) {
    other_ = field_.AsString().bytes();
    return other_;
  }
  // One byte more than the data size is cleared, so a 5-byte value filling its field ends at the
  // sixth.
  std::memset(buffer.data(), 0, static_cast<std::size_t>(field_.DataSize()) + 1);
  if (!field_.GetData(buffer.data())) return std::string_view(buffer.data(), 0);
  return std::string_view(buffer.data());
}

}  // namespace app
