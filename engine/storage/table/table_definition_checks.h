#pragma once
// The checks a table's field and index definitions pass before a table is
// created or restructured, or before a cursor takes a new list of field
// definitions. They normalise what they check (names trimmed, sizes,
// decimals, null-flag offsets, key sizes) and raise the first fault as an
// engine error; a failure leaves the fields before it normalised.
// Restructuring uses the three helpers at the end to decide which indexes to
// rebuild and to renumber fields and key fields after a copy.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/foundation/field_descriptor.h"
#include "engine/storage/files/blob_layout.h"
#include "engine/storage/files/index_header.h"

namespace kura {

inline constexpr std::size_t kMaxTableFields = 1024;
// The first, coarse limit on the number of secondary indexes of a table
// definition; the index checks then hold it to kMaxSecondaryIndexes.
inline constexpr int kMaxDefinedSecondaryIndexes = 32;
// The name an error about the primary index carries.
inline constexpr std::string_view kPrimaryIndexLabel = "Primary";

// The database and table an error of these checks names.
struct TDefinitionContext {
  std::string_view Database;
  std::string_view Table;
};

// The whole check of a definition for creating or restructuring a table, in
// this order: password of an encrypted table (10015), locale (15878), field
// count and auto-increment start value (9492), secondary index count (9487),
// BLOB block size (9498), then the fields (calculated fields refused, offsets
// assigned) and the indexes. `indexes` holds the primary index in slot 0, the
// secondary ones in slots 1 to `secondary_count` and the text index in slot 32.
void ValidateTableDefinition(const TDefinitionContext& context, std::uint16_t language_id,
                             std::uint16_t sort_id, std::span<TFieldDescriptor> fields,
                             std::int32_t auto_inc_start, TIndexSlots& indexes,
                             int secondary_count, std::uint32_t blob_block_size, bool encrypted,
                             std::string_view password, bool primary_may_be_empty);

// Checks and normalises each field in order: name (10038), field id and type
// (10000), size (10000; only strings, bytes and varbytes keep one), default,
// minimum and maximum texts (10006), calculated flag (10000 unless allowed),
// decimals (BCD only) and physical size and decimals. With `assign_offsets`
// every field that is not calculated gets its null-flag offset, from record
// offset 9 on; the auto-increment field gets 5 and takes no room. A record
// longer than 65535 bytes raises 9477.
void ValidateFieldDefinitions(const TDefinitionContext& context, std::uint16_t language_id,
                              std::uint16_t sort_id, bool calculated_allowed,
                              std::span<TFieldDescriptor> fields, bool assign_offsets);

// Checks the primary index, the secondary indexes 1 to `secondary_count` and
// the text index of slot 32 against the fields (whose physical sizes must be
// set), and stores each index's key field count, key size and cleared page
// pointers. With `primary_may_be_empty` a primary key may be empty and an
// unknown field id ends it.
void ValidateIndexDefinitions(const TDefinitionContext& context, bool primary_may_be_empty,
                              TIndexSlots& indexes, int secondary_count,
                              std::span<const TFieldDescriptor> fields);

// Whether the new definition of a field stores or checks its values
// differently from the old one, so that the records must be copied.
bool FieldDefinitionChanged(const TFieldDescriptor& old_field, const TFieldDescriptor& new_field);

// Whether the index must be rebuilt under its new definition: its options or
// key fields differ, or one of its key fields changed. A new key field id
// that no new field carries raises 9985.
bool IndexNeedsRebuild(const TDefinitionContext& context, const TIndexDescriptor& old_index,
                       const TIndexDescriptor& new_index,
                       std::span<const TFieldDescriptor> old_fields,
                       std::span<const TFieldDescriptor> new_fields);

// After a restructuring copy: every key field id of slots 0 to
// `secondary_count` and of the text index becomes the position (from 1) of
// the field carrying it, then every field's id becomes its position. A key
// ends at an id that no field carries; it and the ids after it become 0.
void RenumberFields(std::span<TFieldDescriptor> fields, TIndexSlots& indexes,
                    int secondary_count);

}  // namespace kura
