#pragma once
// A text field's stored bytes, as AsString().bytes() gives them, read
// without the buffers AsString makes on the way: the totals read a few codes
// of every journal line, and those buffers were a good part of their time.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/components/stored_field.h"
#include "platform/data/field.h"

namespace app {

class TFieldBytes {
 public:
  explicit TFieldBytes(const platform::TField& field);
  // Also told where a scan's records keep the field (a text read from the
  // bytes: TKuraDataSet::StoredFieldOf).
  TFieldBytes(const platform::TField& field, const kura::TStoredField& stored);
  std::string operator()() const;
  // The same bytes, read into `buffer` (or, for a field not read directly,
  // kept here): valid until the next read of either. Never a null pointer,
  // also for an empty value.
  using TBuffer = std::array<char, 256>;
  std::string_view View(TBuffer& buffer) const;
  // The same bytes of a scanned record (nullptr: the field's record): read
  // from the record when the field is stored as a text, valid while it is.
  std::string_view View(TBuffer& buffer, const std::uint8_t* record) const {
    if (record != nullptr && stored_.Kind == kura::TStoredKind::kText) return kura::StoredText(stored_, record);
    return View(buffer);
  }
  // Whether a scanned record keeps the field as a text of at most seven
  // bytes, so that Packed can read it.
  bool Packs() const { return stored_.Kind == kura::TStoredKind::kText && stored_.TextSize <= 7; }
  // The field's null flag and its whole stored area of a scanned record as
  // one number: equal numbers hold equal texts (View), while equal texts
  // may differ in the bytes after their end. Only where Packs().
  std::uint64_t Packed(const std::uint8_t* record) const {
    const std::uint8_t* stored = record + stored_.Offset;
    std::uint64_t packed = 0;
    // One load of a size known here, rather than a byte at a time.
    switch (stored_.TextSize) {
      case 0: std::memcpy(&packed, stored, 1); break;
      case 1: std::memcpy(&packed, stored, 2); break;
      case 2: std::memcpy(&packed, stored, 3); break;
      case 3: std::memcpy(&packed, stored, 4); break;
      case 4: std::memcpy(&packed, stored, 5); break;
      case 5: std::memcpy(&packed, stored, 6); break;
      case 6: std::memcpy(&packed, stored, 7); break;
      default: std::memcpy(&packed, stored, 8); break;
    }
    return packed;
  }

 private:
  const platform::TField& field_;
  kura::TStoredField stored_;
  bool direct_;  // a plain text field short enough for the stack buffer
  mutable std::string other_;
};

}  // namespace app
