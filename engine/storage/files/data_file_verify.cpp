// Checks of a data file's header and field descriptors: the strict check made
// when a table is first opened, and the rule walk of table verification and
// repair with its log lines and fixes.

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/foundation/char_classes.h"
#include "engine/foundation/collation.h"
#include "engine/foundation/field_conversion.h"
#include "engine/foundation/path_routines.h"
#include "engine/storage/files/data_file.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/language_list.h"
#include "engine/foundation/name_text.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

const char* const kRepairedFieldName = "Repaired_Fld";

bool IsSizedType(std::uint8_t type) { return FieldTypeKeepsSize(type); }

// Physical size and decimals follow from type, size and decimals; whatever the
// file says about them is not trusted. Unlike the checks of a new field
// definition, this takes a damaged descriptor as it is: nothing is refused and
// size and decimals stay for the rules below to judge.
void RecomputePhysicalSize(TFieldDescriptor& desc) {
  desc.PhysicalSize = static_cast<std::uint8_t>(PhysicalFieldSize(desc.FieldType, desc.Size));
}

void RecomputePhysical(TFieldDescriptor& desc) {
  RecomputePhysicalSize(desc);
  desc.PhysicalDecimals = desc.Decimals;
}

std::string CutName(std::string_view name) { return platform::Cp932Cut(name, kFieldNameLength); }

// True when another field's name (trimmed) equals `name` without regard to
// case. `names` are the names as they stand, fixes of earlier fields included.
bool IsDuplicateName(const std::vector<std::string>& names, std::size_t index,
                     std::string_view name) {
  const std::string wanted = TrimBlanks(name);
  for (std::size_t j = 0; j < names.size(); ++j) {
    if (j != index && SameName(TrimBlanks(names[j]), wanted)) return true;
  }
  return false;
}

// Records that fit in the area after the descriptors.
std::int64_t RecordArea(std::int64_t file_size, std::int64_t header_end) {
  return std::max<std::int64_t>(file_size - header_end, 0);
}

constexpr TRuleEnding kFieldFixed{" in table header", " in table header, error fixed"};
constexpr TRuleEnding kFieldNotFixed{" in table header", " in table header, error cannot be fixed"};
constexpr TRuleEnding kSizeFixed{")", "), error fixed"};
constexpr TRuleEnding kSizeNotFixed{")", "), error cannot be fixed"};
constexpr TRuleEnding kHeaderFixed{"", ", error fixed"};
constexpr TRuleEnding kHeaderNotFixed{"", ", error cannot be fixed"};

}  // namespace

void TDataFile::ValidateHeader() {
  CheckVersion();
  if (header_.LanguageId != kAnsiStandardLanguageId &&
      !IsLocaleInstalled(MakeLocaleID(header_.LanguageId, header_.SortId))) {
    RaiseTableError(KURA_CANNOTLOADLDDRV);
  }
  THeaderRules rules = THeaderRules::Strict([this] { RaiseTableError(KURA_HEADERCORRUPT); });
  CheckHeaderRules(rules);
}

bool TDataFile::LayoutUnknown() const {
  return std::any_of(descriptors_.begin(), descriptors_.end(), [](const TFieldDescriptor& desc) {
    return !IsKnownFieldType(desc.FieldType) || (IsSizedType(desc.FieldType) && desc.Size == 0);
  });
}

bool TDataFile::HasBlobFields() const {
  return std::any_of(descriptors_.begin(), descriptors_.end(),
                     [](const TFieldDescriptor& d) { return d.FieldType == kFieldTypeBlob; });
}

bool TDataFile::VerifyHeader(const TLogHook& log, bool verify_only) {
  THeaderRules rules = THeaderRules::Verifying(log, verify_only);
  CheckHeaderRules(rules);
  if (!verify_only) {
    // The record pass of table repair rebuilds the deleted-record chain.
    header_.Version = kDataFileVersion;
    header_.DeletedChainHead = 0;
    header_.HeaderModified = 1;
    descriptors_modified_ = true;
  }
  return rules.Sound();
}

void TDataFile::CheckHeaderRules(THeaderRules& rules) {
  // A field of unknown layout (unknown type, sized field of size 0) leaves the
  // offsets after it, and so the record length, undecided: they are then not
  // judged, so that nothing is moved or cut on a guess.
  bool offsets_known = true;

  // The names as they stand after the fixes so far. Verifying alone changes
  // no descriptor, yet judges duplicates as a repair would, so that both
  // report the same faults.
  std::vector<std::string> names;
  for (const TFieldDescriptor& desc : descriptors_) names.push_back(desc.Name);

  std::uint32_t running = kRecordHeaderSize;
  for (std::size_t i = 0; i < descriptors_.size(); ++i) {
    TFieldDescriptor& desc = descriptors_[i];
    const std::string number = std::to_string(i + 1);
    RecomputePhysical(desc);

    // A name rule renames the field; `label` follows "for field ".
    const auto name_rule = [&](bool holds, const char* fault, const std::string& label,
                               const auto& new_name) {
      if (holds) return;
      const std::string renamed = new_name();
      const bool broken = rules.Check(
          holds, [&] { return std::string("Invalid field name (") + fault + ") for field " + label; },
          kFieldFixed, [&] { desc.Name = renamed; });
      if (broken) names[i] = renamed;
    };
    const std::string name = names[i];  // judged as read, before its own fixes
    const bool blank = TrimBlanks(name).empty();
    name_rule(!blank, "blank", "# " + number, [&] { return kRepairedFieldName + number; });
    if (!blank) {
      name_rule(IsIdentStartChar(static_cast<unsigned char>(name[0])), "first character",
                desc.Name, [&] { return CutName("_" + names[i]); });
      name_rule(name.size() <= kFieldNameLength, "too long", desc.Name,
                [&] { return CutName(names[i]); });
      // Judged as the name stands after the fixes above: names that differ
      // only beyond the 30 characters kept, or by a "_" put in front, would
      // otherwise leave the repair with two fields of one name. The field
      // number in front makes the name unique; the "_" before it keeps it a
      // valid name, which a leading digit is not.
      name_rule(!IsDuplicateName(names, i, names[i]), "duplicate", desc.Name,
                [&] { return CutName("_" + number + names[i]); });
    }
    rules.Require(std::none_of(descriptors_.begin(), descriptors_.end(),
                               [&](const TFieldDescriptor& other) {
                                 return &other != &desc && other.FieldNumber == desc.FieldNumber;
                               }));

    const auto for_field = [&](const char* fault) {
      return [&desc, fault] { return std::string(fault) + desc.Name; };
    };
    // Verification also takes a code no type has (a damaged type byte) as
    // unknown: read as a type of no bytes it would move every later field.
    // Opening keeps accepting the raw codes a table may be defined with.
    const bool type_known = rules.IsStrict() ? desc.FieldType != kFieldTypeNone
                                             : IsKnownFieldType(desc.FieldType);
    bool layout_known = !rules.Check(type_known,
                                     for_field("Invalid field data type (Unknown) for field "),
                                     kFieldNotFixed);

    // The physical size follows the fixed size at once: the offsets after
    // the field and the record length are judged by it, as the next open
    // will judge them.
    const auto sized_message = [&desc, size = std::to_string(desc.Size)] {
      return "Invalid field length for field " + desc.Name + " in table header (" + size;
    };
    if (IsSizedType(desc.FieldType)) {
      rules.Check(desc.Size <= kMaxFieldSize, sized_message, kSizeFixed, [&] {
        desc.Size = kMaxFieldSize;
        RecomputePhysicalSize(desc);
      });
      if (rules.Check(desc.Size != 0, sized_message, kSizeNotFixed)) layout_known = false;
    } else {
      rules.Check(desc.Size == 0, for_field("Invalid field length for field "), kFieldFixed, [&] {
        desc.Size = 0;
        RecomputePhysicalSize(desc);
      });
    }

    const struct {
      const char* fault;
      std::string TFieldDescriptor::*text;
    } texts[] = {{"Invalid default value for field ", &TFieldDescriptor::DefaultValue},
                 {"Invalid minimum value for field ", &TFieldDescriptor::MinValue},
                 {"Invalid maximum value for field ", &TFieldDescriptor::MaxValue}};
    for (const auto& t : texts) {
      rules.Check(IsValidFieldValueText(desc.*t.text, desc.FieldType), for_field(t.fault),
                  kFieldFixed, [&] { (desc.*t.text).clear(); });
    }

    rules.Check(desc.Decimals == 0 || desc.FieldType == kFieldTypeBCD,
                for_field("Invalid field decimals for field "), kFieldFixed,
                [&] { desc.Decimals = 0; });

    const bool auto_inc = IsAutoIncField(desc);
    const std::uint32_t offset = auto_inc ? kAutoIncOffset : running;
    if (offsets_known) {
      // An offset beyond 16 bits cannot be stored.
      const bool storable = offset <= kMaxRecordLength;
      rules.Check(desc.Offset == offset, for_field("Invalid field offset for field "),
                  storable ? kFieldFixed : kFieldNotFixed, [&] {
                    if (storable) desc.Offset = static_cast<std::uint16_t>(offset);
                  });
    }
    if (!auto_inc) running += desc.PhysicalSize + 1u;
    if (!layout_known && !auto_inc) offsets_known = false;

    rules.Check(desc.FieldNumber == i + 1, for_field("Invalid field number for field "),
                kFieldFixed, [&] { desc.FieldNumber = static_cast<std::uint16_t>(i + 1); });
  }

  // Descriptors that add up to more than a header can hold leave the record
  // length undecided: it is then neither changed nor used to cut the file. A
  // record length this repair has just changed is not used to cut the file
  // either: the records on disk were written with the old one.
  const bool length_agrees = header_.RecordLength == running;
  const bool length_known = offsets_known && running <= kMaxRecordLength;
  bool length_changed = false;
  const auto header_message = [](const char* fault) { return [fault] { return std::string(fault); }; };
  if (offsets_known) {
    rules.Check(length_agrees, header_message("Invalid physical record length in table header"),
                length_known ? kHeaderFixed : kHeaderNotFixed, [&] {
                  if (!length_known) return;
                  header_.RecordLength = static_cast<std::uint16_t>(running);
                  length_changed = true;
                });
  }

  if (offsets_known && (length_agrees || length_known) && header_.RecordLength != 0) {
    const std::int64_t header_end = DataHeaderEnd(header_.FieldCount);
    const std::int64_t length = header_.RecordLength;
    std::int64_t file_size = GetFileSize();
    const std::int64_t stray = RecordArea(file_size, header_end) % length;
    rules.Check(file_size <= header_end || stray == 0,
                header_message("Physical records not aligned on even record size boundaries"),
                length_changed ? kHeaderNotFixed : kHeaderFixed, [&] {
                  if (length_changed) return;
                  Truncate(file_size - stray);
                  file_size -= stray;
                });
    const std::int64_t records = RecordArea(file_size, header_end) / length;
    rules.Check(header_.NextRecordNumber == records + 1,
                header_message("Physical record count not correct"), kHeaderFixed,
                [&] { header_.NextRecordNumber = static_cast<std::uint32_t>(records + 1); });
    const auto chain_head = static_cast<std::int32_t>(header_.DeletedChainHead);
    rules.Check(chain_head >= 0 && chain_head <= records,
                header_message("Invalid next free record pointer"), kHeaderFixed,
                [&] { header_.DeletedChainHead = 0; });
  }

  // Not judged on open: the BLOB fields are counted from the descriptors.
  if (!rules.IsStrict()) {
    const auto blob_fields = static_cast<std::uint16_t>(
        std::count_if(descriptors_.begin(), descriptors_.end(),
                      [](const TFieldDescriptor& d) { return d.FieldType == kFieldTypeBlob; }));
    rules.Check(header_.BlobFieldCount == blob_fields,
                header_message("Invalid BLOB field count in table header"), kHeaderFixed,
                [&] { header_.BlobFieldCount = blob_fields; });
  }
}

}  // namespace kura
