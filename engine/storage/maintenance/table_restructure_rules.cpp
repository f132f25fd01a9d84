// The table-level rules of a restructure; see table_restructure_rules.h.

#include "engine/storage/maintenance/table_restructure_rules.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/foundation/field_conversion.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/table/data_table.h"

namespace kura {

// Compares an old table definition with a new one to find how much of the stored table has to be
// redone, and checks value by value whether a conversion can be undone. DecideRestructureWay tests
// the costliest way first, so the first difference found settles the answer. It does not derive
// the new text index itself: it is handed one, and TextIndexFrom builds such a descriptor from the
// stored index.
bool SurvivesWhole(const TFieldDescriptor& old_field, const TFieldDescriptor& new_field,
                   const TValueBuffer& original, const TValueBuffer& converted) {
  if (old_field.FieldType == new_field.FieldType &&
      old_field.PhysicalSize == new_field.PhysicalSize &&
      old_field.PhysicalDecimals == new_field.PhysicalDecimals) {
    return true;
  }
  const bool old_text = old_field.FieldType == kFieldTypeString;
  // Going back would give the number's own spelling: "007" would return as "7" and wrongly count
  // as lost.
  if (old_text && new_field.FieldType != kFieldTypeString) return true;
  // The conversion overwrites its buffer, so it works on a copy. A float 3.75 stored as the
  // integer 3 comes back as 3.0 and fails the comparison below.
  TValueBuffer back = converted;
  if (!ConvertFieldValue(new_field.FieldType, new_field.PhysicalSize, new_field.PhysicalDecimals,
                         old_field.FieldType, old_field.PhysicalSize, old_field.PhysicalDecimals,
                         back.data())) {
    return false;
  }
  const std::size_t size = std::min<std::size_t>(old_field.PhysicalSize, kValueBufferSize);
  if (old_text) {
    // Text counts only up to its first zero byte or the field size; bytes after the terminator may
    // differ.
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
  // The page numbers belong to the stored index and must not be carried into a new one.
  text.RootPage = 0;
  text.DataPage = 0;
  return text;
}

TRestructureWay DecideRestructureWay(TDataTable& table, const TTableCreateDefinition& d,
                                     const TOldTableDefinition& old,
                                     const TIndexDescriptor& new_text_index,
                                     bool text_params_changed, const TDefinitionContext& context) {
  bool copy = d.Encrypted != table.DataFile().IsEncrypted() ||
              d.BlobBlockSize != table.GetBlobBlockSize() ||
              d.LanguageId != table.GetLanguageId() || d.SortId != table.GetSortId() ||
              d.Fields.size() != old.Fields.size();
  // With differing field counts copy is already true, so d.Fields[n] stays in range.
  for (std::size_t n = 0; !copy && n < old.Fields.size(); ++n) {
    copy = FieldDefinitionChanged(old.Fields[n], d.Fields[n]);
  }
  if (copy) return TRestructureWay::FullCopy;

  if (d.SecondaryIndexCount != old.IndexCount ||
      (d.Indexes[kPrimaryIndexSlot].KeyFieldCount > 0 && !old.HasPrimary) ||
      text_params_changed) {
    return TRestructureWay::IndexRebuild;
  }
  // Both definitions have the same index count here, and without an old primary index the new one
  // has none either.
  for (int slot = old.HasPrimary ? kPrimaryIndexSlot : 1; slot <= old.IndexCount; ++slot) {
    if (IndexNeedsRebuild(context, old.Indexes[slot], d.Indexes[slot], old.Fields, d.Fields)) {
      return TRestructureWay::IndexRebuild;
    }
  }
  if (IndexNeedsRebuild(context, old.Indexes[kTextIndexSlot], new_text_index, old.Fields,
                        d.Fields)) {
    return TRestructureWay::IndexRebuild;
  }
  return TRestructureWay::HeadersOnly;
}

}  // namespace kura
