// Checks of the index file's header and descriptors against the table's
// fields: strict at open (first fault raised), and for table verification and
// repair (every fault logged, and repaired unless only verifying).

#include <algorithm>
#include <optional>
#include <string>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/header_rules.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/index_file.h"
#include "platform/os/cp932.h"

namespace kura {

namespace {

constexpr TRuleEnding kFixed{"", ", error fixed"};
constexpr TRuleEnding kFieldRemoved{"", ", error fixed and field removed from index"};
constexpr TRuleEnding kIndexRemoved{"", ", error fixed and index removed"};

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

void TIndexFile::ValidateHeader() {
  if (header_.Version != kIndexFileVersion) RaiseIndexError(KURA_OLDVERSION);
  THeaderRules rules = THeaderRules::Strict([this] { RaiseIndexError(KURA_HEADERCORRUPT); });
  CheckHeaderRules(rules);
}

bool TIndexFile::VerifyHeader(TIndexCursor& cursor, bool verify_only) {
  THeaderRules rules = THeaderRules::Verifying(
      [&cursor](std::string_view line) { cursor.DoLog(std::string(line)); }, verify_only);
  CheckHeaderRules(rules);

  const int count = std::min<int>(header_.SecondaryIndexCount, kIndexSlotCount - 1);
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
  return rules.Sound();
}

void TIndexFile::CheckHeaderRules(THeaderRules& rules) {
  const bool verifying = !rules.IsStrict();
  const auto prefixed = [](const std::string& name) {
    return platform::Cp932Cut("_" + name, kMaxIndexNameLength);
  };
  const auto primary_flag_message = [] {
    return std::string("Invalid internal primary index flag in header");
  };

  // Walks a field list, removing (when repairing) the numbers that are gaps
  // or name no field; `text_index` takes string fields and memos, the
  // others any field but a BLOB. Gives the key length and the fields kept.
  const auto walk_fields = [&](int slot, const std::string& label_override, bool text_index,
                               std::uint32_t& key_length, int& kept) {
    TIndexDescriptor& d = header_.Slots[slot];
    rules.Require(d.KeyFieldCount <= kMaxIndexKeyFields);
    key_length = 0;
    kept = 0;
    int position = 0;
    while (position < kMaxIndexKeyFields) {
      const std::string label = label_override.empty() ? d.Name : label_override;
      const std::uint16_t number = d.FieldNumbers[position];
      // The first 0 with no number after it ends the list; one with a
      // number after it is a gap.
      if (number == 0 && !HasGapAfter(d, position)) break;
      const std::optional<TFieldDescriptor> field =
          number == 0 ? std::nullopt : table_->FindFieldByNumber(number);
      // Without a primary index, slot 0 lists no fields: an unknown one ends
      // the list, a known one says the flag is wrong.
      const bool primary_flagged = slot == kPrimaryIndexSlot && header_.NoPrimaryIndex != 0;
      if (primary_flagged && number != 0 && !field) break;
      if (verifying) {
        rules.Check(!(primary_flagged && field), primary_flag_message, kFixed,
                    [&] { header_.NoPrimaryIndex = 0; });
      }
      // A field of a kind the index cannot take is no field of it either:
      // a repair that kept it would leave a table the open refuses.
      const bool takes_field =
          field.has_value() &&
          (text_index ? field->FieldType == kFieldTypeString ||
                            (field->FieldType == kFieldTypeBlob && field->SubType == kSubTypeMemo)
                      : field->FieldType != kFieldTypeBlob);
      const bool removed = rules.Check(
          takes_field,
          [&] { return "Invalid field number " + std::to_string(number) + " in index " + label; },
          kFieldRemoved, [&] { RemoveFieldNumber(d, position); });
      if (removed) {
        // A repair examines the position again, now holding the next number.
        if (!rules.Repairing()) ++position;
        continue;
      }
      key_length += KeyPartSize(*field);
      ++kept;
      ++position;
    }
  };

  const auto check_count_and_pages = [&](TIndexDescriptor& d, const std::string& label,
                                         int kept) {
    if (verifying) {
      rules.Check(
          d.KeyFieldCount == kept,
          [&] { return "Invalid key field count of " + std::to_string(d.KeyFieldCount) + " for index " + label; },
          kFixed, [&] { d.KeyFieldCount = static_cast<std::uint8_t>(kept); });
    }
    // The indexes are rebuilt by the table repair; the pointers stay.
    const struct {
      const char* fault;
      std::uint32_t page;
    } pointers[] = {{"Invalid root page pointer for index ", d.RootPage},
                    {"Invalid free page pointer for index ", d.FreePage},
                    {"Invalid data root page pointer for index ", d.DataPage}};
    for (const auto& p : pointers) {
      rules.Check(IsValidPageNumber(p.page), [&] { return p.fault + label; }, kFixed);
    }
  };

  rules.Require(header_.SecondaryIndexCount <= kIndexSlotCount - 1);
  const int count = std::min<int>(header_.SecondaryIndexCount, kIndexSlotCount - 1);
  for (int slot = 0; slot <= count; ++slot) {
    TIndexDescriptor& d = header_.Slots[slot];
    if (verifying) d.RemovalMark = 0;
    if (slot == kPrimaryIndexSlot) {
      // Slot 0 is nameless and unique. The open refuses it otherwise only
      // where the table has a primary index; a repair sets it right silently.
      rules.Require(d.Name.empty() && (header_.NoPrimaryIndex != 0 || d.Unique != 0));
      rules.RepairQuietly(d.Name.empty() && d.Unique != 0, [&] {
        d.Name.clear();
        d.Unique = 1;
      });
    } else {
      // Names are compared trimmed, as they were on entry.
      const std::string entry_name = d.Name;
      rules.Check(IsIndexNameStart(entry_name),
                  [&] { return "Invalid index name for index " + d.Name; }, kFixed,
                  [&] { d.Name = prefixed(d.Name); });
      for (int other = 1; other <= count; ++other) {
        if (other == slot) continue;
        rules.Check(!SameIndexName(header_.Slots[other].Name, entry_name),
                    [&] { return "Duplicate index name for index " + d.Name; }, kFixed,
                    [&] { d.Name = prefixed(d.Name); });
      }
    }

    std::uint32_t key_length = 0;
    int kept = 0;
    walk_fields(slot, {}, false, key_length, kept);

    const bool primary_without_key =
        slot == kPrimaryIndexSlot && header_.NoPrimaryIndex == 0 && key_length == 0;
    rules.Check(!primary_without_key, primary_flag_message, kFixed,
                [&] { SetNoPrimaryIndex(true); });
    if (!primary_without_key) {
      rules.Check(key_length <= kMaxIndexKeyLength && (slot == kPrimaryIndexSlot || key_length != 0),
                  [&] { return "Invalid key size of " + std::to_string(key_length) + " for index " + d.Name; },
                  kIndexRemoved, [&] { d.RemovalMark = 1; });
    }

    const bool keyless_primary = slot == kPrimaryIndexSlot && header_.NoPrimaryIndex != 0;
    if (verifying && d.RemovalMark == 0 && !keyless_primary) {
      const std::uint32_t expected = key_length + (d.Unique == 0 ? 4 : 0);
      rules.Check(d.KeySize == expected,
                  [&] { return "Invalid key size of " + std::to_string(d.KeySize) + " for index " + d.Name; },
                  kFixed, [&] { d.KeySize = static_cast<std::uint16_t>(expected); });
    }
    // A compression no page knows makes every page of the index unreadable;
    // the indexes are then rebuilt, with a known one.
    rules.RepairQuietly(d.Compression <= kcFull, [&] { d.Compression = kcNone; });
    check_count_and_pages(d, d.Name, kept);
  }

  // The text index; the index of deleted records (slot 31) is restored by a
  // repair whatever it holds.
  std::uint32_t key_length = 0;
  int kept = 0;
  walk_fields(kTextIndexSlot, kTextIndexName, true, key_length, kept);
  check_count_and_pages(header_.Slots[kTextIndexSlot], kTextIndexName, kept);
}

}  // namespace kura
