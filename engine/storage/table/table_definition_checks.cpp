/*
 * Checks a new or changed table definition, brings its fields and indexes into stored form, and
 * decides whether an index must be built anew. ValidateTableDefinition settles the table-wide
 * limits, then the fields, then the indexes, whose key sizes are taken from the fields just
 * completed. The checks write into the caller's descriptors as they go and raise on the first
 * fault, so after an error some descriptors may already be changed. Indexes refer to fields by
 * FieldNumber until RenumberFields turns those numbers into positions. IndexNeedsRebuild reads the
 * key sizes and counts the index check stored.
 */
#include "engine/storage/table/table_definition_checks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/foundation/char_classes.h"
#include "engine/foundation/collation.h"
#include "engine/foundation/field_conversion.h"
#include "engine/foundation/path_routines.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/files/data_file_header.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_file.h"
#include "engine/foundation/language_list.h"
#include "engine/foundation/name_text.h"
#include "engine/storage/table/text_index.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

// Adds the database and table to every error raised here. Since it does not return, callers can
// use a looked-up field straight after their null check.
[[noreturn]] void RaiseDefinitionError(const TDefinitionContext& context, std::uint16_t code,
                                       std::string_view field = {},
                                       std::string_view index = {}) {
  RaiseEngineError(code, {.database = context.Database,
                          .table = context.Table,
                          .field = field,
                          .index = index});
}

// A field name as it is stored: trimmed and cut to 30 bytes without splitting
// a double-byte character. Names are compared in this form, so that two names
// that differ only beyond their 30th byte are found to be the same.
std::string StoredFieldName(std::string_view name) {
  return platform::Cp932Cut(TrimBlanks(name), kFieldNameLength);
}

// Index names are stored cut to 30 bytes and compared trimmed.
std::string StoredIndexName(std::string_view name) {
  return platform::Cp932Cut(name, kMaxIndexNameLength);
}

// Returns a pointer into the caller's span, valid only as long as that storage, or null when no
// field carries `id`.
const TFieldDescriptor* FindFieldById(std::span<const TFieldDescriptor> fields,
                                      std::uint16_t id) {
  for (const TFieldDescriptor& field : fields) {
    if (field.FieldNumber == id) return &field;
  }
  return nullptr;
}

// The position (from 1) of the field carrying `id`; 0 when none does.
std::uint16_t FieldPosition(std::span<const TFieldDescriptor> fields, std::uint16_t id) {
  for (std::size_t position = 0; position < fields.size(); ++position) {
    if (fields[position].FieldNumber == id) return static_cast<std::uint16_t>(position + 1);
  }
  return 0;
}

// Uppercases a copy by the table's locale, so the field name itself keeps its case. An empty name
// fails, and the cast keeps bytes from 0x80 up from turning negative in the character test.
bool IsNameStart(std::uint16_t language_id, std::uint16_t sort_id, const std::string& name) {
  std::string upper = name;
  LocaleUpperCase(language_id, sort_id, upper.data());
  return !upper.empty() && IsIdentStartChar(static_cast<unsigned char>(upper[0]));
}

// Each text is judged by itself against the field type, so the type must be settled but the sizes
// need not be.
bool AreValueTextsValid(const TFieldDescriptor& field) {
  return IsValidFieldValueText(field.DefaultValue, field.FieldType) &&
         IsValidFieldValueText(field.MinValue, field.FieldType) &&
         IsValidFieldValueText(field.MaxValue, field.FieldType);
}

using TFieldFits = bool (*)(const TFieldDescriptor&);

// The `fits` test for primary and secondary keys; the text index passes IsTextIndexedType to the
// same walk instead.
bool IsNotBlob(const TFieldDescriptor& field) { return field.FieldType != kFieldTypeBlob; }

// Reads the key fields of `index` up to the first 0 and returns how many
// there are; `key_length` receives the sum of their key parts (flag byte and
// key size). A non-zero id after the first 0, and an id no field carries,
// raise 10023 (unless `unknown_ends_key`: the key then ends there); a field
// that `fits` refuses raises 12292.
int WalkKeyFields(const TDefinitionContext& context, const TIndexDescriptor& index,
                  std::string_view label, std::span<const TFieldDescriptor> fields,
                  bool unknown_ends_key, TFieldFits fits, std::uint32_t& key_length) {
  key_length = 0;
  for (int j = 0; j < kMaxIndexKeyFields; ++j) {
    const std::uint16_t id = index.FieldNumbers[j];
    if (id == 0) {
      // Ids must fill the list without a gap: 3, 0, 5 raises for the 5, while 3, 5, 0 gives a key
      // of two fields.
      for (int k = j + 1; k < kMaxIndexKeyFields; ++k) {
        if (index.FieldNumbers[k] != 0) {
          RaiseDefinitionError(context, KURA_INVALIDIDXDESC,
                               std::to_string(index.FieldNumbers[k]), label);
        }
      }
      return j;
    }
    const TFieldDescriptor* field = FindFieldById(fields, id);
    if (field == nullptr) {
      // The ids after the unknown one are not looked at: 3, 99, 7 with no field 99 is a key of one
      // field. RenumberFields ends a key at the same place.
      if (unknown_ends_key) return j;
      RaiseDefinitionError(context, KURA_INVALIDIDXDESC, std::to_string(id), label);
    }
    if (!fits(*field)) RaiseDefinitionError(context, KURA_SEARCHCOLREQD, field->Name, label);
    // Key fields of 4 and 20 bytes add 5 and 21, which makes 26. Every field adds at least 1, so a
    // sum of 0 means a key without fields.
    key_length += 1u + GetKeyFieldSize(*field);
  }
  // All the slots are in use, so no 0 marks the end.
  return kMaxIndexKeyFields;
}

}  // namespace

void ValidateTableDefinition(const TDefinitionContext& context, std::uint16_t language_id,
                             std::uint16_t sort_id, std::span<TFieldDescriptor> fields,
                             std::int32_t auto_inc_start, TIndexSlots& indexes,
                             int secondary_count, std::uint32_t blob_block_size, bool encrypted,
                             std::string_view password, bool primary_may_be_empty) {
  if (encrypted) {
    // The length is measured on the trimmed password, so one of blanks alone counts as empty and
    // is refused.
    const std::size_t length = TrimBlanks(password).size();
    if (length < 1 || length > kPasswordLength) {
      RaiseDefinitionError(context, KURA_INVALIDPASSWORD);
    }
  }
  // The ANSI standard language needs no installed locale; any other must be present on the system.
  if (language_id != kAnsiStandardLanguageId &&
      !IsLocaleInstalled(MakeLocaleID(language_id, sort_id))) {
    RaiseDefinitionError(context, KURA_CANNOTLOADLDDRV);
  }
  // An auto_inc_start of -1 is accepted; anything lower raises the same error as too many fields.
  if (fields.size() > kMaxTableFields || auto_inc_start < -1) {
    RaiseDefinitionError(context, KURA_FLDLIMIT);
  }
  if (secondary_count < 0 || secondary_count > kMaxDefinedSecondaryIndexes) {
    RaiseDefinitionError(context, KURA_INDEXLIMIT);
  }
  if (blob_block_size < kMinBlobBlockSize) RaiseDefinitionError(context, KURA_BLOBLIMIT);
  // Must precede the index check, which adds up key sizes from these fields. Calculated fields are
  // refused here, and record offsets are assigned.
  ValidateFieldDefinitions(context, language_id, sort_id, false, fields, true);
  ValidateIndexDefinitions(context, primary_may_be_empty, indexes, secondary_count, fields);
}

void ValidateFieldDefinitions(const TDefinitionContext& context, std::uint16_t language_id,
                              std::uint16_t sort_id, bool calculated_allowed,
                              std::span<TFieldDescriptor> fields, bool assign_offsets) {
  // All names are put in stored form before the loop, so each field is compared with later ones in
  // that form too, though their descriptors are not rewritten yet.
  std::vector<std::string> names;
  names.reserve(fields.size());
  for (const TFieldDescriptor& field : fields) names.push_back(StoredFieldName(field.Name));

  std::uint32_t offset = kRecordHeaderSize;
  for (std::size_t n = 0; n < fields.size(); ++n) {
    TFieldDescriptor& field = fields[n];
    field.Name = names[n];
    if (!IsNameStart(language_id, sort_id, field.Name)) {
      RaiseDefinitionError(context, KURA_INVALIDFIELDNAME, field.Name);
    }
    for (std::size_t other = 0; other < fields.size(); ++other) {
      if (other != n && SameName(names[other], field.Name)) {
        RaiseDefinitionError(context, KURA_INVALIDFIELDNAME, field.Name);
      }
    }
    // Indexes name their fields by number, so two fields with one number would make a key
    // ambiguous.
    for (std::size_t other = 0; other < fields.size(); ++other) {
      if (other != n && fields[other].FieldNumber == field.FieldNumber) {
        RaiseDefinitionError(context, KURA_INVALIDFLDTYPE, field.Name);
      }
    }
    if (field.FieldType == kFieldTypeNone) {
      RaiseDefinitionError(context, KURA_INVALIDFLDTYPE, field.Name);
    }
    if (FieldTypeKeepsSize(field.FieldType)) {
      if (field.Size < 1 || field.Size > kMaxFieldSize) {
        RaiseDefinitionError(context, KURA_INVALIDFLDTYPE, field.Name);
      }
    } else {
      // Also for the raw types whose physical size is their size: as
      // defined fields they take no bytes in the record.
      field.Size = 0;
    }
    if (!AreValueTextsValid(field)) {
      RaiseDefinitionError(context, KURA_INVALIDVCHKSTRUCT, field.Name);
    }
    if (field.Calculated != 0 && !calculated_allowed) {
      RaiseDefinitionError(context, KURA_INVALIDFLDTYPE, field.Name);
    }
    // Comes after Size is settled and before the layout below, which adds PhysicalSize to the
    // running offset.
    SetPhysicalDecimals(field);
    SetPhysicalSize(field);

    // A calculated field takes no room in the record, and its Offset is left as it was.
    if (field.Calculated != 0) continue;
    // The auto-increment field has a fixed place, so it does not move the running offset for the
    // fields after it.
    if (IsAutoIncField(field)) {
      if (assign_offsets) field.Offset = kAutoIncOffset;
      continue;
    }
    // Each field takes one byte more than its physical size, and its offset points at that extra
    // byte. With H as the header size, fields of 4 and 10 bytes start at H and H + 5, and the
    // record ends at H + 16.
    const std::uint32_t next = offset + 1u + field.PhysicalSize;
    if (assign_offsets) {
      // Offsets and the record length are 16-bit in the file; a longer
      // record could not be laid out.
      if (next > kMaxRecordLength) RaiseDefinitionError(context, KURA_RECTOOBIG);
      field.Offset = static_cast<std::uint16_t>(offset);
    }
    offset = next;
  }
}

// Takes fields that ValidateFieldDefinitions has completed. The page numbers of the primary and
// secondary indexes are cleared, so a caller that still needs the place of an existing tree must
// keep it elsewhere.
void ValidateIndexDefinitions(const TDefinitionContext& context, bool primary_may_be_empty,
                              TIndexSlots& indexes, int secondary_count,
                              std::span<const TFieldDescriptor> fields) {
  // This limit is the one for all secondary slots; ValidateTableDefinition applies
  // kMaxDefinedSecondaryIndexes before it gets here.
  if (secondary_count < 0 || secondary_count > kMaxSecondaryIndexes) {
    RaiseDefinitionError(context, KURA_INDEXLIMIT);
  }
  for (int i = kPrimaryIndexSlot; i <= secondary_count; ++i) {
    TIndexDescriptor& index = indexes[i];
    const bool primary = i == kPrimaryIndexSlot;
    std::string label(kPrimaryIndexLabel);
    // Whatever the caller set, the primary index has no name and is unique, so its key never gets
    // the 4 bytes of a record number.
    if (primary) {
      index.Name.clear();
      index.Unique = 1;
    } else {
      label = index.Name;
      if (!IsIndexNameStart(index.Name)) {
        RaiseDefinitionError(context, KURA_INVALIDINDEXNAME, {}, label);
      }
      const std::string stored = StoredIndexName(index.Name);
      // Looking only at earlier slots compares every pair once, and the error names the later of
      // the two.
      for (int other = 1; other < i; ++other) {
        if (SameIndexName(StoredIndexName(indexes[other].Name), stored)) {
          RaiseDefinitionError(context, KURA_INDEXEXISTS, {}, label);
        }
      }
    }

    const bool may_be_empty = primary && primary_may_be_empty;
    std::uint32_t key_length = 0;
    const int count = WalkKeyFields(context, index, label, fields, may_be_empty, IsNotBlob,
                                    key_length);
    // The limit holds for the fields alone, before the record number is added: a non-unique key of
    // 26 bytes is stored with KeySize 30.
    if (key_length > kMaxIndexKeyLength || (key_length == 0 && !may_be_empty)) {
      RaiseDefinitionError(context, KURA_INVALIDKEY, {}, label);
    }
    // The record number that follows the fields makes every key unique.
    if (index.Unique == 0) key_length += 4;

    index.KeyFieldCount = static_cast<std::uint8_t>(count);
    index.KeySize = static_cast<std::uint16_t>(key_length);
    index.RootPage = 0;
    index.FreePage = 0;
    index.DataPage = 0;
  }

  // The text index takes the words of string fields and memos.
  TIndexDescriptor& text = indexes[kTextIndexSlot];
  // Only the field count is kept for the text index. Its summed length is dropped, no key limit
  // applies, and an empty field list is accepted.
  std::uint32_t text_length = 0;
  text.KeyFieldCount = static_cast<std::uint8_t>(
      WalkKeyFields(context, text, kTextIndexName, fields, false, IsTextIndexedType, text_length));
}

// Name and Offset are left out, so a field that was only renamed or moved within the record does
// not count as changed.
bool FieldDefinitionChanged(const TFieldDescriptor& old_field, const TFieldDescriptor& new_field) {
  return old_field.FieldNumber != new_field.FieldNumber ||
         old_field.FieldType != new_field.FieldType || old_field.SubType != new_field.SubType ||
         old_field.PhysicalSize != new_field.PhysicalSize ||
         old_field.PhysicalDecimals != new_field.PhysicalDecimals ||
         old_field.Required != new_field.Required || old_field.CharCase != new_field.CharCase ||
         !SameTextIgnoringCase(old_field.DefaultValue, new_field.DefaultValue) ||
         !SameTextIgnoringCase(old_field.MinValue, new_field.MinValue) ||
         !SameTextIgnoringCase(old_field.MaxValue, new_field.MaxValue);
}

// Ids are compared as they stand, so both sides must still use the same numbering. Renumbering the
// new definition first could make an untouched index look changed.
bool IndexNeedsRebuild(const TDefinitionContext& context, const TIndexDescriptor& old_index,
                       const TIndexDescriptor& new_index,
                       std::span<const TFieldDescriptor> old_fields,
                       std::span<const TFieldDescriptor> new_fields) {
  // KeySize and KeyFieldCount must have been set by ValidateIndexDefinitions on both sides. Index
  // names are not compared, so a renamed index can keep its tree.
  if (old_index.KeySize != new_index.KeySize ||
      old_index.KeyFieldCount != new_index.KeyFieldCount ||
      old_index.Descending != new_index.Descending ||
      old_index.CaseInsensitive != new_index.CaseInsensitive ||
      old_index.Unique != new_index.Unique || old_index.Compression != new_index.Compression) {
    return true;
  }
  for (int j = 0; j < kMaxIndexKeyFields; ++j) {
    const std::uint16_t id = new_index.FieldNumbers[j];
    if (id == 0) break;
    const TFieldDescriptor* new_field = FindFieldById(new_fields, id);
    // An id missing from the new fields is an error in the definition, not a reason to rebuild.
    if (new_field == nullptr) {
      RaiseDefinitionError(context, KURA_OUTOFRANGE, std::to_string(id));
    }
    if (old_index.FieldNumbers[j] != id) return true;
    // The stored keys of a field are inverted when it sorts descending: a
    // changed direction needs new keys, as a kept index would keep the old
    // order.
    if (old_index.FieldDescending[j] != new_index.FieldDescending[j]) return true;
    // A field the old table did not have cannot have keys in the old tree.
    const TFieldDescriptor* old_field = FindFieldById(old_fields, id);
    if (old_field == nullptr || FieldDefinitionChanged(*old_field, *new_field)) return true;
  }
  return false;
}

// Fields numbered 4, 7, 9 become 1, 2, 3, and a key on 9, 4 becomes 3, 1.
void RenumberFields(std::span<TFieldDescriptor> fields, TIndexSlots& indexes,
                    int secondary_count) {
  const auto renumber = [&](TIndexDescriptor& index) {
    bool ended = false;
    for (std::uint16_t& id : index.FieldNumbers) {
      // Once one id is 0 or unknown, the rest of the key is zeroed, so no gap is left: with the
      // fields 4, 7, 9, a key on 9, 5, 4 becomes 3, 0, 0. KeyFieldCount is not adjusted.
      id = ended || id == 0 ? 0 : FieldPosition(fields, id);
      ended = id == 0;
    }
  };
  const int last = std::min(secondary_count, kMaxSecondaryIndexes);
  // The indexes go first because FieldPosition searches by the old numbers, which the last loop
  // overwrites.
  for (int slot = kPrimaryIndexSlot; slot <= last; ++slot) renumber(indexes[slot]);
  renumber(indexes[kTextIndexSlot]);
  for (std::size_t position = 0; position < fields.size(); ++position) {
    fields[position].FieldNumber = static_cast<std::uint16_t>(position + 1);
  }
}

}  // namespace kura
