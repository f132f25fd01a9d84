// Checks of the index file's header and descriptors against the table's
// fields: strict at open (first fault raised), and for table verification and
// repair (every fault logged, and repaired unless only verifying).

#include <optional>
#include <string>

#include "engine/storage/engine_error.h"
#include "engine/storage/field_types.h"
#include "engine/storage/index_cursor.h"
#include "engine/storage/index_file.h"
#include "platform/os/cp932.h"

namespace kura {

namespace {

constexpr const char* kFixed = ", error fixed";
constexpr const char* kFieldRemoved = ", error fixed and field removed from index";
constexpr const char* kIndexRemoved = ", error fixed and index removed";

// Bytes a field takes in a key: its flag byte and its key size.
std::uint32_t KeyPartSize(const TFieldDescriptor& field) { return 1u + GetKeyFieldSize(field); }

bool HasGapAfter(const TIndexDescriptor& d, int position) {
  for (int i = position + 1; i < kMaxIndexKeyFields; ++i) {
    if (d.FieldNumbers[i] != 0) return true;
  }
  return false;
}

// Removes the field number at `position`; the later ones move up. The
// descending flags stay where they are.
void RemoveFieldNumber(TIndexDescriptor& d, int position) {
  for (int i = position; i < kMaxIndexKeyFields - 1; ++i) d.FieldNumbers[i] = d.FieldNumbers[i + 1];
  d.FieldNumbers[kMaxIndexKeyFields - 1] = 0;
}

}  // namespace

void TIndexFile::ValidateHeader() const {
  if (header_.Version != kIndexFileVersion) RaiseIndexError(KURA_OLDVERSION);
  const int count = header_.SecondaryIndexCount;
  if (count > kIndexSlotCount - 1) RaiseIndexError(KURA_HEADERCORRUPT);
  const bool no_primary = header_.NoPrimaryIndex != 0;
  const auto fault = [this] { RaiseIndexError(KURA_HEADERCORRUPT); };

  // The key length of a descriptor's field list. More than 16 key fields, a
  // gap, a field number not found (unless that ends the list) or a field
  // `fits` refuses is a fault.
  const auto key_length_of = [&](const TIndexDescriptor& d, bool unknown_ends_list,
                                 const auto& fits) {
    if (d.KeyFieldCount > kMaxIndexKeyFields) fault();
    std::uint32_t key_length = 0;
    bool ended = false;
    for (int i = 0; i < kMaxIndexKeyFields; ++i) {
      const std::uint16_t number = d.FieldNumbers[i];
      if (number == 0) {
        ended = true;
        continue;
      }
      if (ended) fault();  // a gap in the list
      const std::optional<TFieldDescriptor> field = table_->FindFieldByNumber(number);
      if (!field) {
        if (unknown_ends_list) break;
        fault();
      }
      if (!fits(*field)) fault();
      key_length += KeyPartSize(*field);
    }
    return key_length;
  };
  const auto check_pages = [&](const TIndexDescriptor& d) {
    if (!IsValidPageNumber(d.RootPage) || !IsValidPageNumber(d.FreePage) ||
        !IsValidPageNumber(d.DataPage)) {
      fault();
    }
  };

  for (int slot = 0; slot <= count; ++slot) {
    const TIndexDescriptor& d = header_.Slots[slot];
    if (slot == kPrimaryIndexSlot) {
      if (!d.Name.empty() || (!no_primary && d.Unique == 0)) fault();
    } else {
      if (!IsIndexNameStart(d.Name)) fault();
      for (int other = 1; other <= count; ++other) {
        if (other != slot && SameIndexName(header_.Slots[other].Name, d.Name)) fault();
      }
    }
    const auto not_blob = [](const TFieldDescriptor& field) {
      return field.FieldType != kFieldTypeBlob;
    };
    const std::uint32_t key_length =
        key_length_of(d, slot == kPrimaryIndexSlot && no_primary, not_blob);
    if (key_length > kMaxIndexKeyLength) fault();
    if (key_length == 0 && (slot != kPrimaryIndexSlot || !no_primary)) fault();
    check_pages(d);
  }

  // The text index takes string fields and memos.
  const TIndexDescriptor& text = header_.Slots[kTextIndexSlot];
  key_length_of(text, false, [](const TFieldDescriptor& field) {
    return field.FieldType == kFieldTypeString ||
           (field.FieldType == kFieldTypeBlob && field.SubType == kSubTypeMemo);
  });
  check_pages(text);
}

bool TIndexFile::VerifyHeader(TIndexCursor& cursor, bool verify_only) {
  bool sound = true;
  const auto report = [&](std::string message, const char* ending) {
    sound = false;
    if (!verify_only) message += ending;
    cursor.DoLog(message);
  };
  const auto prefixed = [](const std::string& name) {
    return platform::Cp932Cut("_" + name, kMaxIndexNameLength);
  };

  // Walks a field list, removing (when repairing) the numbers that are gaps
  // or name no field; returns the key length and the fields kept.
  const auto walk_fields = [&](int slot, const std::string& label_override,
                               std::uint32_t& key_length, int& kept) {
    TIndexDescriptor& d = header_.Slots[slot];
    key_length = 0;
    kept = 0;
    int position = 0;
    while (position < kMaxIndexKeyFields) {
      const std::string label = label_override.empty() ? d.Name : label_override;
      const std::uint16_t number = d.FieldNumbers[position];
      if (number == 0) {
        if (!HasGapAfter(d, position)) break;
        report("Invalid field number 0 in index " + label, kFieldRemoved);
        if (verify_only) {
          ++position;
        } else {
          RemoveFieldNumber(d, position);
        }
        continue;
      }
      const std::optional<TFieldDescriptor> field = table_->FindFieldByNumber(number);
      const bool primary_flagged = slot == kPrimaryIndexSlot && header_.NoPrimaryIndex != 0;
      if (primary_flagged && !field) break;
      if (primary_flagged) {
        report("Invalid internal primary index flag in header", kFixed);
        if (!verify_only) header_.NoPrimaryIndex = 0;
      }
      if (!field) {
        report("Invalid field number " + std::to_string(number) + " in index " + label,
               kFieldRemoved);
        if (verify_only) {
          ++position;
        } else {
          RemoveFieldNumber(d, position);
        }
        continue;
      }
      key_length += KeyPartSize(*field);
      ++kept;
      ++position;
    }
  };

  const auto check_count_and_pages = [&](TIndexDescriptor& d, const std::string& label,
                                         int kept) {
    if (d.KeyFieldCount != kept) {
      report("Invalid key field count of " + std::to_string(d.KeyFieldCount) + " for index " +
                 label,
             kFixed);
      if (!verify_only) d.KeyFieldCount = static_cast<std::uint8_t>(kept);
    }
    // The indexes are rebuilt by the table repair; the pointers stay.
    if (!IsValidPageNumber(d.RootPage)) report("Invalid root page pointer for index " + label, kFixed);
    if (!IsValidPageNumber(d.FreePage)) report("Invalid free page pointer for index " + label, kFixed);
    if (!IsValidPageNumber(d.DataPage)) {
      report("Invalid data root page pointer for index " + label, kFixed);
    }
  };

  const int count = std::min<int>(header_.SecondaryIndexCount, kIndexSlotCount - 1);
  for (int slot = 0; slot <= count; ++slot) {
    TIndexDescriptor& d = header_.Slots[slot];
    d.RemovalMark = 0;
    if (slot == kPrimaryIndexSlot) {
      if ((!d.Name.empty() || d.Unique == 0) && !verify_only) {
        d.Name.clear();
        d.Unique = 1;
      }
    } else {
      // Names are compared trimmed, as they were on entry.
      const std::string entry_name = d.Name;
      if (!IsIndexNameStart(entry_name)) {
        report("Invalid index name for index " + d.Name, kFixed);
        if (!verify_only) d.Name = prefixed(d.Name);
      }
      for (int other = 1; other <= count; ++other) {
        if (other == slot || !SameIndexName(header_.Slots[other].Name, entry_name)) continue;
        report("Duplicate index name for index " + d.Name, kFixed);
        if (!verify_only) d.Name = prefixed(d.Name);
      }
    }

    std::uint32_t key_length = 0;
    int kept = 0;
    walk_fields(slot, {}, key_length, kept);

    const bool no_primary = header_.NoPrimaryIndex != 0;
    if (slot == kPrimaryIndexSlot && !no_primary && key_length == 0) {
      report("Invalid internal primary index flag in header", kFixed);
      if (!verify_only) SetNoPrimaryIndex(true);
    } else if (key_length > kMaxIndexKeyLength || (slot != kPrimaryIndexSlot && key_length == 0)) {
      report("Invalid key size of " + std::to_string(key_length) + " for index " + d.Name,
             kIndexRemoved);
      if (!verify_only) d.RemovalMark = 1;
    }

    const bool primary_without_key = slot == kPrimaryIndexSlot && header_.NoPrimaryIndex != 0;
    if (d.RemovalMark == 0 && !primary_without_key) {
      const std::uint32_t expected = key_length + (d.Unique == 0 ? 4 : 0);
      if (d.KeySize != expected) {
        report("Invalid key size of " + std::to_string(d.KeySize) + " for index " + d.Name,
               kFixed);
        if (!verify_only) d.KeySize = static_cast<std::uint16_t>(expected);
      }
    }
    check_count_and_pages(d, d.Name, kept);
  }

  {
    std::uint32_t key_length = 0;
    int kept = 0;
    walk_fields(kTextIndexSlot, kTextIndexName, key_length, kept);
    check_count_and_pages(header_.Slots[kTextIndexSlot], kTextIndexName, kept);
  }

  for (int slot = count; slot >= 0; --slot) {
    if (header_.Slots[slot].RemovalMark) DeleteIndexDescriptor(slot, true);
  }
  for (TIndexDescriptor& d : header_.Slots) d.RemovalMark = 0;
  header_.RestoreBuiltInSlots();
  header_.Version = kIndexFileVersion;
  SetHeaderModified();
  // Pages cached so far were laid out by the descriptors as they were read
  // (key size, compression); they are read again under the checked ones.
  ReleasePages(false);
  return sound;
}

}  // namespace kura
